// SPDX-License-Identifier: GPL-3.0-or-later
// What writing an output under a hidden name and renaming it into place
// costs against writing it in place, for an output the size of a song's MP3
// (5 MB), in a scratch folder on the file system of TMPDIR. "InPlace" is what
// outputs cost before (no sync); "InPlaceSynced" adds the fsync that puts the
// data on disk, which the hidden name needs before its rename.
#include "pelorin/app/runner/PendingOutput.h"
#include "platform/Text.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kOutputBytes = 5 << 20;

struct Scratch {
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "runner-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

const std::vector<char>& outputBytes() {
    static const std::vector<char> bytes(kOutputBytes, 'x');
    return bytes;
}

void writeAll(const std::string& path, bool sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        std::abort();
    const std::vector<char>& bytes = outputBytes();
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    if (sync)
        ::fsync(fd);
    ::close(fd);
}

void BM_InPlace(benchmark::State& state) {
    const Scratch scratch;
    const std::string path = (scratch.folder / "song.mp3").string();
    for (auto _ : state) {
        writeAll(path, state.range(0) != 0);
        ::unlink(path.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOutputBytes));
}
BENCHMARK(BM_InPlace)->ArgName("synced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HiddenThenRenamed(benchmark::State& state) {
    const Scratch scratch;
    const s::file::PathWin wanted(platform::toUtf16((scratch.folder / "song.mp3").string()));
    for (auto _ : state) {
        auto pending = mp3conv::PendingOutput::create(wanted);
        if (!pending)
            std::abort();
        writeAll(pending->path().systemPath(), false);
        auto named = pending->commit(wanted, false);
        if (!named)
            std::abort();
        ::unlink(named->systemPath().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOutputBytes));
}
BENCHMARK(BM_HiddenThenRenamed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
