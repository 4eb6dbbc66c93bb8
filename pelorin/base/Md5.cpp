// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/Md5.h"

#include "pelorin/base/EasyPooler.h"
#include "pelorin/base/StrBuffer.h"

#include <algorithm>
#include <cstring>

namespace s::digest {

namespace {

// These are the per-step constants added in step i of transform(). kShift below holds the matching
// rotation count for each of the 64 steps.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr unsigned kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// Here n always comes from kShift, between 4 and 23, so neither shift reaches 32.
constexpr std::uint32_t rotateLeft(std::uint32_t x, unsigned n) {
    return (x << n) | (x >> (32 - n));
}

// Assembles a word from four bytes, lowest byte first, whatever the host byte order.
std::uint32_t loadLittle(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

} // namespace

Md5* Md5::take() {
    return thread::ClassPool<Md5>::take();
}

void Md5::release() {
    thread::ClassPool<Md5>::give(this);
}

// The four chaining words start from fixed values and the byte count from 0. The pool calls this
// on return and finish() calls it at the end, so a taken or finished digester always starts a
// fresh message.
void Md5::reset() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_bytes = 0;
}

// Processes one 64-byte block. The block is read as 16 little-endian words, then run through 64
// steps in four groups of 16. Each group has its own mixing function f and word order g, and the
// results are added to the state.
void Md5::transform(const std::uint8_t* block) {
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = loadLittle(block + i * 4);
    std::uint32_t a = m_state[0];
    std::uint32_t b = m_state[1];
    std::uint32_t c = m_state[2];
    std::uint32_t d = m_state[3];
    for (unsigned i = 0; i < 64; ++i) {
        std::uint32_t f;
        unsigned g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // Each step rotates the sum and shifts the working words one place: a takes d, d takes c,
        // c takes b, and b gains the rotated value.
        const std::uint32_t rotated = rotateLeft(a + f + kSine[i] + words[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void Md5::update(const void* data, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // used counts the bytes already waiting in m_pending from earlier calls. Example: after 60
    // bytes, an update of 10 copies 4 to complete the block and transforms it. It then keeps the
    // last 6 in m_pending, with m_bytes at 70.
    std::size_t used = m_bytes % 64;
    m_bytes += n;
    if (used) {
        const std::size_t fill = std::min(n, 64 - used);
        std::memcpy(m_pending + used, bytes, fill);
        bytes += fill;
        n -= fill;
        used += fill;
        // The pending block is still incomplete, so there is nothing to transform yet.
        if (used < 64)
            return;
        transform(m_pending);
    }
    // Whole blocks are transformed straight from the caller's buffer, without copying.
    for (; n >= 64; n -= 64, bytes += 64)
        transform(bytes);
    if (n)
        std::memcpy(m_pending, bytes, n);
}

void Md5::update(io::IInputStream& stream) {
    std::uint8_t chunk[4096];
    std::size_t count = 0;
    // Stops at the first false answer from read(), which marks the end of the stream's data.
    while (stream.read(chunk, sizeof chunk, count))
        update(chunk, count);
}

void Md5::finish(std::uint8_t* out) {
    // The length is taken before padding, because update() below also counts the padding bytes
    // into m_bytes.
    const std::uint64_t bits = m_bytes * 8;
    std::uint8_t padding[72] = {0x80};
    const std::size_t used = m_bytes % 64;
    // The padding brings the length to 56 mod 64, leaving room for the 8 length bytes. Example: 3
    // bytes used need 53 padding bytes (3+53+8=64), while 60 used need 60 (60+60+8=128, two
    // blocks). The 0x80 byte comes first and zeros follow. padLength is at most 64, which fits the
    // 72-byte buffer.
    const std::size_t padLength = used < 56 ? 56 - used : 120 - used;
    update(padding, padLength);
    std::uint8_t length[8];
    // The bit count is appended lowest byte first.
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    update(length, sizeof length);
    // Each of the four state words is written lowest byte first, giving the 16 digest bytes.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            out[i * 4 + j] = static_cast<std::uint8_t>(m_state[i] >> (8 * j));
    }
    reset();
}

Md5::Digest Md5::finish() {
    Digest digest;
    finish(digest.data());
    return digest;
}

void Md5::finishHex(str::strbuffer::StrBuffer& out) {
    const Digest digest = finish();
    out.appendHex(digest.data(), digest.size());
}

Md5::Digest Md5::of(const void* data, std::size_t n) {
    // A local digester on the stack, so the pool is not involved.
    Md5 md5;
    md5.update(data, n);
    return md5.finish();
}

} // namespace s::digest
