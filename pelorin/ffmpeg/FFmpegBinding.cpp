// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/FFmpegBinding.h"

#include "pelorin/ffmpeg/DllLocater.h"
#include "platform/Text.h"

#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace pelorin::ffmpeg {

namespace {

#define PELORIN_STRINGIFY_VALUE(x) #x
#define PELORIN_STRINGIFY(x) PELORIN_STRINGIFY_VALUE(x)

using s::system::win::DllLocater;

// One name of a binder's list and how to store its entry point in the table.
struct SlotSpec {
    const char* name;
    void (*store)(FFmpegFunctionTable& table, void* entry);
};

#define PELORIN_FFMPEG_SLOT_SPEC(fn)                                                                         \
    SlotSpec{#fn, [](FFmpegFunctionTable& table, void* entry) {                                              \
                 table.fn = reinterpret_cast<decltype(table.fn)>(entry);                                     \
             }},

constexpr SlotSpec kAvcodecSlots[] = {PELORIN_FFMPEG_AVCODEC_FUNCTIONS(PELORIN_FFMPEG_SLOT_SPEC)};
constexpr SlotSpec kSampleFormatSlots[] = {PELORIN_FFMPEG_SAMPLE_FORMAT_FUNCTIONS(PELORIN_FFMPEG_SLOT_SPEC)};
constexpr SlotSpec kAvdeviceSlots[] = {PELORIN_FFMPEG_AVDEVICE_FUNCTIONS(PELORIN_FFMPEG_SLOT_SPEC)};
constexpr SlotSpec kAvfilterSlots[] = {PELORIN_FFMPEG_AVFILTER_FUNCTIONS(PELORIN_FFMPEG_SLOT_SPEC)};
constexpr SlotSpec kAvformatSlots[] = {PELORIN_FFMPEG_AVFORMAT_FUNCTIONS(PELORIN_FFMPEG_SLOT_SPEC)};
constexpr SlotSpec kAvutilSlots[] = {PELORIN_FFMPEG_AVUTIL_FUNCTIONS(PELORIN_FFMPEG_SLOT_SPEC)};
constexpr SlotSpec kSwscaleSlots[] = {PELORIN_FFMPEG_SWSCALE_FUNCTIONS(PELORIN_FFMPEG_SLOT_SPEC)};
constexpr SlotSpec kSwresampleSlots[] = {PELORIN_FFMPEG_SWRESAMPLE_FUNCTIONS(PELORIN_FFMPEG_SLOT_SPEC)};

#undef PELORIN_FFMPEG_SLOT_SPEC

void inform(platform::IMessageBox& messages, const std::string& text) {
    platform::MessageRequest request;
    request.text = platform::toUtf16(text);
    request.icon = platform::MessageIcon::Information;
    request.buttons = platform::MessageButtons::Ok;
    messages.show(request);
}

void informNotFound(platform::IMessageBox& messages, const std::string& fileName, const char* name) {
    inform(messages, fileName + ": " + name + " not found!");
}

void informFailedToLoad(platform::IMessageBox& messages, const std::string& fileName, unsigned errorCode) {
    inform(messages, "Failed to Load " + fileName + "!!\n" + "Error Code - " + std::to_string(errorCode));
}

// Looks up every name (all of them, even after a miss, so the slots of the
// names found are filled), then checks them in the same order. Returns the
// first missing name, or null when all were found.
const char* fillSlots(DllLocater& library, std::span<const SlotSpec> slots, FFmpegFunctionTable& table) {
    std::vector<void*> entries;
    entries.reserve(slots.size());
    for (const SlotSpec& slot : slots) {
        void* entry = library.lookup(slot.name);
        slot.store(table, entry);
        entries.push_back(entry);
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (!entries[i])
            return slots[i].name;
    }
    return nullptr;
}

// The binder of one library; its result is computed on first use and kept.
class LibraryBinder {
public:
    LibraryBinder(std::string fileName, std::span<const SlotSpec> slots)
        : m_fileName(std::move(fileName)), m_slots(slots) {}

    bool bind(FFmpegFunctionTable& table, platform::IMessageBox& messages) {
        if (m_result)
            return *m_result;
        m_library.emplace(m_fileName);
        bool ok = m_library->loaded();
        if (ok) {
            if (const char* missing = fillSlots(*m_library, m_slots, table)) {
                informNotFound(messages, m_fileName, missing);
                ok = false;
            }
        }
        if (!ok)
            informFailedToLoad(messages, m_fileName, m_library->lastError());
        m_result = ok;
        return ok;
    }

private:
    std::string m_fileName;
    std::span<const SlotSpec> m_slots;
    std::optional<DllLocater> m_library;
    std::optional<bool> m_result;
};

// The sample-format names come from the old libavcore when a system has it,
// else from libavutil. A name missing in the library chosen is not looked
// for in the other one, and every failure of this binder is reported under
// libavcore's name, as it always was.
class SampleFormatBinder {
public:
    SampleFormatBinder(std::string avcoreFile, std::string avutilFile)
        : m_avcoreFile(std::move(avcoreFile)), m_avutilFile(std::move(avutilFile)) {}

