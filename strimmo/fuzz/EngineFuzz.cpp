// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the tag remover's engine and playlist cleaners: the input
// is one selector byte followed by the bytes of an MP3, M3U or PLS file.
// Whatever the bytes, nothing may crash or read past them, and the file must
// come out unchanged or exactly as the tag rules say.
//
// Built into the unit tests with a small driver of our own; the entry point
// is libFuzzer's, so a compiler that has libFuzzer can link it as it is.

#include "strimmo/fuzz/EngineFuzz.h"

#include "platform/MessageBox.h"
#include "strimmo/core/Engine.h"
#include "strimmo/core/Playlists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Answers every box with Ok and counts the boxes, so the checks can tell whether the engine
// reported a damaged tag exactly once.
class CountingMessages final : public platform::IMessageBox {
public:
    platform::MessageAnswer show(const platform::MessageRequest&) override {
        ++shown;
        return platform::MessageAnswer::Ok;
    }
    int shown = 0;
};

// Aborting makes the fuzzer keep the current input as a crash.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "strimmo fuzz: %s\n", what);
    std::abort();
}

// Built once per process: a non-empty TMPDIR wins, else /dev/shm when writable, else /tmp. At exit
// the three input files are unlinked and the folder removed; rmdir fails if anything else is still
// inside.
const std::string& workFolder() {
    static const std::string folder = [] {
        // Memory-backed when possible: every rewrite is flushed to disk.
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : "/tmp";
        if (!(tmp && *tmp) && ::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = base + "/strimmo-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            fail("cannot make a work folder");
        // The exit handler cannot capture, so it reads the path from a static.
        static std::string removeAtExit = pattern;
        std::atexit([] {
            for (const char* name : {"/input.mp3", "/input.m3u", "/input.pls"})
                ::unlink((removeAtExit + name).c_str());
            ::rmdir(removeAtExit.c_str());
        });
        // The trailing slash lets callers append a file name directly.
        return pattern + "/";
    }();
    return folder;
}

void writeBytes(const std::string& path, std::string_view bytes) {
    // O_TRUNC makes each input replace the previous one's bytes; a short write aborts rather than
    // checking a partial file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        fail("cannot write the input file");
    ::close(fd);
}

std::string readBytes(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The engine must leave the file at its own path after a rewrite.
    if (fd < 0)
        fail("the file is gone");
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// Any name starting with the engine's temporary file name counts; the engine must remove it on
// every path, changed or not.
bool holdsTemporaryFile(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        fail("cannot list the work folder");
    bool found = false;
    while (const dirent* entry = ::readdir(dir))
        found = found || std::string_view(entry->d_name).starts_with(strimmo::kTempFileName);
    ::closedir(dir);
    return found;
}

// What stripping must leave, from the tag layouts alone.
std::string expectedMp3(std::string_view in, bool remove1, bool remove2, bool& reported) {
    // The ID3v1 tag is the last 128 bytes when they begin with "TAG"; ID3v2 is then looked for
    // only in the bytes that removal leaves.
    const std::size_t n = in.size();
    const bool v1 = n >= 128 && in.substr(n - 128, 3) == "TAG";
    const std::size_t end = v1 && remove1 ? n - 128 : n;
    const bool v2 = end >= 3 && in.substr(0, 3) == "ID3";
    reported = false;
    if (!v2 || !remove2)
        return std::string(in.substr(0, end));
    // Below 10 bytes the header cannot be read, and end + 1 forces the damaged case: the input
    // "ID3" gives end 3 and length 4, so the file stays whole and one box is expected.
    std::size_t length = end + 1;
    if (end >= 10) {
        const auto b = [&](std::size_t i) {
            return static_cast<std::size_t>(static_cast<unsigned char>(in[i]) & 0x7F);
        };
        const bool footer = in[3] == 4 && (in[5] & 0x10) != 0;
        // Sizes use 7 bits per byte. Size bytes 00 00 00 14 give 20, plus the 10-byte header makes
        // 30; version 4 with flag 0x10 adds a 10-byte footer, making 40.
        length = (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9)) + 10 + (footer ? 10 : 0);
    }
    // Equal counts too: a tag filling every remaining byte would leave an empty file.
    if (length >= end) {
        // A tag that would leave nothing is damaged: the file stays whole.
        reported = true;
        return std::string(in);
    }
    return std::string(in.substr(length, end - length));
}

// Each line ends at CR, LF or CRLF; only one CR then one LF is taken per break, so "a\n\rb" gives
// "a", "" and "b". A final break adds no empty line.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t stop = text.find_first_of("\r\n", pos);
        if (stop == std::string_view::npos)
            stop = text.size();
        out.push_back(text.substr(pos, stop - pos));
        pos = stop;
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return out;
}

