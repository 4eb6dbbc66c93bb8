// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// FFmpeg codec ids that the conversion rules look at, as the 5.1 release line
// (libavcodec 59) numbers them. They are written out here so that this
// library needs no FFmpeg header; the values were read from
// libavcodec/codec_id.h of that release, and a unit test compares them with
// the installed header so that a new FFmpeg cannot shift them silently.
namespace mp3conv::codec {

inline constexpr std::int32_t kNone = 0;

inline constexpr std::int32_t kPcmS16le = 0x10000; // 65536
inline constexpr std::int32_t kPcmS16be = 0x10001;
inline constexpr std::int32_t kPcmU16le = 0x10002;
inline constexpr std::int32_t kPcmU16be = 0x10003;
inline constexpr std::int32_t kPcmS8 = 0x10004;
inline constexpr std::int32_t kPcmU8 = 0x10005;
inline constexpr std::int32_t kPcmMulaw = 0x10006;
inline constexpr std::int32_t kPcmAlaw = 0x10007;
inline constexpr std::int32_t kPcmS32le = 0x10008;
inline constexpr std::int32_t kPcmS32be = 0x10009;
inline constexpr std::int32_t kPcmU32le = 0x1000A;
inline constexpr std::int32_t kPcmU32be = 0x1000B;
inline constexpr std::int32_t kPcmS24le = 0x1000C; // 65548
inline constexpr std::int32_t kPcmS24be = 0x1000D;
inline constexpr std::int32_t kPcmU24le = 0x1000E;
inline constexpr std::int32_t kPcmU24be = 0x1000F;
inline constexpr std::int32_t kPcmS24daud = 0x10010; // D-Cinema 24-bit
inline constexpr std::int32_t kPcmZork = 0x10011;
inline constexpr std::int32_t kPcmS16lePlanar = 0x10012;
inline constexpr std::int32_t kPcmDvd = 0x10013;
inline constexpr std::int32_t kPcmF32be = 0x10014;
inline constexpr std::int32_t kPcmF32le = 0x10015;
inline constexpr std::int32_t kPcmF64be = 0x10016;
inline constexpr std::int32_t kPcmF64le = 0x10017;
inline constexpr std::int32_t kPcmBluray = 0x10018;
inline constexpr std::int32_t kPcmLxf = 0x10019; // 65561
inline constexpr std::int32_t kS302m = 0x1001A;

inline constexpr std::int32_t kMp2 = 0x15000; // 86016
inline constexpr std::int32_t kMp3 = 0x15001;
inline constexpr std::int32_t kAac = 0x15002;
inline constexpr std::int32_t kAc3 = 0x15003;
inline constexpr std::int32_t kVorbis = 0x15005;
inline constexpr std::int32_t kWmav2 = 0x15008;
inline constexpr std::int32_t kFlac = 0x1500C; // 86028
inline constexpr std::int32_t kAlac = 0x15010; // 86032

} // namespace mp3conv::codec
