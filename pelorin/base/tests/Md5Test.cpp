// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/Md5.h"

#include "pelorin/base/Array.h"
#include "pelorin/base/CollectionInputStream.h"
#include "pelorin/base/StrBuffer.h"
#include "pelorin/base/tests/CaseName.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

using s::test::PrintTo;

using s::digest::Md5;
using s::str::StrBuffer;

// A message with its expected lowercase hex MD5 digest.
struct Vector {
    const char* name;
    std::string message;
    std::u16string digest;
};

class Md5Rfc1321 : public testing::TestWithParam<Vector> {};

// Formats the 16 digest bytes as hex text through StrBuffer::appendHex.
std::u16string hexOf(const Md5::Digest& digest) {
    return std::u16string(StrBuffer().appendHex(digest.data(), digest.size()).view());
}

TEST_P(Md5Rfc1321, MatchesTheTestSuite) {
    const Vector& v = GetParam();
    EXPECT_EQ(hexOf(Md5::of(v.message.data(), v.message.size())), v.digest);

    // The same bytes fed in uneven pieces across block boundaries.
    Md5* md5 = Md5::take();
    // Piece sizes grow 1, 3, 7, 15, 31, 63 and so on, so pieces straddle the 64-byte block edges,
    // and min clips the last one. The 80-digit message splits as 1, 3, 7, 15, 31 and 23 bytes. The
    // empty message makes no update call at all.
    for (std::size_t at = 0, step = 1; at < v.message.size(); at += step, step = step * 2 + 1)
        md5->update(v.message.data() + at, std::min(step, v.message.size() - at));
    StrBuffer hex;
    // Finishes the digest into hex. The next call then has to start from a fresh state.
    md5->finishHex(hex);
    EXPECT_EQ(hex, v.digest);

    // finish() starts over: the next digest is independent of the last.
    md5->update(v.message.data(), v.message.size());
    EXPECT_EQ(hexOf(md5->finish()), v.digest);
    md5->release();
}

INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5Rfc1321,
    testing::Values(Vector{"Empty", "", u"d41d8cd98f00b204e9800998ecf8427e"},
                    Vector{"A", "a", u"0cc175b9c0f1b6a831c399e269772661"},
                    Vector{"Abc", "abc", u"900150983cd24fb0d6963f7d28e17f72"},
                    Vector{"MessageDigest", "message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
                    Vector{"Alphabet", "abcdefghijklmnopqrstuvwxyz", u"c3fcd3d76192e4007dfb496cca67e13b"},
                    Vector{"AlphaNumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                           u"d174ab98d277d9f5a5611c2c9f419d9f"},
                    Vector{"EightyDigits",
                           "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                           u"57edf4a22be3c955ac49da2e2107b67a"}),
    [](const auto& info) { return std::string(info.param.name); });

// The 10,000 generated bytes reach update only through the stream. The resulting digest must equal
// the one-shot digest of the same bytes.
TEST(Md5, DigestsWhatAStreamDelivers) {
    s::col::ArrayU08 bytes;
    std::string message;
    for (int i = 0; i < 10000; ++i)
        message += static_cast<char>(i * 31 + 7);
    bytes.add(message.data(), message.size(), 0);

    s::col::CollectionInputStream* stream = bytes.inputStream();
    Md5 md5;
    md5.update(*stream);
    stream->release();
    EXPECT_EQ(md5.finish(), Md5::of(message.data(), message.size()));
}

} // namespace
