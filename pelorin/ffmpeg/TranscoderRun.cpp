#include "pelorin/ffmpeg/TranscoderRun.h"

#include "pelorin/ffmpeg/AmrNbEncoder.h"
#include "pelorin/ffmpeg/FFmpegPtr.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace pelorin::ffmpeg {

namespace {

using Clock = std::chrono::steady_clock;

// Reports come at most this often during a run, plus one at its end.
constexpr auto kReportInterval = std::chrono::milliseconds(500);

// Past this share of failed decode calls a run counts as failed, although
// its output has been written (damaged inputs decode in part).
constexpr double kMaxDecodeErrorRate = 2.0 / 3.0;

// The options that come before a file name and belong to that file.
struct FileOptions {
    std::optional<std::string> format;     // -f
    std::optional<std::string> audioCodec; // -acodec, -c:a, -codec:a
    std::optional<int> strict;             // -strict
    std::optional<int> sampleRate;         // -ar
    std::optional<int> channels;           // -ac
    std::optional<std::int64_t> bitRate;   // -ab, -b:a
    bool noVideo = false;                  // -vn
    bool noAudio = false;                  // -an
};

struct FileArgument {
    std::string path;
    FileOptions options;
};

struct ParsedCommand {
    bool overwrite = false;
    int volume = 256;
    std::optional<int> pass;
    std::vector<FileArgument> inputs;
    std::optional<FileArgument> output;
};

enum class OptionKind {
    Input,
    Overwrite,
    NoVideo,
    NoAudio,
    AudioCodec,
    Strict,
    SampleRate,
    Channels,
    BitRate,
    Volume,
    Format,
    Pass,
};

struct OptionName {
    std::string_view name;
    OptionKind kind;
    bool takesValue;
};

constexpr OptionName kOptions[] = {
    {"i", OptionKind::Input, true},          {"y", OptionKind::Overwrite, false},
    {"vn", OptionKind::NoVideo, false},      {"an", OptionKind::NoAudio, false},
    {"acodec", OptionKind::AudioCodec, true}, {"c:a", OptionKind::AudioCodec, true},
    {"codec:a", OptionKind::AudioCodec, true}, {"strict", OptionKind::Strict, true},
    {"ar", OptionKind::SampleRate, true},    {"ac", OptionKind::Channels, true},
    {"ab", OptionKind::BitRate, true},       {"b:a", OptionKind::BitRate, true},
    {"vol", OptionKind::Volume, true},       {"f", OptionKind::Format, true},
    {"pass", OptionKind::Pass, true},
};

// A number as the command line writes it ("44100", "128k", "1.5M"): it must
// be whole and within [low, high].
std::optional<std::int64_t> parseWholeNumber(const FFmpegFunctionTable& fn, const std::string& text, double low,
                                             double high)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = fn.av_strtod(text.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(value) || value != std::trunc(value) || value < low || value > high)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<int> parseStrictness(const FFmpegFunctionTable& fn, const std::string& text)
{
    static constexpr std::pair<std::string_view, int> kLevels[] = {
        {"very", FF_COMPLIANCE_VERY_STRICT}, {"strict", FF_COMPLIANCE_STRICT},
        {"normal", FF_COMPLIANCE_NORMAL},    {"unofficial", FF_COMPLIANCE_UNOFFICIAL},
        {"experimental", FF_COMPLIANCE_EXPERIMENTAL},
    };
    for (const auto& [name, level] : kLevels)
        if (text == name)
            return level;
    if (const auto number = parseWholeNumber(fn, text, INT_MIN, INT_MAX))
        return static_cast<int>(*number);
    return std::nullopt;
}

// Reads the whole argument vector before anything is opened, so that a
// mistake anywhere in it fails the run without touching a file.
std::optional<ParsedCommand> parseCommand(const FFmpegFunctionTable& fn, const std::vector<std::string>& arguments)
{
    ParsedCommand command;
    FileOptions pending;
    bool optionsEnded = false;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& token = arguments[index];
        if (!optionsEnded && token == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || token.size() < 2 || token[0] != '-') {
            if (command.output)
                return std::nullopt; // a single output file per run
            command.output = FileArgument{token, std::move(pending)};
            pending = {};
            continue;
        }
        const std::string_view name = std::string_view(token).substr(1);
        const OptionName* option = nullptr;
        for (const OptionName& candidate : kOptions)
            option = candidate.name == name ? &candidate : option;
        if (!option)
            return std::nullopt;
        std::string value;
        if (option->takesValue) {
            if (index + 1 >= arguments.size())
                return std::nullopt;
            value = arguments[++index];
        }
        switch (option->kind) {
        case OptionKind::Input:
            command.inputs.push_back({value, std::move(pending)});
            pending = {};
            break;
        case OptionKind::Overwrite: command.overwrite = true; break;
        case OptionKind::NoVideo: pending.noVideo = true; break;
        case OptionKind::NoAudio: pending.noAudio = true; break;
        case OptionKind::AudioCodec: pending.audioCodec = value; break;
        case OptionKind::Format: pending.format = value; break;
        case OptionKind::Strict:
            if (!(pending.strict = parseStrictness(fn, value)))
                return std::nullopt;
            break;
        case OptionKind::SampleRate:
        case OptionKind::Channels: {
            const auto number = parseWholeNumber(fn, value, 0, INT_MAX);
            if (!number)
                return std::nullopt;
            (option->kind == OptionKind::SampleRate ? pending.sampleRate : pending.channels) = static_cast<int>(*number);
            break;
        }
        case OptionKind::BitRate:
            if (!(pending.bitRate = parseWholeNumber(fn, value, 0, 9.2e18)))
                return std::nullopt;
            break;
        case OptionKind::Volume: {
            const auto number = parseWholeNumber(fn, value, INT_MIN, INT_MAX);
            if (!number)
                return std::nullopt;
            command.volume = static_cast<int>(*number);
            break;
        }
        case OptionKind::Pass: {
            const auto number = parseWholeNumber(fn, value, 1, 2);
            if (!number)
                return std::nullopt;
            command.pass = static_cast<int>(*number);
            break;
        }
        }
    }
    // Options after the output file belong to no file and have no effect.
    return command;
}