    bool bind(FFmpegFunctionTable& table, platform::IMessageBox& messages) {
        if (m_result)
            return *m_result;
        m_avcore.emplace(m_avcoreFile);
        m_avutil.emplace(m_avutilFile);

        DllLocater* chosen = nullptr;
        const std::string* chosenFile = nullptr;
        if (m_avcore->loaded()) {
            chosen = &*m_avcore;
            chosenFile = &m_avcoreFile;
        } else if (m_avutil->loaded()) {
            chosen = &*m_avutil;
            chosenFile = &m_avutilFile;
        }

        bool ok = chosen != nullptr;
        unsigned errorCode = m_avutil->lastError();
        if (chosen) {
            if (const char* missing = fillSlots(*chosen, kSampleFormatSlots, table)) {
                informNotFound(messages, *chosenFile, missing);
                errorCode = chosen->lastError();
                ok = false;
            }
        }
        if (!ok)
            informFailedToLoad(messages, m_avcoreFile, errorCode);
        m_result = ok;
        return ok;
    }

private:
    std::string m_avcoreFile;
    std::string m_avutilFile;
    std::optional<DllLocater> m_avcore;
    std::optional<DllLocater> m_avutil;
    std::optional<bool> m_result;
};

} // namespace

LibraryFiles LibraryFiles::installed() {
    LibraryFiles files;
    files.avcodec = "libavcodec.so." PELORIN_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
    files.avcore = "libavcore.so.0";
    files.avdevice = "libavdevice.so." PELORIN_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);
    files.avfilter = "libavfilter.so." PELORIN_STRINGIFY(LIBAVFILTER_VERSION_MAJOR);
    files.avformat = "libavformat.so." PELORIN_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
    files.avutil = "libavutil.so." PELORIN_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
    files.swscale = "libswscale.so." PELORIN_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);
    files.swresample = "libswresample.so." PELORIN_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);
    return files;
}

struct FFmpegBinding::Binders {
    explicit Binders(const LibraryFiles& files)
        : avcodec(files.avcodec, kAvcodecSlots), sampleFormat(files.avcore, files.avutil),
          avdevice(files.avdevice, kAvdeviceSlots), avfilter(files.avfilter, kAvfilterSlots),
          avformat(files.avformat, kAvformatSlots), avutil(files.avutil, kAvutilSlots),
          swscale(files.swscale, kSwscaleSlots), swresample(files.swresample, kSwresampleSlots) {}

    LibraryBinder avcodec;
    SampleFormatBinder sampleFormat;
    LibraryBinder avdevice;
    LibraryBinder avfilter;
    LibraryBinder avformat;
    LibraryBinder avutil;
    LibraryBinder swscale;
    // The old release line resampled audio inside libavcodec; libavcodec 59
    // no longer does, and its resampler lives in libswresample. It is bound
    // after the seven historical libraries so that their messages keep their
    // order and a missing resampler is reported last.
    LibraryBinder swresample;
};

FFmpegBinding::FFmpegBinding(LibraryFiles files) : m_binders(std::make_unique<Binders>(files)) {}

FFmpegBinding::~FFmpegBinding() = default;

bool FFmpegBinding::bind(platform::IMessageBox& messages) {
    if (m_tried)
        return bound();

    // Every binder runs, even after a failure, so that each failing library
    // is reported; `&` instead of `&&` keeps the calls unconditional.
    Binders& b = *m_binders;
    bool ok = b.avcodec.bind(m_table, messages);
    ok &= b.sampleFormat.bind(m_table, messages);
    ok &= b.avdevice.bind(m_table, messages);
    ok &= b.avfilter.bind(m_table, messages);
    ok &= b.avformat.bind(m_table, messages);
    ok &= b.avutil.bind(m_table, messages);
    ok &= b.swscale.bind(m_table, messages);
    ok &= b.swresample.bind(m_table, messages);

    if (ok) {
        m_table.av_log_set_flags(AV_LOG_SKIP_REPEATED);
        // FFmpeg 5 registers its codecs, formats and filters by itself; the
        // register-all calls of libavcodec, libavformat and libavfilter are
        // gone. Devices are still registered explicitly.
        m_table.avdevice_register_all();
    }
    m_bound.store(ok, std::memory_order_release);
    m_tried = true;
    return ok;
}

void FFmpegBinding::release() {
    // Nothing to uninitialise: libavfilter 8 keeps no registry to tear down.
    if (m_tried)
        m_bound.store(false, std::memory_order_release);
}

namespace {

std::mutex g_processBindingMutex;

FFmpegBinding& processBinding() {
    // Never destroyed: FFmpeg objects may still be released by other
    // exit-time destructors, and they need the table.
    static FFmpegBinding* binding = new FFmpegBinding();
    return *binding;
}

} // namespace

bool bindFFmpeg(platform::IMessageBox& messages) {
    std::scoped_lock lock(g_processBindingMutex);
    return processBinding().bind(messages);
}

void releaseFFmpeg() {
    std::scoped_lock lock(g_processBindingMutex);
    processBinding().release();
}

bool isFFmpegBound() {
    return processBinding().bound();
}

const FFmpegFunctionTable& ffmpegFunctions() {
    return processBinding().functions();
}

} // namespace pelorin::ffmpeg
