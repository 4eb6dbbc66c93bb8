// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/FilterStage.h"

#include <cstdio>

namespace pelorin::ffmpeg::internal {

namespace {

// Every failure while setting up a graph is reported under the Filter stage with the same text and
// the library's error code.
std::unexpected<TranscodeError> filterFailure(int code) {
    return fail(TranscodeStage::Filter, "setting up the resampler", code);
}

} // namespace

// The null check comes first because the stored kind means something only after a successful
// build; a change in format, rate or layout, such as 44100 to 48000 Hz mid-stream, asks for a new
// graph.
bool FilterStage::needsGraphFor(const AVFrame& frame) const {
    return !m_graph || frame.format != m_format || frame.sample_rate != m_rate ||
           !sameLayout(frame.ch_layout, *m_layout);
}

TranscodeExpected<> FilterStage::build(AVSampleFormat format, int rate, const AVChannelLayout& layout,
                                       const EncoderInput& wanted) {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    // This is checked before anything is allocated, since abuffer cannot be described without a
    // rate and a format. The failure is laid to the decoder.
    if (rate <= 0 || format == AV_SAMPLE_FMT_NONE)
        return fail(TranscodeStage::Decode, "the decoder gives no sample rate or sample format");
    FilterGraphPtr graph(fn.avfilter_graph_alloc());
    if (!graph)
        return filterFailure(AVERROR(ENOMEM));
    // The option is set on the graph itself, so the resampler that configuration inserts receives
    // output_sample_bits with the requested count.
    if (wanted.ditherBits > 0) {
        const std::string option = "output_sample_bits=" + std::to_string(wanted.ditherBits);
        if (const int set = fn.av_opt_set(graph.get(), "aresample_swr_opts", option.c_str(), 0); set < 0)
            return filterFailure(set);
    }

    const char* formatName = fn.av_get_sample_fmt_name(format);
    // The time base is one sample, which matches the pts that push counts. At 44100 Hz the string
    // starts time_base=1/44100:sample_rate=44100. An unspecified channel order gives only the
    // channel count.
    std::string sourceArgs = "time_base=1/" + std::to_string(rate) + ":sample_rate=" + std::to_string(rate) +
                             ":sample_fmt=" + (formatName ? formatName : "");
    if (layout.order != AV_CHANNEL_ORDER_UNSPEC)
        sourceArgs += ":channel_layout=" + describeLayout(layout);
    else
        sourceArgs += ":channels=" + std::to_string(layout.nb_channels);
    AVFilterContext* source = nullptr;
    if (const int made = fn.avfilter_graph_create_filter(&source, fn.avfilter_get_by_name("abuffer"), "in",
                                                         sourceArgs.c_str(), nullptr, graph.get());
        made < 0)
        return filterFailure(made);
    AVFilterContext* sink = nullptr;
    if (const int made = fn.avfilter_graph_create_filter(&sink, fn.avfilter_get_by_name("abuffersink"), "out",
                                                         nullptr, nullptr, graph.get());
        made < 0)
        return filterFailure(made);
    // This lets the sink accept any channel count, so only aformat limits what comes out.
    if (const int set = fn.av_opt_set_int(sink, "all_channel_counts", 1, AV_OPT_SEARCH_CHILDREN); set < 0)
        return filterFailure(set);
    AVFilterContext* last = source;

    // The lambda links pad 0 of the current tail to pad 0 of the new filter. The tail moves only
    // on success, so the chain stays in the order the filters were appended.
    auto append = [&](const char* filterName, const char* args) -> TranscodeExpected<> {
        AVFilterContext* filter = nullptr;
        if (const int made = fn.avfilter_graph_create_filter(&filter, fn.avfilter_get_by_name(filterName),
                                                             filterName, args, nullptr, graph.get());
            made < 0)
            return filterFailure(made);
        if (const int linked = fn.avfilter_link(last, 0, filter, 0); linked < 0)
            return filterFailure(linked);
        last = filter;
        return {};
    };
    // m_volume is in 256ths: 256 is unity and adds no filter, 512 gives the argument 2.000000 and
    // 128 gives 0.500000.
    if (m_volume != 256) {
        char volumeArgs[64];
        std::snprintf(volumeArgs, sizeof volumeArgs, "%f", m_volume / 256.0);
        if (auto added = append("volume", volumeArgs); !added)
            return added;
    }
    std::string formatArgs;
    // Only non-empty constraints are joined, with colons, for example
    // sample_fmts=s16:sample_rates=44100. With none, no aformat is added and the tail links
    // straight to the sink.
    auto add = [&](const char* key, const std::string& value) {
        if (!value.empty())
            formatArgs += (formatArgs.empty() ? "" : ":") + std::string(key) + "=" + value;
    };
    add("sample_fmts", wanted.sampleFormats);
    add("sample_rates", wanted.sampleRates);
    add("channel_layouts", wanted.channelLayouts);
    if (!formatArgs.empty())
        if (auto added = append("aformat", formatArgs.c_str()); !added)
            return added;
    if (const int linked = fn.avfilter_link(last, 0, sink, 0); linked < 0)
        return filterFailure(linked);
    if (const int configured = fn.avfilter_graph_config(graph.get(), nullptr); configured < 0)
        return filterFailure(configured);

    // abuffer has no inputs and abuffersink no outputs, so only the filters between them count.
    // Any of them not flagged metadata-only, such as volume or an inserted resampler, changes
    // samples.
    m_passesThrough = true;
    for (unsigned i = 0; i < graph->nb_filters; ++i) {
        const AVFilterContext* filter = graph->filters[i];
        if (!(filter->filter->flags & AVFILTER_FLAG_METADATA_ONLY) && filter->nb_inputs && filter->nb_outputs)
            m_passesThrough = false;
    }
    // Nothing of the stage changes before this point, so an earlier return frees only the new
    // graph and keeps the previous graph and the kind it was built for.
    if (!m_layout.assign(layout))
        return filterFailure(AVERROR(ENOMEM));
    m_graph = std::move(graph);
    m_source = source;
    m_sink = sink;
    m_format = format;
    m_rate = rate;
    m_nextPts = 0;
    return {};
}

TranscodeExpected<> FilterStage::push(AVFrame& frame) {
    // Timestamps are the running sample count: frames of 1024 samples get pts 0, 1024 and 2048,
    // whatever the decoder gave them.
    frame.pts = m_nextPts;
    m_nextPts += frame.nb_samples;
    if (const int added = ffmpegFunctions().av_buffersrc_add_frame_flags(m_source, &frame, 0); added < 0)
        return fail(TranscodeStage::Filter, "resampling", added);
    return {};
}

TranscodeExpected<> FilterStage::end() {
    // A null frame marks the end of input, and the graph then releases what it holds to the sink.
    if (const int added = ffmpegFunctions().av_buffersrc_add_frame_flags(m_source, nullptr, 0); added < 0)
        return fail(TranscodeStage::Filter, "resampling", added);
    return {};
}

TranscodeExpected<bool> FilterStage::pull(AVFrame& frame) {
    const int received = ffmpegFunctions().av_buffersink_get_frame(m_sink, &frame);
    // Needing more input and having reached the end both come back as false; the two are not told
    // apart here.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
        return false;
    if (received < 0)
        return fail(TranscodeStage::Filter, "resampling", received);
    return true;
}

TranscodeExpected<AudioFormat> FilterStage::output() const {
    const FFmpegFunctionTable& fn = ffmpegFunctions();
    AudioFormat format;
    // These values are read from the sink, so they are what configuration negotiated.
    format.sampleFormat = static_cast<AVSampleFormat>(fn.av_buffersink_get_format(m_sink));
    format.sampleRate = fn.av_buffersink_get_sample_rate(m_sink);
    if (const int copied = fn.av_buffersink_get_ch_layout(m_sink, format.layout.get()); copied < 0)
        return filterFailure(copied);
    return format;
}

} // namespace pelorin::ffmpeg::internal
