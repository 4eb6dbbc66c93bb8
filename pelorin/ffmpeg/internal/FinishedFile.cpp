// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/FinishedFile.h"

#include "pelorin/ffmpeg/internal/AsfHeader.h"
#include "pelorin/ffmpeg/internal/ByteOrder.h"
#include "pelorin/ffmpeg/internal/Id3Frames.h"
#include "pelorin/ffmpeg/internal/MovCover.h"
#include "pelorin/ffmpeg/internal/StageSupport.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorin::ffmpeg::internal {

namespace {

bool readAll(int fd, char* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t read = ::pread(fd, data, size, at);
        if (read <= 0)
            return false;
        data += read;
        size -= static_cast<std::size_t>(read);
        at += read;
    }
    return true;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool copyRest(int from, off_t at, int to) {
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, &at, to, nullptr, 1 << 20, 0);
        if (copied == 0)
            return true;
        if (copied > 0)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        // A file system that cannot copy within the kernel.
        char buffer[1 << 16];
        for (;;) {
            const ssize_t read = ::pread(from, buffer, sizeof buffer, at);
            if (read < 0)
                return false;
            if (read == 0)
                return true;
            if (!writeAll(to, buffer, static_cast<std::size_t>(read)))
                return false;
            at += read;
        }
    }
}

