// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegBinding.h"

#include <memory>
#include <utility>

// Owning pointers for every kind of FFmpeg object this program creates. Each
// deleter frees through the process-wide function table, so a failure at any
// step of a probe or a run releases everything acquired before it. Wrap an
// object in its pointer on the line that creates it.
namespace pelorin::ffmpeg {

namespace detail {

// An input opened with avformat_open_input.
struct InputFormatContextDeleter {
    void operator()(AVFormatContext* context) const { ffmpegFunctions().avformat_close_input(&context); }
};

// A context made with avformat_alloc_context or avformat_alloc_output_context2;
// its AVIOContext, if the muxer needs a file, is closed first.
struct OutputFormatContextDeleter {
    void operator()(AVFormatContext* context) const {
        const FFmpegFunctionTable& fn = ffmpegFunctions();
        if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
            fn.avio_closep(&context->pb);
        fn.avformat_free_context(context);
    }
};

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { ffmpegFunctions().avcodec_free_context(&context); }
};

struct PacketDeleter {
    void operator()(AVPacket* packet) const { ffmpegFunctions().av_packet_free(&packet); }
};

struct FrameDeleter {
    void operator()(AVFrame* frame) const { ffmpegFunctions().av_frame_free(&frame); }
};

struct FilterGraphDeleter {
    void operator()(AVFilterGraph* graph) const { ffmpegFunctions().avfilter_graph_free(&graph); }
};

struct AudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const { ffmpegFunctions().av_audio_fifo_free(fifo); }
};

// Memory from av_malloc and friends (sample buffers, strings from av_strdup).
struct MemoryDeleter {
    void operator()(void* memory) const { ffmpegFunctions().av_free(memory); }
};

} // namespace detail

using InputFormatContextPtr = std::unique_ptr<AVFormatContext, detail::InputFormatContextDeleter>;
using OutputFormatContextPtr = std::unique_ptr<AVFormatContext, detail::OutputFormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, detail::CodecContextDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, detail::PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, detail::FrameDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, detail::FilterGraphDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, detail::AudioFifoDeleter>;
template <class T> using MemoryPtr = std::unique_ptr<T, detail::MemoryDeleter>;

// FFmpeg's dictionary calls take the address of the pointer and may replace
// it; this owner hands out that address and frees whatever it ends up with.
//
//     Dictionary options;
//     fn.av_dict_set(options.address(), "protocol_whitelist", "file", 0);
//     fn.avformat_open_input(&raw, url, nullptr, options.address());
class Dictionary {
public:
    Dictionary() = default;
    ~Dictionary() { reset(); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    Dictionary(Dictionary&& other) noexcept : m_dictionary(std::exchange(other.m_dictionary, nullptr)) {}
    Dictionary& operator=(Dictionary&& other) noexcept {
        if (this != &other) {
            reset();
            m_dictionary = std::exchange(other.m_dictionary, nullptr);
        }
        return *this;
    }

    AVDictionary** address() { return &m_dictionary; }
    AVDictionary* get() const { return m_dictionary; }
    void reset() {
        if (m_dictionary)
            ffmpegFunctions().av_dict_free(&m_dictionary);
    }

private:
    AVDictionary* m_dictionary = nullptr;
};

} // namespace pelorin::ffmpeg
