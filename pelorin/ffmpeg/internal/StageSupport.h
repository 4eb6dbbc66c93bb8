// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/ffmpeg/FFmpegBinding.h"
#include "pelorin/ffmpeg/TranscodeError.h"
#include "platform/ShortPath.h"
#include "platform/Text.h"

#include <string>
#include <utility>

// Small pieces every stage of a run uses.
namespace pelorin::ffmpeg::internal {

inline std::unexpected<TranscodeError> fail(TranscodeStage stage, std::string detail, int code = 0) {
    return std::unexpected(TranscodeError{stage, code, std::move(detail)});
}

// A file or codec name as the reasons quote it.
inline std::string quoted(const std::string& name) {
    return "'" + name + "'";
}

// A file as the reasons quote it: the user's own path, not the alias a
// command line may name it by, and readable text (bytes of a name that are
// no UTF-8 show as U+FFFD).
inline std::string quotedPath(const std::string& path) {
    return quoted(platform::toDisplayUtf8(std::string_view(platform::longPathFor(path))));
}

// An owned AVChannelLayout (some layouts hold allocated channel maps).
class ChannelLayout {
public:
    ChannelLayout() = default;
    ~ChannelLayout() { ffmpegFunctions().av_channel_layout_uninit(&m_layout); }
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    ChannelLayout(ChannelLayout&& other) noexcept
        : m_layout(std::exchange(other.m_layout, AVChannelLayout{})) {}
    ChannelLayout& operator=(ChannelLayout&& other) noexcept {
        std::swap(m_layout, other.m_layout);
        return *this;
    }

    AVChannelLayout* get() { return &m_layout; }
    const AVChannelLayout& operator*() const { return m_layout; }
    const AVChannelLayout* operator->() const { return &m_layout; }

    // Replaces the layout with a copy of other; false when out of memory.
    bool assign(const AVChannelLayout& other) {
        ffmpegFunctions().av_channel_layout_uninit(&m_layout);
        return ffmpegFunctions().av_channel_layout_copy(&m_layout, &other) >= 0;
    }

private:
    AVChannelLayout m_layout{};
};

inline bool sameLayout(const AVChannelLayout& a, const AVChannelLayout& b) {
    return ffmpegFunctions().av_channel_layout_compare(&a, &b) == 0;
}

// "stereo", "5.1(side)", ...; empty when FFmpeg cannot name it.
inline std::string describeLayout(const AVChannelLayout& layout) {
    char text[128] = {};
    if (ffmpegFunctions().av_channel_layout_describe(&layout, text, sizeof text) < 0)
        return {};
    return text;
}

// A layout the decoder does not know is taken as the usual one for that
// many channels.
inline void settleLayout(AVChannelLayout& layout) {
    if (layout.order != AV_CHANNEL_ORDER_UNSPEC)
        return;
    const int channels = layout.nb_channels;
    ffmpegFunctions().av_channel_layout_uninit(&layout);
    ffmpegFunctions().av_channel_layout_default(&layout, channels);
}

} // namespace pelorin::ffmpeg::internal

// Returns the error of a TranscodeExpected<> from the calling function,
// which must return a TranscodeExpected of any type.
#define PELORIN_TRY(expression)                                                                              \
    do {                                                                                                     \
        if (auto pelorinTryResult = (expression); !pelorinTryResult)                                         \
            return std::unexpected(std::move(pelorinTryResult.error()));                                     \
    } while (false)
