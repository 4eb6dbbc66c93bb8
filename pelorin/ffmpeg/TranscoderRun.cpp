// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/TranscoderRun.h"

#include "pelorin/ffmpeg/CommandLine.h"
#include "pelorin/ffmpeg/FFmpegPtr.h"
#include "pelorin/ffmpeg/internal/AudioEncoder.h"
#include "pelorin/ffmpeg/internal/Chunker.h"
#include "pelorin/ffmpeg/internal/Command.h"
#include "pelorin/ffmpeg/internal/Decoder.h"
#include "pelorin/ffmpeg/internal/Demuxer.h"
#include "pelorin/ffmpeg/internal/FilterStage.h"
#include "pelorin/ffmpeg/internal/Muxer.h"
#include "pelorin/ffmpeg/internal/SampleGuard.h"
#include "pelorin/ffmpeg/internal/StageSupport.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace pelorin::ffmpeg {

namespace {

using namespace internal;
using Clock = std::chrono::steady_clock;

// Reports come at most this often during a run, plus one at its end.
constexpr auto kReportInterval = std::chrono::milliseconds(500);

// Turns the written position into the job's progress reports. Two-pass
// encodes share one scale: pass 1 fills firstPassShare of it.
class ProgressReporter {
public:
    // Runs one parsed conversion command as a single pipeline. TranscoderRun::execute parses the
    // arguments once and builds a Pipeline whose open step makes the demuxer, muxer, encoder,
    // output file, decoder and packet and frame buffers in that order. run then reads packets and
    // passes each through decode, sample guard, filter graph, chunker, encoder and muxer, and
    // afterwards flushes each stage in the same order. The encoder is opened only when the first
    // decoded frame has built a graph, because the graph's output format decides what it is opened
    // with. ProgressReporter turns the muxer's written position into throttled callback reports.
    ProgressReporter(const TranscodeJob& job, int pass)
        : m_job(job), m_pass(pass),
          m_totalSeconds(static_cast<int>(std::max<std::int64_t>(job.inputDurationMs / 1000, 1))) {}

    // A final report bypasses the half-second throttle; a pass other than 0, 1 or 2 reports
    // nothing. Example for pass 2 with 100 s in all, share 0.4 and 30 s written: 100 * 0.4 + 0.6 *
    // 30 = 58.
    void report(std::int64_t positionUs, bool final) {
        if (!m_job.progress)
            return;
        const Clock::time_point now = Clock::now();
        if (!final && m_lastReport && now - *m_lastReport < kReportInterval)
            return;
        m_lastReport = now;
        // Whole seconds only: the integer division drops the fraction before the conversion to
        // double.
        const auto seconds = static_cast<double>(positionUs / 1000000);
        const double share = m_job.firstPassShare;
        double position = 0;
        switch (m_pass) {
        case 0:
            position = seconds;
            break;
        case 1:
            position = share * seconds;
            break;
        case 2:
            position = m_totalSeconds * share + (1.0 - share) * seconds;
            break;
        default:
            return;
        }
        m_job.progress(static_cast<int>(position), m_totalSeconds, m_job.jobIndex, m_job.receiver);
    }

private:
    // A reference: the job must outlive the reporter and the pipeline that holds it.
    const TranscodeJob& m_job;
    const int m_pass;
    const int m_totalSeconds;
    std::optional<Clock::time_point> m_lastReport;
};

// The stages of one run, opened in the order the run needs them and freed
// together when the pipeline goes, whatever stage failed.
class Pipeline {
public:
    // The decoded-sample limit depends on the volume, as it is applied before volume scaling.
    Pipeline(const TranscodeJob& job, int volume, int pass)
        : m_job(job), m_filter(volume), m_decodedLimit(decodedSampleLimit(volume)), m_progress(job, pass) {}

