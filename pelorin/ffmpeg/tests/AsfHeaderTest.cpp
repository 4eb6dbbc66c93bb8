// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/AsfHeader.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace pelorin::ffmpeg::internal::asf {
namespace {

// Appends value as width bytes, lowest first, and drops any bits above 8 * width; number(out,
// 0x1234, 2) appends 0x34 then 0x12.
void number(std::string& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Encodes ASCII as two bytes per character, low byte first, ending with a zero unit, so text("T")
// is the four bytes 'T', 0, 0, 0.
std::string text(const std::string& ascii) {
    std::string out;
    for (char c : ascii + '\0')
        number(out, static_cast<unsigned char>(c), 2);
    return out;
}

// Frames body as an object: the 16 identifier bytes, then an 8-byte size that counts those 24
// framing bytes too, so a 4-byte body gives a size of 28.
std::string object(const char* guid, const std::string& body) {
    // The length is given because the identifiers hold zero bytes, where a constructor reading up
    // to the first zero would stop early.
    std::string out(guid, 16);
    number(out, 24 + body.size(), 8);
    return out + body;
}

// Only the first 16 bytes of each array are copied by object, never the literal's terminating
// zero.
const char kFileProperties[] = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65";
const char kContentDescription[] = "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
const char kExtendedContent[] = "\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50";
const char kHeaderExtension[] = "\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65";
const char kHeaderObject[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";

// The rewriter is expected to move this value by exactly as many bytes as the header grows or
// shrinks.
constexpr std::uint64_t kFileSize = 5000;

// A header as FFmpeg's muxer writes it: the file properties, an empty
// header extension, the title and author in the content description and
// again among the extended attributes, with the album.
std::string muxedHeader() {
    // The size lands 16 bytes into the body, 40 bytes from the object's start, where fileSizeOf
    // reads it.
    std::string properties(16, 'F');
    number(properties, kFileSize, 8);
    properties += std::string(56, '\0');
    // A zero 4-byte length after 18 filler bytes leaves the extension with no children.
    std::string extension(18, 'R');
    number(extension, 0, 4);
    std::string description;
    // Five 2-byte lengths, 4 bytes each for the title and author and 0 for the other three, then
    // the two strings.
    for (const std::string& value : {text("T"), text("A"), std::string(), std::string(), std::string()})
        number(description, value.size(), 2);
    description += text("T") + text("A");
    std::string extended;
    // A count of 3, then for each attribute its key length and key, a 2-byte zero, and the value's
    // length and value.
    number(extended, 3, 2);
    for (const char* key : {"title", "Author", "WM/AlbumTitle"}) {
        number(extended, text(key).size(), 2);
        extended += text(key);
        number(extended, 0, 2);
        number(extended, text("v").size(), 2);
        extended += text("v");
    }
    const std::string children = object(kFileProperties, properties) + object(kHeaderExtension, extension) +
                                 object(kContentDescription, description) +
                                 object(kExtendedContent, extended);
    // The header's size adds its own 30 bytes (24 of framing, a 4-byte child count, two more
    // bytes) to its children, and the count 4 matches the four objects built above.
    std::string header(kHeaderObject, 16);
    number(header, 30 + children.size(), 8);
    number(header, 4, 4);
    header += "\x01\x02";
    return header + children;
}

// Finds the file properties, skips their 24-byte framing and 16 filler bytes, and reads 8 bytes
// from the highest down, each shifted in below the ones before.
std::uint64_t fileSizeOf(const std::string& header) {
    const std::size_t at = header.find(std::string(kFileProperties, 16)) + 24 + 16;
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(header[at + i]);
    return value;
}

struct PictureCase {
    const char* name;
    std::size_t size; // above 64 KiB it goes to the metadata library
};

class AsfPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(AsfPicture, IsAddedWholeAndFoundAgain) {
    const std::string header = muxedHeader();
    // The pattern i * 7 wraps at 256, so any byte moved, dropped or cut off no longer matches.
    std::string data(GetParam().size, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    const Picture picture{kFrontCover, "image/png", "Fr\xC3\xB6nt", data};
    const std::optional<std::string> rewritten = rewriteHeader(header, &picture);
    ASSERT_TRUE(rewritten);
    // The header's own size field must have been updated to the rewritten length.
    EXPECT_EQ(headerSize(*rewritten), rewritten->size());
    EXPECT_EQ(fileSizeOf(*rewritten), kFileSize + rewritten->size() - header.size());
    const std::optional<Picture> found = findPicture(*rewritten);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->data, data);
    EXPECT_EQ(found->mime, "image/png");
    EXPECT_EQ(found->description, "Fr\xC3\xB6nt");
    EXPECT_EQ(found->type, kFrontCover);
    // A second pass replaces the picture rather than adding one.
    const Picture other{0, "image/jpeg", "", "\xFF\xD8 other"};
    const std::optional<std::string> again = rewriteHeader(*rewritten, &other);
    ASSERT_TRUE(again);
    EXPECT_EQ(findPicture(*again)->data, other.data);
    // The first picture's bytes must be gone entirely, not only left unindexed.
    EXPECT_EQ(again->find(data), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AsfPicture,
                         ::testing::Values(PictureCase{"Small", 1000},
                                           PictureCase{"AboveSixtyFourKiB", 70000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AsfHeader, DescriptionsAreWrittenOnce) {
    // With no picture, the extended "title" and "Author" attributes, which repeat the content
    // description, must be dropped while the album stays.
    const std::optional<std::string> rewritten = rewriteHeader(muxedHeader(), nullptr);
    ASSERT_TRUE(rewritten);
    // text() includes the terminating zero, so each search matches the whole encoded key.
    EXPECT_EQ(rewritten->find(text("title")), std::string::npos);
    EXPECT_EQ(rewritten->find(text("Author")), std::string::npos);
    EXPECT_NE(rewritten->find(text("WM/AlbumTitle")), std::string::npos);
    EXPECT_EQ(fileSizeOf(*rewritten), kFileSize - (muxedHeader().size() - rewritten->size()));
    EXPECT_FALSE(findPicture(*rewritten));
}

TEST(AsfHeader, DamagedHeadersAreLeftAlone) {
    const std::string header = muxedHeader();
    const Picture picture{kFrontCover, "image/jpeg", "", "data"};
    std::string cut = header.substr(0, header.size() - 3);
    // Bytes 16 and 17 are the low two bytes of the header's 8-byte size; the higher ones are
    // already zero because this header is far below 64 KiB.
    cut[16] = static_cast<char>(cut.size()); // a size that agrees, over a cut attribute
    cut[17] = static_cast<char>(cut.size() >> 8);
    std::string oversized = header;
    // Byte 16 of the extended content object is the low byte of its size: the true size is 24 + 86
    // = 110, and 0x7F claims 127, reaching 17 bytes past the header's end.
    oversized[header.find(std::string(kExtendedContent, 16)) + 16] = '\x7F';
    // Also an empty input, 29 bytes (one short of the header's 30-byte framing), and a valid
    // header behind leading text, so nothing is found at offset 0.
    for (const std::string& damaged : {std::string(), header.substr(0, 29), cut, oversized,
                                       "not an ASF file at all, not at all" + header}) {
        EXPECT_FALSE(rewriteHeader(damaged, &picture));
        EXPECT_FALSE(findPicture(damaged));
    }
}

} // namespace
} // namespace pelorin::ffmpeg::internal::asf
