// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/FFmpegBinding.h"

#include "pelorin/ffmpeg/tests/RecordingMessageBox.h"

#include <dlfcn.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pelorin::ffmpeg {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::RecordingMessageBox;

// The tests rely on no library search path holding a file of this name, so loading it fails as not
// found.
constexpr const char* kMissing = "libpelorin-test-missing.so.1";

// The exact text the binding is expected to show when a library cannot be loaded, with the error
// code as a decimal number.
std::string failedToLoad(const std::string& file, int code) {
    return "Failed to Load " + file + "!!\nError Code - " + std::to_string(code);
}

// The entry point of name in an already loaded library, found without the
// binding; used to tell where a slot was filled from.
void* entryIn(const std::string& file, const char* name) {
    // RTLD_NOLOAD returns a handle only for a library already in the process, so this never loads
    // a copy of its own and gives null when the binding has not loaded the file.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void* entry = dlsym(handle, name);
    // Closing balances the reference the NOLOAD call took; the address is kept for comparison with
    // the binding's slots.
    dlclose(handle);
    return entry;
}

// Each expected name is built from the major version of the headers this test was compiled
// against; libavcore alone has a fixed name.
TEST(FFmpegBinding, InstalledFileNamesAreTheSonamesOfTheHeaders) {
    const LibraryFiles files = LibraryFiles::installed();
    EXPECT_EQ(files.avcodec, "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR));
    EXPECT_EQ(files.avformat, "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR));
    EXPECT_EQ(files.avutil, "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR));
    EXPECT_EQ(files.avfilter, "libavfilter.so." + std::to_string(LIBAVFILTER_VERSION_MAJOR));
    EXPECT_EQ(files.avdevice, "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR));
    EXPECT_EQ(files.swscale, "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR));
    EXPECT_EQ(files.swresample, "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR));
    EXPECT_EQ(files.avcore, "libavcore.so.0");
}

TEST(FFmpegBinding, InstalledLibrariesBindEverySlotSilently) {
    RecordingMessageBox messages;
    FFmpegBinding binding;
    ASSERT_TRUE(binding.bind(messages));
    EXPECT_THAT(messages.texts(), IsEmpty());
    EXPECT_TRUE(binding.tried());
    EXPECT_TRUE(binding.bound());

    std::vector<std::string> empty;
// PELORIN_FFMPEG_ALL_FUNCTIONS expands the macro once per function name, so the failure lists
// exactly the names whose slot stayed null.
#define PELORIN_CHECK_SLOT(name)                                                                             \
    if (!binding.functions().name)                                                                           \
        empty.push_back(#name);
    PELORIN_FFMPEG_ALL_FUNCTIONS(PELORIN_CHECK_SLOT)
#undef PELORIN_CHECK_SLOT
    EXPECT_THAT(empty, IsEmpty());

    // The slots hold the real entry points, and the libraries work through them.
    const LibraryFiles files = LibraryFiles::installed();
    // Matching the address that dlsym gives for the loaded file proves the slot was filled from
    // that file.
    EXPECT_EQ(reinterpret_cast<void*>(binding.functions().avcodec_open2),
              entryIn(files.avcodec, "avcodec_open2"));
    EXPECT_STREQ(binding.functions().avcodec_get_name(AV_CODEC_ID_FLAC), "flac");
    // No libavcore here: the sample-format group comes from libavutil.
    EXPECT_EQ(reinterpret_cast<void*>(binding.functions().av_get_sample_fmt_name),
              entryIn(files.avutil, "av_get_sample_fmt_name"));
    EXPECT_STREQ(binding.functions().av_get_sample_fmt_name(AV_SAMPLE_FMT_S16), "s16");

    // Repeated log lines are folded from the first binding on.
    auto getFlags = reinterpret_cast<int (*)()>(entryIn(files.avutil, "av_log_get_flags"));
    // av_log_get_flags is looked up directly in libavutil, not through the binding, to read the
    // state the binding left.
    ASSERT_NE(getFlags, nullptr);
    EXPECT_EQ(getFlags() & AV_LOG_SKIP_REPEATED, AV_LOG_SKIP_REPEATED);
}

// Each scenario changes some of the installed file names and expects the
// exact messages, in order, and the result of the whole binding.
struct FailureCase {
    // Becomes the test's name suffix through the generator at the end of the instantiation.
    std::string name;
    std::function<void(LibraryFiles&)> change;
    // Takes the changed file names, since some expected messages embed a stub's path.
    std::function<std::vector<std::string>(const LibraryFiles&)> expectedMessages;
    bool bound;
};

class FFmpegBindingFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FFmpegBindingFailure, ShowsItsMessagesInBinderOrder) {
    LibraryFiles files = LibraryFiles::installed();
    GetParam().change(files);
    RecordingMessageBox messages;
    FFmpegBinding binding(files);

    EXPECT_EQ(binding.bind(messages), GetParam().bound);
    EXPECT_THAT(messages.texts(), ElementsAreArray(GetParam().expectedMessages(files)));
    // Every message is informational with a single Ok button and no title of its own.
    for (const auto& request : messages.requests) {
        EXPECT_EQ(request.icon, platform::MessageIcon::Information);
        EXPECT_EQ(request.buttons, platform::MessageButtons::Ok);
        EXPECT_TRUE(request.title.empty()) << "the application's own title";
    }

    // The result is kept: a second call loads nothing and shows nothing.
    const std::size_t shown = messages.requests.size();
    // The second call returns the kept result and adds no message.
    EXPECT_EQ(binding.bind(messages), GetParam().bound);
    EXPECT_EQ(messages.requests.size(), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FFmpegBindingFailure,
    ::testing::Values(
        FailureCase{
            "MissingLibrary", [](LibraryFiles& f) { f.swscale = kMissing; },
            [](const LibraryFiles&) { return std::vector<std::string>{failedToLoad(kMissing, ENOENT)}; },
            false},
        FailureCase{"FileThatIsNoLibrary", [](LibraryFiles& f) { f.avdevice = "/etc/hostname"; },
                    [](const LibraryFiles&) {
                        // The file exists but is not a loadable library, so the expected code is
                        // ENOEXEC rather than ENOENT.
                        return std::vector<std::string>{failedToLoad("/etc/hostname", ENOEXEC)};
                    },
                    false},
        FailureCase{"OnlyTheFirstMissingNameInListOrderIsReported",
                    [](LibraryFiles& f) { f.avcodec = STUB_AVCODEC_WITHOUT_TWO; },
                    [](const LibraryFiles& f) {
                        // The stub lacks two names, yet only avcodec_open2 is reported before the
                        // load failure with ENOSYS.
                        return std::vector<std::string>{f.avcodec + ": avcodec_open2 not found!",
                                                        failedToLoad(f.avcodec, ENOSYS)};
                    },
                    false},
        FailureCase{"EveryFailingLibraryReportsInBinderOrder",
                    [](LibraryFiles& f) {
                        // The libavfilter messages are expected before the libswscale one, so
                        // libavfilter's binder runs first.
                        f.swscale = kMissing;
                        f.avfilter = STUB_AVFILTER_WITHOUT_LAST;
                    },
                    [](const LibraryFiles& f) {
                        return std::vector<std::string>{
                            f.avfilter + ": av_buffersink_get_ch_layout not found!",
                            failedToLoad(f.avfilter, ENOSYS), failedToLoad(kMissing, ENOENT)};
                    },
                    false},
        FailureCase{"ResamplerIsBoundAfterTheOthers",
                    [](LibraryFiles& f) {
                        // libavcodec's failure is reported before the resampler's.
                        f.swresample = kMissing;
                        f.avcodec = "libpelorin-test-missing-avcodec.so.0";
                    },
                    [](const LibraryFiles& f) {
                        return std::vector<std::string>{failedToLoad(f.avcodec, ENOENT),
                                                        failedToLoad(kMissing, ENOENT)};
                    },
                    false},
        FailureCase{"CompleteAvcoreIsUsed", [](LibraryFiles& f) { f.avcore = STUB_AVCORE_COMPLETE; },
                    [](const LibraryFiles&) { return std::vector<std::string>{}; }, true},
        FailureCase{"AvcoreLackingANameDoesNotFallBackToAvutil",
                    [](LibraryFiles& f) { f.avcore = STUB_AVCORE_WITHOUT_RATE; },
                    [](const LibraryFiles& f) {
                        // A libavcore that loads but lacks a name fails the binding rather than
                        // falling back to libavutil.
                        return std::vector<std::string>{f.avcore + ": av_parse_video_rate not found!",
                                                        failedToLoad(f.avcore, ENOSYS)};
                    },
                    false},
        FailureCase{"AvutilLackingASampleFormatNameIsReportedUnderAvcore",
                    [](LibraryFiles& f) { f.avutil = STUB_AVUTIL_WITHOUT_SAMPLE_FMT; },
                    [](const LibraryFiles& f) {
                        // The avutil binder itself finds all of its own names in the stub.
                        return std::vector<std::string>{f.avutil + ": av_get_sample_fmt not found!",
                                                        failedToLoad(f.avcore, ENOSYS)};
                    },
                    false},
        FailureCase{"NeitherAvcoreNorAvutil", [](LibraryFiles& f) { f.avutil = kMissing; },
                    [](const LibraryFiles& f) {
                        // libavcore fails to load (ENOENT), then libavutil is tried and fails too,
                        // and both are reported.
                        return std::vector<std::string>{failedToLoad(f.avcore, ENOENT),
                                                        failedToLoad(kMissing, ENOENT)};
                    },
                    false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// When a complete libavcore loads, its entry points win over libavutil's of the same name.
TEST(FFmpegBinding, AvcoreSlotsComeFromAvcoreWhenItLoads) {
    LibraryFiles files = LibraryFiles::installed();
    files.avcore = STUB_AVCORE_COMPLETE;
    RecordingMessageBox messages;
    FFmpegBinding binding(files);
    ASSERT_TRUE(binding.bind(messages));
    EXPECT_EQ(reinterpret_cast<void*>(binding.functions().av_parse_video_rate),
              entryIn(STUB_AVCORE_COMPLETE, "av_parse_video_rate"));
    EXPECT_NE(reinterpret_cast<void*>(binding.functions().av_parse_video_rate),
              entryIn(files.avutil, "av_parse_video_rate"));
}

// A missing name stops neither the lookup of the others nor the filling of the slots found.
TEST(FFmpegBinding, FoundNamesOfAnIncompleteLibraryAreStillFilled) {
    LibraryFiles files = LibraryFiles::installed();
    files.avcodec = STUB_AVCODEC_WITHOUT_TWO;
    RecordingMessageBox messages;
    FFmpegBinding binding(files);
    EXPECT_FALSE(binding.bind(messages));
    const FFmpegFunctionTable& table = binding.functions();
    // Both names absent from the stub leave null slots, while names found in the stub still get
    // its entry points.
    EXPECT_EQ(table.avcodec_open2, nullptr);
    EXPECT_EQ(table.avcodec_send_packet, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(table.avcodec_receive_frame),
              entryIn(STUB_AVCODEC_WITHOUT_TWO, "avcodec_receive_frame"));
    EXPECT_NE(table.av_bsf_free, nullptr) << "names after the missing ones are looked up too";
}

// After release, bind does not load the libraries again: it returns false and shows no message.
TEST(FFmpegBinding, ReleaseMakesTheBindingUnusableAndBindDoesNotRetry) {
    RecordingMessageBox messages;
    FFmpegBinding binding;
    ASSERT_TRUE(binding.bind(messages));
    binding.release();
    EXPECT_FALSE(binding.bound());
    EXPECT_FALSE(binding.bind(messages));
    EXPECT_THAT(messages.texts(), IsEmpty());
}

// The process-wide binding keeps its first result: the second call loads nothing, shows nothing,
// and the shared table stays usable.
TEST(FFmpegBinding, ProcessWideBindingRunsOnce) {
    RecordingMessageBox messages;
    EXPECT_TRUE(bindFFmpeg(messages));
    EXPECT_TRUE(isFFmpegBound());
    EXPECT_TRUE(bindFFmpeg(messages));
    EXPECT_THAT(messages.texts(), IsEmpty());
    EXPECT_STREQ(ffmpegFunctions().av_get_media_type_string(AVMEDIA_TYPE_AUDIO), "audio");
}

} // namespace
} // namespace pelorin::ffmpeg