    TranscodeExpected<> run(const ParsedCommand& command);

private:
    TranscodeExpected<> open(const ParsedCommand& command);
    TranscodeExpected<> decode(const AVPacket* packet);
    TranscodeExpected<> filter(AVFrame& frame);
    TranscodeExpected<> startGraph(AVSampleFormat format, int rate, const AVChannelLayout& layout);
    TranscodeExpected<> startOutput();
    TranscodeExpected<> drainGraph();
    TranscodeExpected<> encodeChunks(bool final);
    TranscodeExpected<> encode(const AVFrame* frame);
    TranscodeExpected<> cancelPoint() const;

    const TranscodeJob& m_job;
    // Members are destroyed in reverse order of declaration, so buffers, chunker, filter and
    // decoder go before the encoder, the muxer and, last, the demuxer; reordering these fields
    // changes the release order.
    std::optional<Demuxer> m_demuxer;
    std::optional<Muxer> m_muxer;
    std::unique_ptr<AudioEncoder> m_encoder;
    std::optional<Decoder> m_decoder;
    FilterStage m_filter;
    // Float samples are mended twice: once decoded, before the resampler
    // turns damage into garbage, and once more before the encoder, as
    // volume and resampling may carry them past full scale.
    const double m_decodedLimit;
    std::optional<Chunker> m_chunker; // made when the encoder opens
    PacketPtr m_packet;
    PacketPtr m_encoded;
    FramePtr m_decoded;
    FramePtr m_filtered;
    ProgressReporter m_progress;
};

// Each step returns at its first failure, leaving later members unset; the pipeline's destructor
// frees whatever was already made.
TranscodeExpected<> Pipeline::open(const ParsedCommand& command) {
    auto demuxer = Demuxer::open(command.inputs);
    if (!demuxer)
        return std::unexpected(std::move(demuxer.error()));
    m_demuxer.emplace(std::move(*demuxer));

    auto muxer = Muxer::create(command.output);
    if (!muxer)
        return std::unexpected(std::move(muxer.error()));
    m_muxer.emplace(std::move(*muxer));
    PELORIN_TRY(m_muxer->checkStreams(m_demuxer->inputs()));
    // An input without audio is named before an output without it, as the
    // input is what a user can do something about.
    PELORIN_TRY(m_demuxer->chooseStream());
    PELORIN_TRY(m_muxer->checkAudio());

    auto encoder = makeAudioEncoder(command.output, m_muxer->format());
    if (!encoder)
        return std::unexpected(std::move(encoder.error()));
    m_encoder = std::move(*encoder);
    PELORIN_TRY(m_muxer->addStream(*m_demuxer, m_encoder->name(), m_job.tags));
    // The volume is applied as an amplitude factor of volume / 256.
    m_muxer->correctLoudness(command.volume / 256.0);
    PELORIN_TRY(m_muxer->openFile(command.overwrite, m_demuxer->inputs()));

    auto decoder = Decoder::open(m_demuxer->stream(), m_demuxer->source().options);
    if (!decoder)
        return std::unexpected(std::move(decoder.error()));
    m_decoder.emplace(std::move(*decoder));

    const FFmpegFunctionTable& fn = ffmpegFunctions();
    m_packet.reset(fn.av_packet_alloc());
    m_encoded.reset(fn.av_packet_alloc());
    m_decoded.reset(fn.av_frame_alloc());
    m_filtered.reset(fn.av_frame_alloc());
    // A failed allocation of any of the four buffers is reported the same way, as an out-of-memory
    // failure at the OpenDecoder stage.
    if (!m_packet || !m_encoded || !m_decoded || !m_filtered)
        return fail(TranscodeStage::OpenDecoder, "allocating frames", AVERROR(ENOMEM));
    return {};
}

// read yields false at the end of input and an error on failure or cancel; after the loop, the
// flush order (decoder, filter, graph, chunker, encoder, muxer) moves every held sample into the
// file before the trailer.
TranscodeExpected<> Pipeline::run(const ParsedCommand& command) {
    PELORIN_TRY(open(command));
    m_progress.report(0, false);
    for (;;) {
        const auto read = m_demuxer->read(*m_packet, m_job.cancelFlag);
        if (!read)
            return std::unexpected(read.error());
        if (!*read)
            break;
        const auto decoded = decode(m_packet.get());
        // Unreferenced before the error check, so the packet is empty again whether or not
        // decoding failed.
        ffmpegFunctions().av_packet_unref(m_packet.get());
        PELORIN_TRY(decoded);
        m_progress.report(m_muxer->positionUs(), false);
    }
    PELORIN_TRY(cancelPoint());
    // A null packet ends the decoder's input, so its remaining frames come out through the same
    // decode path.
    PELORIN_TRY(decode(nullptr));
    // Not one frame came out (a header without samples, a file of chapters
    // only): an output of no sound would be reported as done and help
    // nobody.
    if (!m_filter.built())
        return fail(TranscodeStage::Decode, "no audio could be decoded");
    PELORIN_TRY(m_filter.end());
    PELORIN_TRY(drainGraph());
    PELORIN_TRY(encodeChunks(true));
    PELORIN_TRY(encode(nullptr));
    PELORIN_TRY(m_muxer->finish());
    m_progress.report(m_muxer->positionUs(), true);
    // Checked only after the file is finished, so a damaged input still leaves a complete output
    // while the run reports a decode failure.
    if (m_decoder->lostTooMuch())
        return fail(TranscodeStage::Decode,
                    "most of the input " + quotedPath(m_demuxer->source().path) + " is damaged",
                    m_decoder->lastError());
    return {};
}

TranscodeExpected<> Pipeline::cancelPoint() const {
    if (isCancelled(m_job.cancelFlag))
        return fail(TranscodeStage::Cancelled, "the run was cancelled");
    return {};
}

// Takes every frame the decoder has ready after this send; each frame is guarded against
// m_decodedLimit and filtered, then unreferenced before any error returns, so m_decoded is always
// empty for the next call.
TranscodeExpected<> Pipeline::decode(const AVPacket* packet) {
    m_decoder->send(packet);
    while (m_decoder->receive(*m_decoded)) {
        auto filtered = guardSamples(*m_decoded, m_decodedLimit, TranscodeStage::Decode);
        if (filtered)
            filtered = filter(*m_decoded);
        ffmpegFunctions().av_frame_unref(m_decoded.get());
        PELORIN_TRY(filtered);
    }
    return {};
}

// When the frame's parameters need a new graph, the old one is ended and drained into the chunker
// first, so no samples of the earlier format are lost.
TranscodeExpected<> Pipeline::filter(AVFrame& frame) {
    settleLayout(frame.ch_layout);
    if (m_filter.needsGraphFor(frame)) {
        // The stream changed its parameters: what the old graph holds goes
        // out first, then a new graph takes the new kind of frames.
        if (m_filter.built()) {
            PELORIN_TRY(m_filter.end());
            PELORIN_TRY(drainGraph());
        }
        PELORIN_TRY(
            startGraph(static_cast<AVSampleFormat>(frame.format), frame.sample_rate, frame.ch_layout));
    }
    PELORIN_TRY(m_filter.push(frame));
    return drainGraph();
}

// A new graph delivers what the encoder takes; the first one also decides
// what the encoder is opened with, and the output starts.
TranscodeExpected<> Pipeline::startGraph(AVSampleFormat format, int rate, const AVChannelLayout& layout) {
    PELORIN_TRY(m_filter.build(format, rate, layout, m_encoder->input()));
    // Only the first graph opens the output; once the chunker exists, later graphs feed the
    // encoder that is already open.
    return m_chunker ? TranscodeExpected<>{} : startOutput();
}

TranscodeExpected<> Pipeline::startOutput() {
    const auto format = m_filter.output();
    if (!format)
        return std::unexpected(format.error());
    // The source bit depth is handed on only when the filter leaves the samples unchanged;
    // otherwise 0 is passed.
    const int sourceBits = m_filter.passesThrough() ? m_decoder->context().bits_per_raw_sample : 0;
    PELORIN_TRY(m_encoder->open(*format, sourceBits, m_muxer->wantsGlobalHeader(), m_muxer->stream()));
    // The chunker is sized to the encoder's frame size, and the header is written only after the
    // encoder is open.
    auto chunker = Chunker::create(*format, m_encoder->frameSize());
    if (!chunker)
        return std::unexpected(std::move(chunker.error()));
    m_chunker.emplace(std::move(*chunker));
    return m_muxer->writeHeader();
}

// Each pulled frame is guarded at full scale (1.0), handed to the chunker and unreferenced, and
// the finished chunks are encoded at once, so frames do not pile up between graph and encoder.
TranscodeExpected<> Pipeline::drainGraph() {
    for (;;) {
        const auto pulled = m_filter.pull(*m_filtered);
        if (!pulled)
            return std::unexpected(pulled.error());
        if (!*pulled)
            return {};
        auto pushed = guardSamples(*m_filtered, 1.0, TranscodeStage::Encode);
        if (pushed)
            pushed = m_chunker->push(*m_filtered);
        ffmpegFunctions().av_frame_unref(m_filtered.get());
        PELORIN_TRY(pushed);
        PELORIN_TRY(encodeChunks(false));
    }
}

// final is false while samples keep arriving; run passes true once after the last drain so the
// chunker can give out what it still holds.
TranscodeExpected<> Pipeline::encodeChunks(bool final) {
    for (;;) {
        const auto chunk = m_chunker->next(final);
        if (!chunk)
            return std::unexpected(chunk.error());
        if (!*chunk)
            return {};
        PELORIN_TRY(encode(*chunk));
    }
}

// run passes null once, after the last chunks, to end the encoder's input; each packet that comes
// out is written in the encoder's time base.
TranscodeExpected<> Pipeline::encode(const AVFrame* frame) {
    PELORIN_TRY(m_encoder->send(frame));
    for (;;) {
        const auto received = m_encoder->receive(*m_encoded);
        if (!received)
            return std::unexpected(received.error());
        if (!*received)
            return {};
        PELORIN_TRY(m_muxer->write(*m_encoded, m_encoder->timeBase()));
    }
}

} // namespace