bool sameLayout(const FFmpegFunctionTable& fn, const AVChannelLayout& a, const AVChannelLayout& b)
{
    return fn.av_channel_layout_compare(&a, &b) == 0;
}

std::string describeLayout(const FFmpegFunctionTable& fn, const AVChannelLayout& layout)
{
    char text[128] = {};
    if (fn.av_channel_layout_describe(&layout, text, sizeof text) < 0)
        return {};
    return text;
}

// An owned AVChannelLayout (some layouts hold allocated channel maps).
class ChannelLayout {
public:
    ChannelLayout() = default;
    ~ChannelLayout() { ffmpegFunctions().av_channel_layout_uninit(&m_layout); }
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    AVChannelLayout* get() { return &m_layout; }
    const AVChannelLayout& operator*() const { return m_layout; }

private:
    AVChannelLayout m_layout{};
};

struct InputFile {
    InputFormatContextPtr context;
    FileOptions options;
};

} // namespace

struct TranscoderRun::State {
    explicit State(const TranscodeJob& job)
        : fn(ffmpegFunctions()), job(job),
          totalSeconds(static_cast<int>(std::max<std::int64_t>(job.inputDurationMs / 1000, 1))), pass(job.pass)
    {
    }

    const FFmpegFunctionTable& fn;
    const TranscodeJob job;
    const int totalSeconds;
    int pass;
    bool used = false;
    TranscodeResult status = TranscodeFailed;
    ParsedCommand command;

    std::vector<InputFile> inputs;
    InputFile* source = nullptr; // the input that holds the decoded stream
    AVStream* sourceStream = nullptr;
    OutputFormatContextPtr output;
    AVStream* outputStream = nullptr;

    CodecContextPtr decoder;
    CodecContextPtr encoder;
    const AVCodec* encoderCodec = nullptr;
    // AMR-NB is encoded by libopencore-amrnb directly, not through FFmpeg.
    bool amrOutput = false;
    std::unique_ptr<AmrNbEncoder> amrEncoder;
    // What the encoder takes, once it is open.
    bool encoderOpen = false;
    AVSampleFormat encoderFormat = AV_SAMPLE_FMT_NONE;
    int encoderRate = 0;
    ChannelLayout encoderLayout;

    FilterGraphPtr graph;
    AVFilterContext* bufferSource = nullptr;
    AVFilterContext* bufferSink = nullptr;
    bool graphIsMeta = false;
    // What the graph was configured for, to notice a change mid-stream.
    AVSampleFormat graphFormat = AV_SAMPLE_FMT_NONE;
    int graphRate = 0;
    ChannelLayout graphLayout;

    AudioFifoPtr fifo;
    int encoderFrameSize = 0; // 0: frames go to the encoder as they come
    std::int64_t nextInputPts = 0;
    std::int64_t nextOutputPts = 0;
    bool headerWritten = false;

    PacketPtr packet;
    PacketPtr encoded;
    FramePtr decodedFrame;
    FramePtr filteredFrame;

    std::int64_t decodedOk = 0;
    std::int64_t decodeFailures = 0;
    std::int64_t positionUs = 0;
    std::optional<Clock::time_point> lastReport;

    TranscodeResult execute(const std::vector<std::string>& arguments);
    TranscodeResult openInputs();
    bool openOutput();
    bool chooseSourceStream();
    bool openDecoder();
    bool copyChapters();
    bool configureGraph(AVSampleFormat format, int rate, const AVChannelLayout& layout);
    bool openEncoder();
    bool openAmrEncoder();
    bool startOutput(AVSampleFormat format, int rate, const AVChannelLayout& layout, int frameSize);
    bool encodeAmrFrame(const AVFrame& frame);
    bool transcode();
    bool decodePacket(const AVPacket* input);
    bool filterFrame(AVFrame* frame);
    bool drainGraph();
    bool queueSamples(AVFrame* frame);
    bool sendChunk(int samples);
    bool encodeFrame(AVFrame* frame);
    bool finish();
    bool cancelled() const;
    void reportProgress(bool final);
};

