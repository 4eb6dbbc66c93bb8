// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/Transcoder.h"

#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/TranscoderRun.h"
#include "platform/Text.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <unistd.h>

namespace pelorin::ffmpeg {

namespace {

// The current folder is the process's: facade runs take turns.
std::mutex g_folderLock;

// Makes a folder current for the life of the object and restores the one
// that was current before.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder) {
        std::string previous(4096, '\0');
        while (!getcwd(previous.data(), previous.size())) {
            if (errno != ERANGE)
                return;
            previous.resize(previous.size() * 2);
        }
        previous.resize(previous.find('\0'));
        if (chdir(folder.c_str()) != 0)
            return;
        m_previous = std::move(previous);
        m_changed = true;
    }
    ~CurrentFolder() {
        if (m_changed && chdir(m_previous.c_str()) != 0) {
            // The folder we came from has gone; nothing better to stand in.
        }
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

    bool changed() const { return m_changed; }

private:
    std::string m_previous;
    bool m_changed = false;
};

} // namespace

TranscodeResult runTranscoder(std::u16string_view command, std::u16string_view workingFolder, int pass,
                              float firstPassShare, std::int64_t inputDurationMs, void* receiver,
                              int jobIndex, const std::atomic<std::uint8_t>* cancelFlag,
                              TranscodeProgressFn progress, TagHandling tags) {
    if (!isFFmpegBound())
        return TranscodeFailed;
    std::scoped_lock lock(g_folderLock);
    // A working folder that cannot be entered fails the run: its relative
    // files must not land somewhere else.
    CurrentFolder folder(platform::toUtf8(workingFolder));
    if (!workingFolder.empty() && !folder.changed())
        return TranscodeFailed;
    const auto done = runCommand(command, TranscodeJob{pass, firstPassShare, inputDurationMs, receiver,
                                                       jobIndex, cancelFlag, progress, tags});
    return done ? TranscodeOk : resultCodeFor(done.error());
}

TranscodeResult runTranscoder(std::u16string_view command, std::u16string_view workingFolder, int pass,
                              float firstPassShare, std::int64_t inputDurationMs, void* receiver,
                              int jobIndex, const std::atomic<std::uint8_t>* cancelFlag,
                              TranscodeProgressFn progress) {
    return runTranscoder(command, workingFolder, pass, firstPassShare, inputDurationMs, receiver, jobIndex,
                         cancelFlag, progress, TagHandling::KeepTagsAndCover);
}

} // namespace pelorin::ffmpeg
