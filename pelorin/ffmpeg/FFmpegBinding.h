// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegFunctionTable.h"
#include "platform/MessageBox.h"

#include <atomic>
#include <memory>
#include <string>

namespace pelorin::ffmpeg {

// The file names the binders load. installed() gives the sonames of the
// FFmpeg the program was compiled against ("libavcodec.so.59", ...), derived
// from the headers' major versions, so a library of another major version
// (another ABI) is never picked up. Tests point single binders elsewhere.
struct LibraryFiles {
    std::string avcodec;
    std::string avcore; // the old sample-format library; no current system ships it
    std::string avdevice;
    std::string avfilter;
    std::string avformat;
    std::string avutil;
    std::string swscale;
    std::string swresample;

    static LibraryFiles installed();
};

// Loads the FFmpeg libraries by file name and fills a function table.
//
// bind() runs every binder once, in a fixed order, even after one failed, so
// the user learns about every library that is missing or incomplete. Each
// failure is told through `messages` as an information box: for a library
// that lacks a function first "<file>: <name> not found!" (the first missing
// name in list order only), then for every failed library
// "Failed to Load <file>!!\nError Code - <errno-style number>". A library
// is all or nothing: one missing name fails it. The result is computed once;
// later calls return it without loading or showing anything.
class FFmpegBinding {
public:
    explicit FFmpegBinding(LibraryFiles files = LibraryFiles::installed());
    ~FFmpegBinding();
    FFmpegBinding(const FFmpegBinding&) = delete;
    FFmpegBinding& operator=(const FFmpegBinding&) = delete;

    bool bind(platform::IMessageBox& messages);
    // Marks the binding unusable from now on (the libraries stay loaded).
    void release();

    bool tried() const { return m_tried; }
    bool bound() const { return m_bound.load(std::memory_order_acquire); }
    // Every slot is filled when bound(); after a failure, the slots of the
    // libraries that loaded hold what was found.
    const FFmpegFunctionTable& functions() const { return m_table; }

private:
    struct Binders;
    std::unique_ptr<Binders> m_binders;
    FFmpegFunctionTable m_table;
    bool m_tried = false;
    std::atomic<bool> m_bound = false;
};

// The process-wide binding that all of the program's FFmpeg code uses.
// bindFFmpeg runs once, on the main thread at start-up before any thread that
// uses FFmpeg exists; it returns whether FFmpeg is usable and caches that.
bool bindFFmpeg(platform::IMessageBox& messages);
// At the end of the program: FFmpeg is not used any more after this call.
void releaseFFmpeg();
// Whether the process-wide table can be used. The probe and the transcoder
// refuse their work instead of calling an empty slot when it is false.
bool isFFmpegBound();
// The process-wide table; read it only while isFFmpegBound().
const FFmpegFunctionTable& ffmpegFunctions();

} // namespace pelorin::ffmpeg
