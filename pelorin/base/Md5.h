// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace s::str::strbuffer {
class StrBuffer;
} // namespace s::str::strbuffer

namespace s::digest {

// A message digest fed in pieces.
class IDigester : public base::IObject, public base::IPoolable {
public:
    virtual std::size_t digestSize() const = 0;
    virtual void update(const void* data, std::size_t n) = 0;
    // Writes the digest of everything fed since the last reset to out
    // (digestSize() bytes) and starts over.
    virtual void finish(std::uint8_t* out) = 0;
};

// The MD5 digest of RFC 1321.
class Md5 final : public IDigester {
public:
    static constexpr std::size_t kDigestSize = 16;
    using Digest = std::array<std::uint8_t, kDigestSize>;

    Md5() { reset(); }
    [[nodiscard]] static Md5* take();

    std::size_t digestSize() const override { return kDigestSize; }
    void update(const void* data, std::size_t n) override;
    // Feeds everything the stream still delivers.
    void update(io::IInputStream& stream);
    void finish(std::uint8_t* out) override;
    Digest finish();
    // Appends the digest as 32 lower-case hex digits and starts over.
    void finishHex(str::strbuffer::StrBuffer& out);

    // The digest of one block of bytes.
    static Digest of(const void* data, std::size_t n);

    const char16_t* className() const override { return u"s_digest_Md5"; }
    Md5* newInstance() const override { return take(); }
    void release() override;
    void reset() override;

private:
    void transform(const std::uint8_t* block);

    std::uint32_t m_state[4];
    std::uint64_t m_bytes;
    std::uint8_t m_pending[64];
};

} // namespace s::digest