TranscoderRun::TranscoderRun(const TranscodeJob& job) : m_job(job) {}

TranscoderRun::~TranscoderRun() = default;

// m_used is set only after the binding check, so a call made while FFmpeg is not bound does not
// use up the object.
TranscodeExpected<> TranscoderRun::execute(const std::vector<std::string>& arguments) {
    if (m_used)
        return fail(TranscodeStage::Arguments, "a run object runs once");
    if (!isFFmpegBound())
        return fail(TranscodeStage::Arguments, "the FFmpeg libraries are not loaded");
    m_used = true;
    const auto command = parseCommand(ffmpegFunctions(), arguments);
    if (!command)
        return std::unexpected(command.error());
    // A pass given in the command takes precedence over the job's pass.
    Pipeline pipeline(m_job, command->volume, command->pass.value_or(m_job.pass));
    return pipeline.run(*command);
}

TranscodeResult TranscoderRun::run(const std::vector<std::string>& arguments) {
    const auto done = execute(arguments);
    return done ? TranscodeOk : resultCodeFor(done.error());
}

// The split fails only when a token is too long for a command line; each call builds a fresh
// TranscoderRun, so its once-only rule never blocks runCommand.
TranscodeExpected<> runCommand(std::u16string_view command, const TranscodeJob& job) {
    const auto arguments = splitCommandLine(command);
    if (!arguments)
        return fail(TranscodeStage::Arguments, "the command holds a token longer than a command line takes");
    TranscoderRun run(job);
    return run.execute(*arguments);
}

} // namespace pelorin::ffmpeg