// An unreported run must leave the bytes identical. A reported one must keep every line not
// starting with '#', empty lines included, each ended with CRLF.
void checkM3U(std::string_view in, std::string_view out, bool modified) {
    if (!modified) {
        if (in != out)
            fail("M3U changed without being reported");
        return;
    }
    std::string expected;
    for (std::string_view line : lines(in)) {
        if (line.empty() || line.front() != '#')
            expected.append(line).append("\r\n");
    }
    if (out != expected)
        fail("M3U rewrite is not the input without its # lines");
}

std::string lowerTrimmed(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    std::string out(line);
    for (char& c : out)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

// Text before the first '=' (the whole line when there is none), trimmed on both sides and
// lowered: " Title1 = x" gives "title1".
std::string keyOf(std::string_view line) {
    std::string key = lowerTrimmed(line.substr(0, line.find('=')));
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
        key.pop_back();
    return key;
}

// Input lines are matched in order against output lines; each skipped input line must start, after
// leading blanks and in any case, with "title" or "length".
void checkPLS(std::string_view in, std::string_view out, bool modified) {
    if (!modified) {
        if (in != out)
            fail("PLS changed without being reported");
        return;
    }
    // Whole lines were taken out, each a title or a length, and nothing else.
    const std::vector<std::string_view> before = lines(in);
    const std::vector<std::string_view> after = lines(out);
    std::size_t j = 0;
    for (std::string_view line : before) {
        if (j < after.size() && after[j] == line) {
            ++j;
            continue;
        }
        const std::string key = lowerTrimmed(line);
        if (!key.starts_with("title") && !key.starts_with("length"))
            fail("PLS lost a line that is no title or length");
    }
    // Every output line must be used, and a reported change must have dropped at least one line.
    if (j != after.size() || after.size() >= before.size())
        fail("PLS output is not the input less some lines");
    // A second pass can only meet a key that was written twice.
    if (const auto again = strimmo::cleanPLSText(out)) {
        const std::vector<std::string_view> secondAfter = lines(*again);
        std::size_t k = 0;
        for (std::string_view line : after) {
            if (k < secondAfter.size() && secondAfter[k] == line) {
                ++k;
                continue;
            }
            const std::string key = keyOf(line);
            int seen = 0;
            for (std::string_view original : before)
                seen += keyOf(original) == key;
            if (seen < 2)
                fail("PLS cleaning left a title or length that a second pass removes");
        }
    }
}

} // namespace

// Selector: the rest after division by 3 picks MP3, M3U or PLS; bit 4 sets Remove ID3v1, bit 8
// Remove ID3v2, and the third option stays off. 36 gives MP3 with only Remove ID3v1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const unsigned selector = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    CountingMessages messages;
    strimmo::TagEngine engine(messages);
    engine.options = {(selector & 4) != 0, (selector & 8) != 0, false};

    switch (selector % 3) {
    case 0: {
        const std::string path = workFolder() + "input.mp3";
        writeBytes(path, input);
        engine.resetFile();
        if (!engine.checkID3(path))
            fail("checkID3 gave an input/output error on a plain file");
        bool reported = false;
        const std::string expected =
            expectedMp3(input, engine.options.remove1, engine.options.remove2, reported);
        if (readBytes(path) != expected)
            fail("MP3 does not hold what stripping must leave");
        if (messages.shown != (reported ? 1 : 0))
            fail("a damaged tag was not reported, or a good one was");
        // A change is due only for a found tag of a kind being removed, and never for a damaged
        // file, which stays whole.
        const bool shouldModify =
            !reported && ((engine.ID3v1State == strimmo::tsFound && engine.options.remove1) ||
                          (engine.ID3v2State == strimmo::tsFound && engine.options.remove2));
        if (engine.FileModified != shouldModify)
            fail("FileModified disagrees with the change");
        // Each found tag is counted once, whether or not the options remove it.
        if (engine.ID3v1Count + engine.ID3v2Count !=
            (engine.ID3v1State == strimmo::tsFound) + (engine.ID3v2State == strimmo::tsFound))
            fail("counters disagree with the states");
        break;
    }
    case 1: {
        const std::string path = workFolder() + "input.m3u";
        writeBytes(path, input);
        // A false result on a plain, writable file is a failure.
        if (!engine.CleanM3UFile(path))
            fail("CleanM3UFile failed on a plain file");
        checkM3U(input, readBytes(path), engine.FileModified);
        break;
    }
    default: {
        const std::string path = workFolder() + "input.pls";
        writeBytes(path, input);
        if (!engine.CleanPLSFile(path))
            fail("CleanPLSFile failed on a plain file");
        checkPLS(input, readBytes(path), engine.FileModified);
        break;
    }
    }
    // Checked after every kind of file, changed or not.
    if (holdsTemporaryFile(workFolder()))
        fail("a temporary file was left behind");
    return 0;
}
