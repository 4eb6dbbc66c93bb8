// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/AmrNbEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace pelorin::ffmpeg {

namespace {

// The bit rates of the eight speech modes, in mode order.
constexpr int kModeRates[] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};

// Holds the three entry points looked up by name; loaded() needs all three, so a library lacking
// any one of them counts as unavailable.
struct AmrNbLibrary {
    using InitFn = void* (*)(int dtx);
    using ExitFn = void (*)(void* state);
    using EncodeFn = int (*)(void* state, int mode, const short* speech, unsigned char* out, int forceSpeech);

    InitFn init = nullptr;
    ExitFn exit = nullptr;
    EncodeFn encode = nullptr;

    bool loaded() const { return init && exit && encode; }
};

// Loaded once for the process and never unloaded: encoder states may live
// in several threads at once.
const AmrNbLibrary& library() {
    // The lambda runs once for the process; when dlopen fails every pointer stays null, and the
    // handle is never closed.
    static const AmrNbLibrary loaded = [] {
        AmrNbLibrary result;
        void* handle = dlopen("libopencore-amrnb.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return result;
        result.init = reinterpret_cast<AmrNbLibrary::InitFn>(dlsym(handle, "Encoder_Interface_init"));
        result.exit = reinterpret_cast<AmrNbLibrary::ExitFn>(dlsym(handle, "Encoder_Interface_exit"));
        result.encode = reinterpret_cast<AmrNbLibrary::EncodeFn>(dlsym(handle, "Encoder_Interface_Encode"));
        return result;
    }();
    return loaded;
}

int nearestMode(std::int64_t bitRate) {
    int best = 0;
    // Strict '<' keeps the lower mode on a tie: 7050 is 350 from both 6700 and 7400, so mode 3
    // wins; 7000 also gives mode 3, and anything below 4750 gives mode 0.
    for (int mode = 1; mode < static_cast<int>(std::size(kModeRates)); ++mode)
        if (std::llabs(kModeRates[mode] - bitRate) < std::llabs(kModeRates[best] - bitRate))
            best = mode;
    return best;
}

} // namespace

bool isAmrNbEncoderAvailable() {
    return library().loaded();
}

std::unique_ptr<AmrNbEncoder> AmrNbEncoder::create(std::int64_t bitRate) {
    const AmrNbLibrary& amr = library();
    if (!amr.loaded())
        return nullptr;
    // The state is owned by the new encoder and handed back to the library in the destructor.
    void* state = amr.init(0);
    if (!state)
        return nullptr;
    return std::unique_ptr<AmrNbEncoder>(new AmrNbEncoder(state, nearestMode(bitRate)));
}

AmrNbEncoder::~AmrNbEncoder() {
    // Only objects built by create() exist, and create() succeeds only when loaded() held, so exit
    // is non-null here.
    library().exit(m_state);
}

int AmrNbEncoder::bitRate() const {
    return kModeRates[m_mode];
}

int AmrNbEncoder::encode(const std::int16_t* samples, int count, std::uint8_t* out) {
    if (count < 0 || count > kFrameSamples)
        return -1;
    // The zeroed buffer pads a short frame with silence; a count of 0 encodes a silent frame.
    short speech[kFrameSamples] = {};
    std::memcpy(speech, samples, sizeof(short) * static_cast<std::size_t>(count));
    // The library writes at most 32 bytes (one mode byte and 244 bits).
    const int size = library().encode(m_state, m_mode, speech, out, 0);
    // Any size outside 1 to kMaxFrameBytes is reported as -1.
    return size > 0 && size <= kMaxFrameBytes ? size : -1;
}

} // namespace pelorin::ffmpeg