TranscoderRun::TranscoderRun(const TranscodeJob& job) : m_state(std::make_unique<State>(job)) {}

TranscoderRun::~TranscoderRun() = default;

TranscodeResult TranscoderRun::run(const std::vector<std::string>& arguments)
{
    if (m_state->used || !isFFmpegBound())
        return TranscodeFailed;
    m_state->used = true;
    const TranscodeResult result = m_state->execute(arguments);
    // Whatever happened, nothing of the run outlives it.
    const TranscodeJob job = m_state->job;
    m_state = std::make_unique<State>(job);
    m_state->used = true;
    return result;
}

TranscodeResult TranscoderRun::State::execute(const std::vector<std::string>& arguments)
{
    auto parsed = parseCommand(fn, arguments);
    if (!parsed || !parsed->output || parsed->inputs.empty())
        return TranscodeFailed;
    command = std::move(*parsed);
    if (command.pass)
        pass = *command.pass;

    if (const TranscodeResult opened = openInputs(); opened != TranscodeOk)
        return opened;
    status = TranscodeFailed;
    if (!openOutput() || !openDecoder())
        return status;
    packet.reset(fn.av_packet_alloc());
    encoded.reset(fn.av_packet_alloc());
    decodedFrame.reset(fn.av_frame_alloc());
    filteredFrame.reset(fn.av_frame_alloc());
    if (!packet || !encoded || !decodedFrame || !filteredFrame)
        return TranscodeFailed;
    if (!transcode())
        return status;
    return TranscodeOk;
}