// Where the ID3 tag of an MP3 file (its start) or of an AIFF file (its
// "ID3 " chunk) begins; nothing without one.
std::optional<off_t> id3TagAt(int fd, bool aiff) {
    if (!aiff)
        return 0;
    char form[12];
    if (!readAll(fd, form, sizeof form, 0) || std::memcmp(form, "FORM", 4) != 0)
        return std::nullopt;
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return std::nullopt;
    for (off_t at = sizeof form; at + 8 <= status.st_size;) {
        char chunk[8];
        if (!readAll(fd, chunk, sizeof chunk, at))
            return std::nullopt;
        if (std::memcmp(chunk, "ID3 ", 4) == 0)
            return at + 8;
        const auto size = static_cast<off_t>(readBigEndian(std::string_view(chunk, sizeof chunk), 4, 4));
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace

// The tag keeps its size, so it is rewritten where it stands.
TranscodeExpected<> finishId3Comments(const std::string& path, bool aiff) {
    const std::string what = "writing the comments of " + quotedPath(path);
    platform::FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file)
        return fail(TranscodeStage::Finish, what, AVERROR(errno));
    const std::optional<off_t> at = id3TagAt(file.get(), aiff);
    std::string tag(10, '\0');
    if (!at || !readAll(file.get(), tag.data(), tag.size(), *at))
        return {};
    const std::size_t size = id3::tagSize(tag);
    if (size == 0)
        return {};
    tag.resize(size);
    if (!readAll(file.get(), tag.data() + 10, size - 10, *at + 10))
        return {};
    const std::optional<std::string> moved = id3::withCommentFrames(tag);
    if (!moved)
        return {};
    if (::pwrite(file.get(), moved->data(), moved->size(), *at) != static_cast<ssize_t>(moved->size()) ||
        !file.close())
        return fail(TranscodeStage::Finish, what, AVERROR(errno ? errno : EIO));
    return {};
}

namespace {

// Where the movie box of a QuickTime file begins, when it is the file's
// last box, as FFmpeg writes it unless asked to move it to the front.
std::optional<off_t> lastMovieBoxAt(int fd, off_t fileSize) {
    for (off_t at = 0; at + 8 <= fileSize;) {
        char head[16];
        if (!readAll(fd, head, 8, at))
            return std::nullopt;
        const std::string_view fields(head, sizeof head);
        std::uint64_t size = readBigEndian(fields, 0, 4);
        if (size == 1) {
            if (!readAll(fd, head + 8, 8, at + 8))
                return std::nullopt;
            size = readBigEndian(fields, 8, 8);
        } else if (size == 0) {
            size = static_cast<std::uint64_t>(fileSize - at);
        }
        if (size < 8 || size > static_cast<std::uint64_t>(fileSize - at))
            return std::nullopt;
        if (std::memcmp(head + 4, "moov", 4) == 0)
            return static_cast<std::uint64_t>(at) + size == static_cast<std::uint64_t>(fileSize)
                       ? std::optional<off_t>(at)
                       : std::nullopt;
        at += static_cast<off_t>(size);
    }
    return std::nullopt;
}

} // namespace

// The movie box is the file's last, so it grows where it stands.
TranscodeExpected<> finishMovieCover(const std::string& path, const Cover& cover) {
    const std::string what = "adding the cover to " + quotedPath(path);
    platform::FileDescriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct stat status {};
    if (!file || fstat(file.get(), &status) != 0)
        return fail(TranscodeStage::Finish, what, AVERROR(errno));
    const std::optional<off_t> at = lastMovieBoxAt(file.get(), status.st_size);
    // Movie boxes of audio files are a few kilobytes.
    constexpr off_t kLargestMovieBox = 64 << 20;
    if (!at || status.st_size - *at > kLargestMovieBox)
        return {};
    std::string movie(static_cast<std::size_t>(status.st_size - *at), '\0');
    if (!readAll(file.get(), movie.data(), movie.size(), *at))
        return fail(TranscodeStage::Finish, what, AVERROR(EIO));
    const mov::PictureType type = cover.codec == AV_CODEC_ID_PNG   ? mov::PictureType::Png
                                  : cover.codec == AV_CODEC_ID_BMP ? mov::PictureType::Bmp
                                                                   : mov::PictureType::Jpeg;
    const std::optional<std::string> covered = mov::withCover(movie, cover.data, type);
    if (!covered)
        return {};
    if (::pwrite(file.get(), covered->data(), covered->size(), *at) !=
            static_cast<ssize_t>(covered->size()) ||
        !file.close())
        return fail(TranscodeStage::Finish, what, AVERROR(errno ? errno : EIO));
    return {};
}

// The header grows by the picture, so the file is written anew beside the
// output and renamed over it: an interruption leaves the output as the
// muxer wrote it.
TranscodeExpected<> finishAsfTags(const std::string& output, const Cover* cover) {
    const std::string what = "adding the tags and cover to " + quotedPath(output);
    // The output may be named by an alias (a symbolic link): the new file
    // must replace the file the muxer wrote, beside it, not the link.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(output.c_str(), nullptr),
                                                               &std::free);
    if (!resolved)
        return fail(TranscodeStage::Finish, what, AVERROR(errno));
    const std::string path = resolved.get();
    platform::FileDescriptor source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string header(asf::kHeaderStart, '\0');
    if (!source || !readAll(source.get(), header.data(), header.size(), 0))
        return fail(TranscodeStage::Finish, what, AVERROR(errno ? errno : EIO));
    const std::uint64_t size = asf::headerSize(header);
    struct stat status {};
    if (size == 0 || fstat(source.get(), &status) != 0 || size > static_cast<std::uint64_t>(status.st_size))
        return {}; // not a header this understands: the file stays as written
    header.resize(size);
    if (!readAll(source.get(), header.data() + asf::kHeaderStart, size - asf::kHeaderStart,
                 asf::kHeaderStart))
        return fail(TranscodeStage::Finish, what, AVERROR(EIO));
    std::optional<asf::Picture> picture;
    if (cover)
        picture = asf::Picture{cover->front ? asf::kFrontCover : std::uint8_t{0}, mimeTypeOf(cover->codec),
                               cover->description, cover->data};
    const std::optional<std::string> rewritten = asf::rewriteHeader(header, picture ? &*picture : nullptr);
    if (!rewritten || *rewritten == header)
        return {};

    // A short name of its own: the output's name plus a suffix may be too long.
    std::string temporary = path.substr(0, path.rfind('/') + 1) + ".pelorin-XXXXXX";
    platform::FileDescriptor target(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!target)
        return fail(TranscodeStage::Finish, what, AVERROR(errno));
    const bool written = ::fchmod(target.get(), status.st_mode & 07777) == 0 &&
                         writeAll(target.get(), rewritten->data(), rewritten->size()) &&
                         copyRest(source.get(), static_cast<off_t>(size), target.get());
    const int error = errno;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = written ? errno : error;
        ::unlink(temporary.c_str());
        return fail(TranscodeStage::Finish, what, AVERROR(failure ? failure : EIO));
    }
    return {};
}

} // namespace pelorin::ffmpeg::internal