TranscodeResult TranscoderRun::State::openInputs()
{
    for (FileArgument& argument : command.inputs) {
        // An unknown forced name counts as an input that cannot be opened.
        status = TranscodeInputError;
        const AVInputFormat* format = nullptr;
        if (argument.options.format && !(format = fn.av_find_input_format(argument.options.format->c_str())))
            return status;
        const AVCodec* forcedDecoder = nullptr;
        if (argument.options.audioCodec) {
            forcedDecoder = fn.avcodec_find_decoder_by_name(argument.options.audioCodec->c_str());
            if (!forcedDecoder || forcedDecoder->type != AVMEDIA_TYPE_AUDIO)
                return status;
        }
        Dictionary options;
        // Only local files: an input that is a playlist or a reference file
        // cannot make the run open network addresses.
        fn.av_dict_set(options.address(), "protocol_whitelist", "file", 0);
        if (argument.options.sampleRate)
            fn.av_dict_set_int(options.address(), "sample_rate", *argument.options.sampleRate, 0);
        if (argument.options.channels && format && format->priv_class) {
            const AVClass* privateClass = format->priv_class;
            if (fn.av_opt_find(&privateClass, "ch_layout", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) {
                const std::string layout = std::to_string(*argument.options.channels) + "C";
                fn.av_dict_set(options.address(), "ch_layout", layout.c_str(), 0);
            }
        }
        AVFormatContext* raw = fn.avformat_alloc_context();
        if (!raw)
            return TranscodeFailed;
        if (forcedDecoder) {
            raw->audio_codec_id = forcedDecoder->id;
            raw->audio_codec = forcedDecoder;
        }
        status = TranscodeFailed;
        // On failure avformat_open_input frees the context itself.
        if (fn.avformat_open_input(&raw, argument.path.c_str(), format, options.address()) < 0)
            return status = TranscodeInputError;
        InputFile& input = inputs.emplace_back(InputFile{InputFormatContextPtr(raw), argument.options});
        if (fn.avformat_find_stream_info(input.context.get(), nullptr) < 0)
            return TranscodeFailed;
        if (forcedDecoder)
            for (unsigned i = 0; i < input.context->nb_streams; ++i)
                if (input.context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                    input.context->streams[i]->codecpar->codec_id = forcedDecoder->id;
    }
    status = TranscodeOk;
    return status;
}

// The stream the command-line tool picks by default: a stream that had
// packets beats one that had none, a stream flagged default beats the rest,
// then the most channels; the first of equals wins.
bool TranscoderRun::State::chooseSourceStream()
{
    std::int64_t bestScore = -1;
    for (InputFile& input : inputs) {
        if (input.options.noAudio)
            continue;
        for (unsigned i = 0; i < input.context->nb_streams; ++i) {
            AVStream* stream = input.context->streams[i];
            if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
                continue;
            const std::int64_t score = stream->codecpar->ch_layout.nb_channels +
                                       100000000LL * !!(stream->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS) +
                                       5000000LL * !!(stream->disposition & AV_DISPOSITION_DEFAULT);
            if (score > bestScore) {
                bestScore = score;
                source = &input;
                sourceStream = stream;
            }
        }
    }
    return sourceStream != nullptr;
}

bool TranscoderRun::State::openOutput()
{
    const FileArgument& argument = *command.output;
    const FileOptions& options = argument.options;
    AVFormatContext* raw = nullptr;
    const char* muxerName = options.format ? options.format->c_str() : nullptr;
    if (fn.avformat_alloc_output_context2(&raw, nullptr, muxerName, argument.path.c_str()) < 0 || !raw)
        return false;
    output.reset(raw);
    const AVOutputFormat* muxer = output->oformat;
    // Strictness binds the muxer as well as the encoder.
    if (options.strict)
        output->strict_std_compliance = *options.strict;

    // Only audio is ever written: an output that would get video as well
    // is refused rather than written without it.
    bool wantsVideo = false;
    if (!options.noVideo && muxer->video_codec != AV_CODEC_ID_NONE)
        for (const InputFile& input : inputs)
            for (unsigned i = 0; i < input.context->nb_streams; ++i)
                wantsVideo |= !input.options.noVideo &&
                              input.context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (wantsVideo)
        return false;
    if (options.noAudio || muxer->audio_codec == AV_CODEC_ID_NONE || !chooseSourceStream())
        return false; // an output without any stream

    const AVCodec* codec = nullptr;
    if (options.audioCodec) {
        codec = fn.avcodec_find_encoder_by_name(options.audioCodec->c_str());
        if (!codec && *options.audioCodec == "libopencore_amrnb") {
            // Speech at 8000 Hz in one channel is all the encoder takes.
            if (!isAmrNbEncoderAvailable() || options.sampleRate.value_or(AmrNbEncoder::kSampleRate) != AmrNbEncoder::kSampleRate ||
                options.channels.value_or(1) != 1)
                return false;
            amrOutput = true;
        }
    } else {
        const AVCodecID id =
            fn.av_guess_codec(muxer, nullptr, argument.path.c_str(), nullptr, AVMEDIA_TYPE_AUDIO);
        codec = fn.avcodec_find_encoder(id);
    }
    if (!amrOutput && (!codec || codec->type != AVMEDIA_TYPE_AUDIO))
        return false;
    encoderCodec = codec;
    const char* encoderName = amrOutput ? "libopencore_amrnb" : codec->name;

    outputStream = fn.avformat_new_stream(output.get(), nullptr);
    if (!outputStream)
        return false;

    // Tags travel as the command-line tool carries them by default: the
    // first input's container tags without its dates and product names,
    // the source stream's tags with our encoder's name in place of its own.
    fn.av_dict_copy(&output->metadata, inputs.front().context->metadata, AV_DICT_DONT_OVERWRITE);
    for (const char* key : {"creation_time", "company_name", "product_name", "product_version"})
        fn.av_dict_set(&output->metadata, key, nullptr, 0);
    fn.av_dict_copy(&outputStream->metadata, sourceStream->metadata, AV_DICT_DONT_OVERWRITE);
    fn.av_dict_set(&outputStream->metadata, "encoder", nullptr, 0);
    const std::string encoderTag = std::string(LIBAVCODEC_IDENT " ") + encoderName;
    fn.av_dict_set(&outputStream->metadata, "encoder", encoderTag.c_str(), AV_DICT_DONT_OVERWRITE);
    outputStream->disposition = sourceStream->disposition;
    if (!copyChapters())
        return false;

    if (muxer->flags & AVFMT_NOFILE)
        return true;
    struct stat target {};
    if (stat(argument.path.c_str(), &target) == 0) {
        if (!command.overwrite)
            return false;
        // Never write over an input, whatever name it was given by.
        for (const FileArgument& in : command.inputs) {
            struct stat source {};
            if (stat(in.path.c_str(), &source) == 0 && source.st_dev == target.st_dev &&
                source.st_ino == target.st_ino)
                return false;
        }
    }
    Dictionary ioOptions;
    fn.av_dict_set(ioOptions.address(), "protocol_whitelist", "file", 0);
    return fn.avio_open2(&output->pb, argument.path.c_str(), AVIO_FLAG_WRITE, nullptr, ioOptions.address()) >= 0;
}

// The chapters of the first input that has any, moved by its start time
// as its samples are, with their titles.
bool TranscoderRun::State::copyChapters()
{
    for (const InputFile& input : inputs) {
        const AVFormatContext& source = *input.context;
        if (!source.nb_chapters)
            continue;
        const std::int64_t startTime = source.start_time == AV_NOPTS_VALUE ? 0 : source.start_time;
        for (unsigned i = 0; i < source.nb_chapters; ++i) {
            const AVChapter& from = *source.chapters[i];
            const std::int64_t offset = fn.av_rescale_q(startTime, AVRational{1, AV_TIME_BASE}, from.time_base);
            if (from.end < offset)
                continue;
            MemoryPtr<AVChapter> to(static_cast<AVChapter*>(fn.av_mallocz(sizeof(AVChapter))));
            if (!to)
                return false;
            to->id = from.id;
            to->time_base = from.time_base;
            to->start = std::max<std::int64_t>(0, from.start - offset);
            to->end = from.end - offset;
            // The output context owns its chapters and their tags from here on.
            if (fn.av_dict_copy(&to->metadata, from.metadata, 0) < 0 ||
                fn.av_dynarray_add_nofree(&output->chapters, reinterpret_cast<int*>(&output->nb_chapters),
                                          to.get()) < 0) {
                fn.av_dict_free(&to->metadata);
                return false;
            }
            to.release();
        }
        break;
    }
    return true;
}

bool TranscoderRun::State::openDecoder()
{
    const AVCodec* codec = nullptr;
    if (source->options.audioCodec)
        codec = fn.avcodec_find_decoder_by_name(source->options.audioCodec->c_str());
    else
        codec = fn.avcodec_find_decoder(sourceStream->codecpar->codec_id);
    if (!codec)
        return false;
    decoder.reset(fn.avcodec_alloc_context3(codec));
    if (!decoder || fn.avcodec_parameters_to_context(decoder.get(), sourceStream->codecpar) < 0)
        return false;
    decoder->pkt_timebase = sourceStream->time_base;
    if (source->options.strict)
        decoder->strict_std_compliance = *source->options.strict;
    if (fn.avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    // The other streams are not read at all, which spares demuxing work.
    for (unsigned i = 0; i < source->context->nb_streams; ++i)
        if (source->context->streams[i] != sourceStream)
            source->context->streams[i]->discard = AVDISCARD_ALL;
    return true;
}

// abuffer -> [volume] -> aformat -> abuffersink; the conversions between
// them (aresample for rate, layout and sample format) are inserted by the
// filter library itself during configuration, as the command-line tool has it.
bool TranscoderRun::State::configureGraph(AVSampleFormat format, int rate, const AVChannelLayout& layout)
{
    FilterGraphPtr newGraph(fn.avfilter_graph_alloc());
    if (!newGraph || rate <= 0 || format == AV_SAMPLE_FMT_NONE)
        return false;
    // 24-bit PCM outputs get their dither computed for 24 bits.
    if (!amrOutput && fn.av_get_exact_bits_per_sample(encoderCodec->id) == 24 &&
        fn.av_opt_set(newGraph.get(), "aresample_swr_opts", "output_sample_bits=24", 0) < 0)
        return false;

    const char* formatName = fn.av_get_sample_fmt_name(format);
    std::string sourceArgs = "time_base=1/" + std::to_string(rate) + ":sample_rate=" + std::to_string(rate) +
                             ":sample_fmt=" + (formatName ? formatName : "");
    if (layout.order != AV_CHANNEL_ORDER_UNSPEC)
        sourceArgs += ":channel_layout=" + describeLayout(fn, layout);
    else
        sourceArgs += ":channels=" + std::to_string(layout.nb_channels);
    AVFilterContext* sourceFilter = nullptr;
    if (fn.avfilter_graph_create_filter(&sourceFilter, fn.avfilter_get_by_name("abuffer"), "in",
                                        sourceArgs.c_str(), nullptr, newGraph.get()) < 0)
        return false;
    AVFilterContext* sinkFilter = nullptr;
    if (fn.avfilter_graph_create_filter(&sinkFilter, fn.avfilter_get_by_name("abuffersink"), "out", nullptr,
                                        nullptr, newGraph.get()) < 0 ||
        fn.av_opt_set_int(sinkFilter, "all_channel_counts", 1, AV_OPT_SEARCH_CHILDREN) < 0)
        return false;
    AVFilterContext* last = sourceFilter;

    if (command.volume != 256) {
        char volumeArgs[64];
        std::snprintf(volumeArgs, sizeof volumeArgs, "%f", command.volume / 256.0);
        AVFilterContext* volume = nullptr;
        if (fn.avfilter_graph_create_filter(&volume, fn.avfilter_get_by_name("volume"), "volume", volumeArgs,
                                            nullptr, newGraph.get()) < 0 ||
            fn.avfilter_link(last, 0, volume, 0) < 0)
            return false;
        last = volume;
    }

    // What the encoder takes. Once the encoder is open, a new graph must
    // deliver exactly what it was opened with.
    const FileOptions& options = command.output->options;
    std::string formats, rates, layouts;
    auto append = [](std::string& list, const std::string& item) { list += (list.empty() ? "" : "|") + item; };
    if (encoderOpen) {
        formats = fn.av_get_sample_fmt_name(encoderFormat);
        rates = std::to_string(encoderRate);
        layouts = describeLayout(fn, *encoderLayout);
    } else if (amrOutput) {
        formats = fn.av_get_sample_fmt_name(AV_SAMPLE_FMT_S16);
        rates = std::to_string(AmrNbEncoder::kSampleRate);
        layouts = "mono";
    } else {
        for (const AVSampleFormat* f = encoderCodec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
            append(formats, fn.av_get_sample_fmt_name(*f));
        if (options.sampleRate && *options.sampleRate > 0)
            rates = std::to_string(*options.sampleRate);
        else
            for (const int* r = encoderCodec->supported_samplerates; r && *r; ++r)
                append(rates, std::to_string(*r));
        if (options.channels && *options.channels > 0) {
            ChannelLayout wanted;
            fn.av_channel_layout_default(wanted.get(), *options.channels);
            layouts = describeLayout(fn, *wanted);
        } else {
            for (const AVChannelLayout* l = encoderCodec->ch_layouts; l && l->nb_channels; ++l)
                append(layouts, describeLayout(fn, *l));
        }
    }
    if (!formats.empty() || !rates.empty() || !layouts.empty()) {
        std::string formatArgs;
        auto add = [&](const char* key, const std::string& value) {
            if (!value.empty())
                formatArgs += (formatArgs.empty() ? "" : ":") + std::string(key) + "=" + value;
        };
        add("sample_fmts", formats);
        add("sample_rates", rates);
        add("channel_layouts", layouts);
        AVFilterContext* aformat = nullptr;
        if (fn.avfilter_graph_create_filter(&aformat, fn.avfilter_get_by_name("aformat"), "format",
                                            formatArgs.c_str(), nullptr, newGraph.get()) < 0 ||
            fn.avfilter_link(last, 0, aformat, 0) < 0)
            return false;
        last = aformat;
    }
    if (fn.avfilter_link(last, 0, sinkFilter, 0) < 0 || fn.avfilter_graph_config(newGraph.get(), nullptr) < 0)
        return false;

    // Whether the graph only passes samples through unchanged.
    graphIsMeta = true;
    for (unsigned i = 0; i < newGraph->nb_filters; ++i) {
        const AVFilterContext* filter = newGraph->filters[i];
        if (!(filter->filter->flags & AVFILTER_FLAG_METADATA_ONLY) && filter->nb_inputs && filter->nb_outputs)
            graphIsMeta = false;
    }

    graph = std::move(newGraph);
    bufferSource = sourceFilter;
    bufferSink = sinkFilter;
    graphFormat = format;
    graphRate = rate;
    fn.av_channel_layout_uninit(graphLayout.get());
    if (fn.av_channel_layout_copy(graphLayout.get(), &layout) < 0)
        return false;
    nextInputPts = 0;
    return encoderOpen || openEncoder();
}

bool TranscoderRun::State::openEncoder()
{
    const FileOptions& options = command.output->options;
    if (amrOutput)
        return openAmrEncoder();
    encoder.reset(fn.avcodec_alloc_context3(encoderCodec));
    if (!encoder)
        return false;
    encoder->sample_fmt = static_cast<AVSampleFormat>(fn.av_buffersink_get_format(bufferSink));
    encoder->sample_rate = fn.av_buffersink_get_sample_rate(bufferSink);
    if (fn.av_buffersink_get_ch_layout(bufferSink, &encoder->ch_layout) < 0)
        return false;
    encoder->time_base = AVRational{1, encoder->sample_rate};
    if (graphIsMeta)
        encoder->bits_per_raw_sample =
            std::min(decoder->bits_per_raw_sample, fn.av_get_bytes_per_sample(encoder->sample_fmt) << 3);
    if (options.bitRate)
        encoder->bit_rate = *options.bitRate;
    if (options.strict)
        encoder->strict_std_compliance = *options.strict;
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (fn.avcodec_open2(encoder.get(), encoderCodec, nullptr) < 0)
        return false;
    if (fn.avcodec_parameters_from_context(outputStream->codecpar, encoder.get()) < 0)
        return false;
    outputStream->time_base = encoder->time_base;

    const int frameSize =
        encoderCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE ? 0 : std::max(encoder->frame_size, 0);
    return startOutput(encoder->sample_fmt, encoder->sample_rate, encoder->ch_layout, frameSize);
}

bool TranscoderRun::State::openAmrEncoder()
{
    amrEncoder = AmrNbEncoder::create(command.output->options.bitRate.value_or(128000));
    if (!amrEncoder)
        return false;
    AVCodecParameters* parameters = outputStream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = AV_CODEC_ID_AMR_NB;
    parameters->format = AV_SAMPLE_FMT_S16;
    parameters->sample_rate = AmrNbEncoder::kSampleRate;
    fn.av_channel_layout_default(&parameters->ch_layout, 1);
    parameters->frame_size = AmrNbEncoder::kFrameSamples;
    parameters->bit_rate = amrEncoder->bitRate();
    outputStream->time_base = AVRational{1, AmrNbEncoder::kSampleRate};
    return startOutput(AV_SAMPLE_FMT_S16, AmrNbEncoder::kSampleRate, parameters->ch_layout,
                       AmrNbEncoder::kFrameSamples);
}

// The encoder is open: frames of its size are cut from a FIFO (a frame size
// of 0 takes frames as they come), and the header goes out.
bool TranscoderRun::State::startOutput(AVSampleFormat format, int rate, const AVChannelLayout& layout, int frameSize)
{
    encoderOpen = true;
    encoderFormat = format;
    encoderRate = rate;
    if (fn.av_channel_layout_copy(encoderLayout.get(), &layout) < 0)
        return false;
    if (frameSize > 0) {
        encoderFrameSize = frameSize;
        fifo.reset(fn.av_audio_fifo_alloc(format, layout.nb_channels, frameSize));
        if (!fifo)
            return false;
    }
    if (fn.avformat_write_header(output.get(), nullptr) < 0)
        return false;
    headerWritten = true;
    return true;
}

bool TranscoderRun::State::cancelled() const
{
    return job.cancelFlag && job.cancelFlag->load(std::memory_order_relaxed) != 0;
}

bool TranscoderRun::State::transcode()
{
    AVFormatContext* demuxer = source->context.get();
    reportProgress(false);
    for (;;) {
        const int read = fn.av_read_frame(demuxer, packet.get());
        if (read == AVERROR(EAGAIN))
            continue;
        // A read error ends the input as its end would: what was read is kept.
        if (read < 0)
            break;
        const bool ours = packet->stream_index == sourceStream->index;
        const bool ok = !ours || decodePacket(packet.get());
        fn.av_packet_unref(packet.get());
        if (!ok)
            return false;
        reportProgress(false);
    }
    if (!decodePacket(nullptr) || !finish())
        return false;
    reportProgress(true);
    const std::int64_t calls = decodedOk + decodeFailures;
    return !(static_cast<double>(calls) * kMaxDecodeErrorRate < static_cast<double>(decodeFailures));
}

bool TranscoderRun::State::decodePacket(const AVPacket* input)
{
    if (cancelled()) {
        status = TranscodeCancelled;
        return false;
    }
    const int sent = fn.avcodec_send_packet(decoder.get(), input);
    if (sent < 0 && sent != AVERROR_EOF)
        ++decodeFailures; // damaged data: the packet is lost, the run goes on
    for (;;) {
        const int received = fn.avcodec_receive_frame(decoder.get(), decodedFrame.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            break;
        if (received < 0) {
            ++decodeFailures;
            break;
        }
        ++decodedOk;
        const bool ok = filterFrame(decodedFrame.get());
        fn.av_frame_unref(decodedFrame.get());
        if (!ok)
            return false;
    }
    if (!input && !graph) {
        // Not one frame came out: the output still gets its header and
        // trailer, from what the decoder says of the stream.
        ChannelLayout layout;
        if (fn.av_channel_layout_copy(layout.get(), &decoder->ch_layout) < 0)
            return false;
        if (layout.get()->order == AV_CHANNEL_ORDER_UNSPEC) {
            const int channels = layout.get()->nb_channels;
            fn.av_channel_layout_uninit(layout.get());
            fn.av_channel_layout_default(layout.get(), channels);
        }
        return configureGraph(decoder->sample_fmt, decoder->sample_rate, *layout);
    }
    return true;
}

bool TranscoderRun::State::filterFrame(AVFrame* frame)
{
    // A layout the decoder does not know is taken as the usual one for
    // that many channels.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int channels = frame->ch_layout.nb_channels;
        fn.av_channel_layout_uninit(&frame->ch_layout);
        fn.av_channel_layout_default(&frame->ch_layout, channels);
    }
    const auto format = static_cast<AVSampleFormat>(frame->format);
    if (!graph || format != graphFormat || frame->sample_rate != graphRate ||
        !sameLayout(fn, frame->ch_layout, *graphLayout)) {
        // The stream changed its parameters: what the old graph holds goes
        // out first, then a new graph takes the new kind of frames.
        if (graph && (fn.av_buffersrc_add_frame_flags(bufferSource, nullptr, 0) < 0 || !drainGraph()))
            return false;
        if (!configureGraph(format, frame->sample_rate, frame->ch_layout))
            return false;
    }
    frame->pts = nextInputPts;
    nextInputPts += frame->nb_samples;
    if (fn.av_buffersrc_add_frame_flags(bufferSource, frame, 0) < 0)
        return false;
    return drainGraph();
}

bool TranscoderRun::State::drainGraph()
{
    for (;;) {
        const int received = fn.av_buffersink_get_frame(bufferSink, filteredFrame.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        const bool ok = queueSamples(filteredFrame.get());
        fn.av_frame_unref(filteredFrame.get());
        if (!ok)
            return false;
    }
}

bool TranscoderRun::State::queueSamples(AVFrame* frame)
{
    if (!fifo)
        return encodeFrame(frame);
    if (fn.av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(frame->extended_data), frame->nb_samples) <
        frame->nb_samples)
        return false;
    while (fn.av_audio_fifo_size(fifo.get()) >= encoderFrameSize)
        if (!sendChunk(encoderFrameSize))
            return false;
    return true;
}

// One encoder frame from the FIFO, in a buffer of its own: the encoder may
// keep a reference to it.
bool TranscoderRun::State::sendChunk(int samples)
{
    FramePtr chunk(fn.av_frame_alloc());
    if (!chunk)
        return false;
    chunk->nb_samples = samples;
    chunk->format = encoderFormat;
    chunk->sample_rate = encoderRate;
    if (fn.av_channel_layout_copy(&chunk->ch_layout, encoderLayout.get()) < 0 ||
        fn.av_frame_get_buffer(chunk.get(), 0) < 0)
        return false;
    if (fn.av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(chunk->data), samples) < samples)
        return false;
    return encodeFrame(chunk.get());
}

bool TranscoderRun::State::encodeFrame(AVFrame* frame)
{
    if (frame) {
        frame->pts = nextOutputPts;
        nextOutputPts += frame->nb_samples;
    }
    if (amrOutput)
        return frame ? encodeAmrFrame(*frame) : true;
    const int sent = fn.avcodec_send_frame(encoder.get(), frame);
    if (sent < 0 && !(sent == AVERROR_EOF && !frame))
        return false;
    for (;;) {
        const int received = fn.avcodec_receive_packet(encoder.get(), encoded.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return false;
        encoded->stream_index = outputStream->index;
        fn.av_packet_rescale_ts(encoded.get(), encoder->time_base, outputStream->time_base);
        if (encoded->pts != AV_NOPTS_VALUE)
            positionUs = fn.av_rescale_q(encoded->pts + encoded->duration, outputStream->time_base,
                                         AVRational{1, AV_TIME_BASE});
        // The muxer takes the packet's data and leaves it blank.
        if (fn.av_interleaved_write_frame(output.get(), encoded.get()) < 0)
            return false;
    }
}

bool TranscoderRun::State::encodeAmrFrame(const AVFrame& frame)
{
    std::uint8_t speech[AmrNbEncoder::kMaxFrameBytes];
    const int size =
        amrEncoder->encode(reinterpret_cast<const std::int16_t*>(frame.data[0]), frame.nb_samples, speech);
    if (size < 0 || fn.av_new_packet(encoded.get(), size) < 0)
        return false;
    std::memcpy(encoded->data, speech, static_cast<std::size_t>(size));
    encoded->pts = encoded->dts = frame.pts;
    encoded->duration = AmrNbEncoder::kFrameSamples;
    encoded->stream_index = outputStream->index;
    fn.av_packet_rescale_ts(encoded.get(), AVRational{1, AmrNbEncoder::kSampleRate}, outputStream->time_base);
    positionUs = fn.av_rescale_q(encoded->pts + encoded->duration, outputStream->time_base,
                                 AVRational{1, AV_TIME_BASE});
    return fn.av_interleaved_write_frame(output.get(), encoded.get()) >= 0;
}

bool TranscoderRun::State::finish()
{
    if (!graph)
        return false;
    if (fn.av_buffersrc_add_frame_flags(bufferSource, nullptr, 0) < 0 || !drainGraph())
        return false;
    if (fifo) {
        const int rest = fn.av_audio_fifo_size(fifo.get());
        if (rest > 0 && !sendChunk(rest))
            return false;
    }
    if (!encodeFrame(nullptr))
        return false;
    if (!headerWritten || fn.av_write_trailer(output.get()) < 0)
        return false;
    if (output->pb) {
        if (output->pb->error < 0)
            return false;
        // Closing flushes what is still buffered; a full disk shows here.
        if (!(output->oformat->flags & AVFMT_NOFILE) && fn.avio_closep(&output->pb) < 0)
            return false;
    }
    return true;
}

void TranscoderRun::State::reportProgress(bool final)
{
    if (!job.progress)
        return;
    const Clock::time_point now = Clock::now();
    if (!final && lastReport && now - *lastReport < kReportInterval)
        return;
    lastReport = now;
    const std::int64_t seconds = positionUs / 1000000;
    double position = 0;
    switch (pass) {
    case 0: position = static_cast<double>(seconds); break;
    case 1: position = job.firstPassShare * static_cast<double>(seconds); break;
    case 2:
        position = totalSeconds * static_cast<double>(job.firstPassShare) +
                   (1.0 - job.firstPassShare) * static_cast<double>(seconds);
        break;
    default: return;
    }
    job.progress(static_cast<int>(position), totalSeconds, job.jobIndex, job.receiver);
}

} // namespace pelorin::ffmpeg

namespace pelorin::ffmpeg {

// Temporary bridge while the stages are written.
TranscodeExpected<> TranscoderRun::execute(const std::vector<std::string>& arguments)
{
    const TranscodeResult result = run(arguments);
    if (result == TranscodeOk)
        return {};
    return std::unexpected(TranscodeError{result == TranscodeCancelled ? TranscodeStage::Cancelled
                                          : result == TranscodeInputError ? TranscodeStage::OpenInput
                                                                           : TranscodeStage::Encode,
                                          0, "converting"});
}

std::string TranscodeError::describe() const
{
    return detail;
}

TranscodeResult resultCodeFor(const TranscodeError& error)
{
    switch (error.stage) {
    case TranscodeStage::Cancelled: return TranscodeCancelled;
    case TranscodeStage::OpenInput: return TranscodeInputError;
    default: return TranscodeFailed;
    }
}

} // namespace pelorin::ffmpeg
