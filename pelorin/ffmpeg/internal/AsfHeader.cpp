// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/ffmpeg/internal/AsfHeader.h"

#include "pelorin/ffmpeg/internal/ByteOrder.h"
#include "platform/Text.h"

#include <array>
#include <cstring>
#include <strings.h>
#include <vector>

namespace pelorin::ffmpeg::internal::asf {

namespace {

using Guid = std::array<unsigned char, 16>;

// GUIDs as the file stores them: the first three fields little-endian.
constexpr Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kFileProperties = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                  0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kExtendedContent = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                   0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid kHeaderExtension = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                   0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kExtensionReserved = {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11,
                                     0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kMetadataLibrary = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                                   0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};

// Each object begins with a 16-byte GUID and an 8-byte size, and the size counts these 24 bytes
// too, so an object's body is its size minus 24 bytes.
constexpr std::size_t kObjectStart = 24;    // GUID and size
// A header extension body begins with 18 bytes, a GUID and a 16-bit word, that are copied through
// unchanged. Then comes a 4-byte size of the nested objects, which must equal the body's length
// minus these 22 bytes.
constexpr std::size_t kExtensionStart = 22; // reserved GUID and word, size of the objects
// The attribute type of a byte array. Only WM/Picture attributes of this type are read as
// pictures, and new ones are written with it.
constexpr std::uint16_t kByteArray = 1;
// The largest value the extended content description can hold, since its value size is a 16-bit
// field. A larger picture goes to the metadata library, whose value size field has 32 bits.
constexpr std::uint64_t kShortValue = 0xFFFF;
constexpr const char* kPictureName = "WM/Picture";
// What the content description holds, in its order.
constexpr const char* kDescriptions[] = {"Title", "Author", "Copyright", "Description", "Rating"};

// Little-endian fields over bytes; every read fails past their end.
class Reader {
public:
    // Reads advance m_at from 0. A failed read leaves m_at where it was, and every caller here
    // gives up at its first failure.
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    std::optional<std::uint64_t> number(std::size_t width) {
        const std::optional<std::string_view> field = bytes(width);
        if (!field)
            return std::nullopt;
        return readLittleEndian(*field, 0, width);
    }

    // The count is compared with the bytes left instead of being added to m_at, so a huge count
    // from a damaged size field fails rather than wrapping around.
    std::optional<std::string_view> bytes(std::uint64_t count) {
        if (count > m_bytes.size() - m_at)
            return std::nullopt;
        const std::string_view field = m_bytes.substr(m_at, count);
        m_at += count;
        return field;
    }

    // A UTF-16LE text ended by a zero unit, the zero included.
    std::optional<std::string_view> terminatedText() {
        // Scans 2-byte units from the current position, so the zero unit is only found on the unit
        // boundary of where the reader stands. Without a zero unit before the end, nothing is read
        // and the position stays.
        for (std::size_t end = m_at; end + 1 < m_bytes.size(); end += 2)
            if (m_bytes[end] == 0 && m_bytes[end + 1] == 0)
                return bytes(end + 2 - m_at);
        return std::nullopt;
    }

    // True once every byte has been read. readObjects loops until then, so trailing bytes too
    // short for an object's 24-byte start make the whole list fail.
    bool done() const { return m_at == m_bytes.size(); }
    std::size_t at() const { return m_at; }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

void appendGuid(std::string& out, const Guid& guid) {
    out.append(reinterpret_cast<const char*>(guid.data()), guid.size());
}

// The size written counts the 24 bytes of GUID and size; for example, a 10-byte body gives the
// size 34.
void appendObject(std::string& out, const Guid& guid, std::string_view body) {
    appendGuid(out, guid);
    appendLittleEndian(out, kObjectStart + body.size(), 8);
    out += body;
}

// The lengths are compared first, so a short or truncated view never matches.
bool isGuid(std::string_view bytes, const Guid& guid) {
    return bytes.size() == guid.size() && std::memcmp(bytes.data(), guid.data(), guid.size()) == 0;
}

// Each pair of bytes becomes one UTF-16 unit, low byte first. An odd last byte is dropped, and
// trailing zero units are cut so that stored terminators do not end up in the UTF-8 text.
std::string fromUtf16(std::string_view bytes) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return platform::toUtf8(text);
}

// UTF-16LE with its zero unit.
std::string toUtf16Bytes(std::string_view utf8) {
    // The zero unit counts in every size written for names and picture texts; for example,
    // "WM/Picture" is 10 units plus the zero, so it takes 22 bytes.
    std::string out;
    for (char16_t unit : platform::toUtf16(utf8))
        appendLittleEndian(out, unit, 2);
    appendLittleEndian(out, 0, 2);
    return out;
}

// These are views into the parsed bytes, valid only as long as those bytes are.
struct Object {
    std::string_view guid;
    std::string_view body;
    std::string_view raw; // the whole object
};

// The objects must fill the bytes exactly: an object whose size is under 24 or that runs past the
// end fails the whole list. Empty bytes give an empty list.
std::optional<std::vector<Object>> readObjects(std::string_view bytes) {
    std::vector<Object> objects;
    Reader in(bytes);
    while (!in.done()) {
        const auto guid = in.bytes(16);
        const auto size = in.number(8);
        if (!guid || !size || *size < kObjectStart)
            return std::nullopt;
        const auto body = in.bytes(*size - kObjectStart);
        if (!body)
            return std::nullopt;
        // raw spans from the GUID's first byte through the body. This holds because the GUID, the
        // size and the body were read back to back from one buffer.
        objects.push_back({*guid, *body, std::string_view(guid->data(), kObjectStart + body->size())});
    }
    return objects;
}

// One attribute of the extended content description or of the metadata
// library, with its bytes as they stand, so what is kept is kept unchanged.
struct Attribute {
    // Runs from the attribute's first field through its value, so a kept attribute is written back
    // byte for byte.
    std::string_view raw;
    std::string name;
    std::uint64_t type;
    std::string_view value;
};

// Each attribute is laid out as name size (2), name, value type (2), value size (2), value, after
// a 2-byte count. Any attribute cut short fails the list, and bytes after the last counted
// attribute are ignored.
std::optional<std::vector<Attribute>> readExtendedContent(std::string_view body) {
    Reader in(body);
    const auto count = in.number(2);
    if (!count)
        return std::nullopt;
    std::vector<Attribute> attributes;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::size_t start = in.at();
        const auto nameSize = in.number(2);
        if (!nameSize)
            return std::nullopt;
        const auto name = in.bytes(*nameSize);
        const auto type = in.number(2);
        const auto valueSize = in.number(2);
        if (!name || !type || !valueSize)
            return std::nullopt;
        const auto value = in.bytes(*valueSize);
        if (!value)
            return std::nullopt;
        attributes.push_back({body.substr(start, in.at() - start), fromUtf16(*name), *type, *value});
    }
    return attributes;
}

// Each attribute is laid out as language (2), stream (2), name size (2), type (2), value size (4),
// then the name and the value. The 32-bit value size is what lets a large picture live here.
std::optional<std::vector<Attribute>> readMetadataLibrary(std::string_view body) {
    Reader in(body);
    const auto count = in.number(2);
    if (!count)
        return std::nullopt;
    std::vector<Attribute> attributes;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::size_t start = in.at();
        const auto language = in.number(2);
        const auto stream = in.number(2);
        const auto nameSize = in.number(2);
        const auto type = in.number(2);
        const auto valueSize = in.number(4);
        if (!language || !stream || !nameSize || !type || !valueSize)
            return std::nullopt;
        const auto name = in.bytes(*nameSize);
        if (!name)
            return std::nullopt;
        const auto value = in.bytes(*valueSize);
        if (!value)
            return std::nullopt;
        attributes.push_back({body.substr(start, in.at() - start), fromUtf16(*name), *type, *value});
    }
    return attributes;
}

// Names are compared without regard to ASCII case, so an attribute named "wm/picture" counts as a
// picture too.
bool named(const Attribute& attribute, const char* name) {
    return strcasecmp(attribute.name.c_str(), name) == 0;
}

// A picture value holds the type (1 byte), the data size (4 bytes), then the MIME type and the
// description as zero-ended UTF-16LE texts, then the data. A picture with no data counts as
// unreadable, and bytes after the data are ignored.
std::optional<Picture> readPicture(std::string_view value) {
    Reader in(value);
    const auto type = in.number(1);
    const auto size = in.number(4);
    const auto mime = in.terminatedText();
    const auto description = in.terminatedText();
    if (!type || !size || !mime || !description)
        return std::nullopt;
    const auto data = in.bytes(*size);
    if (!data || data->empty())
        return std::nullopt;
    return Picture{static_cast<std::uint8_t>(*type), fromUtf16(*mime), fromUtf16(*description),
                   std::string(*data)};
}

// Writes the same layout that readPicture reads, so a picture found in one header can be written
// into another.
std::string pictureValue(const Picture& picture) {
    std::string value;
    appendLittleEndian(value, picture.type, 1);
    appendLittleEndian(value, picture.data.size(), 4);
    value += toUtf16Bytes(picture.mime);
    value += toUtf16Bytes(picture.description);
    value += picture.data;
    return value;
}

// The two lists differ in how one attribute is written; both begin with
// their count, and what is kept goes in as it stood.
enum class AttributeList { ExtendedContent, MetadataLibrary };

std::string attributeListBody(AttributeList list, const std::vector<std::string_view>& kept,
                              const std::string* picture) {
    std::string body;
    // The count covers the kept attributes plus one for a new picture; for example, three kept
    // attributes and a picture give 4.
    appendLittleEndian(body, kept.size() + (picture ? 1 : 0), 2);
    for (std::string_view raw : kept)
        body += raw;
    if (!picture)
        return body;
    const std::string name = toUtf16Bytes(kPictureName);
    // The two layouts place the name differently: here it comes before the type, while in the
    // metadata library it follows all the size fields.
    if (list == AttributeList::ExtendedContent) {
        appendLittleEndian(body, name.size(), 2);
        body += name;
        appendLittleEndian(body, kByteArray, 2);
        appendLittleEndian(body, picture->size(), 2);
    } else {
        appendLittleEndian(body, 0, 2); // no language
        appendLittleEndian(body, 0, 2); // the whole file, not one stream
        appendLittleEndian(body, name.size(), 2);
        appendLittleEndian(body, kByteArray, 2);
        appendLittleEndian(body, picture->size(), 4);
        body += name;
    }
    return body + *picture;
}

// Keeps an attribute's raw bytes unless a non-empty content description field of the same name
// already exists, so that value is not held twice. A WM/Picture attribute is also dropped when a
// new picture replaces the old ones. An unreadable list is passed on as a failure.
std::optional<std::vector<std::string_view>>
keptAttributes(const std::optional<std::vector<Attribute>>& attributes, const bool (&described)[5],
               bool dropPictures) {
    if (!attributes)
        return std::nullopt;
    std::vector<std::string_view> kept;
    for (const Attribute& attribute : *attributes) {
        bool twice = false;
        for (std::size_t i = 0; i < std::size(kDescriptions); ++i)
            twice = twice || (described[i] && named(attribute, kDescriptions[i]));
        if (!twice && !(dropPictures && named(attribute, kPictureName)))
            kept.push_back(attribute.raw);
    }
    return kept;
}

// The header extension's body with the picture in its metadata library
// (made when missing), and without the pictures it held.
std::optional<std::string> extensionBody(std::string_view body, const std::string* libraryPicture,
                                         bool dropPictures) {
    Reader in(body);
    const auto reserved = in.bytes(18);
    const auto size = in.number(4);
    if (!reserved || !size || *size != body.size() - kExtensionStart)
        return std::nullopt;
    const auto objects = readObjects(body.substr(kExtensionStart));
    if (!objects)
        return std::nullopt;
    // Metadata library attributes are never dropped as duplicates of the content description; only
    // pictures can go.
    constexpr bool kNothingDescribed[5] = {};
    std::string nested;
    bool placed = false;
    // Other nested objects are copied unchanged. The picture goes only into the first metadata
    // library, so a header with two libraries still gets it once.
    for (const Object& object : *objects) {
        if (!isGuid(object.guid, kMetadataLibrary)) {
            nested += object.raw;
            continue;
        }
        const auto kept = keptAttributes(readMetadataLibrary(object.body), kNothingDescribed, dropPictures);
        if (!kept)
            return std::nullopt;
        appendObject(
            nested, kMetadataLibrary,
            attributeListBody(AttributeList::MetadataLibrary, *kept, placed ? nullptr : libraryPicture));
        placed = true;
    }
    // When no metadata library exists to hold the large picture, a new one holding only that
    // attribute is added at the end.
    if (libraryPicture && !placed)
        appendObject(nested, kMetadataLibrary,
                     attributeListBody(AttributeList::MetadataLibrary, {}, libraryPicture));
    // The 18 reserved bytes are copied as they stood, and the nested size is recomputed because
    // the nested objects may have grown or shrunk.
    std::string out(*reserved);
    appendLittleEndian(out, nested.size(), 4);
    return out + nested;
}

} // namespace

// Only the GUID and the size are checked; the object count and the reserved bytes are not read. A
// size under 30 cannot belong to a header, so it gives 0.
std::uint64_t headerSize(std::string_view start) {
    Reader in(start);
    const auto guid = in.bytes(16);
    const auto size = in.number(8);
    if (!guid || !size || !isGuid(*guid, kHeaderObject) || *size < kHeaderStart)
        return 0;
    return *size;
}

std::optional<Picture> findPicture(std::string_view header) {
    // The view must hold exactly the header object, meaning its declared size is its length.
    if (header.size() < kHeaderStart || headerSize(header) != header.size())
        return std::nullopt;
    const auto objects = readObjects(header.substr(kHeaderStart));
    if (!objects)
        return std::nullopt;
    std::vector<Attribute> attributes;
    for (const Object& object : *objects) {
        // Attributes from both lists are gathered in header order. A list that fails to parse is
        // skipped rather than failing the search.
        if (isGuid(object.guid, kExtendedContent)) {
            if (auto read = readExtendedContent(object.body))
                attributes.insert(attributes.end(), read->begin(), read->end());
        } else if (isGuid(object.guid, kHeaderExtension) && object.body.size() >= kExtensionStart) {
            const auto nested = readObjects(object.body.substr(kExtensionStart));
            for (const Object& inner : nested ? *nested : std::vector<Object>{})
                if (isGuid(inner.guid, kMetadataLibrary))
                    if (auto read = readMetadataLibrary(inner.body))
                        attributes.insert(attributes.end(), read->begin(), read->end());
        }
    }
    std::optional<Picture> first;
    // A front cover ends the search at once. Otherwise the first readable picture in gathered
    // order wins; for example, a back cover followed by a broken front cover gives the back cover.
    for (const Attribute& attribute : attributes) {
        if (!named(attribute, kPictureName) || attribute.type != kByteArray)
            continue;
        std::optional<Picture> picture = readPicture(attribute.value);
        if (picture && picture->type == kFrontCover)
            return picture;
        if (picture && !first)
            first = std::move(picture);
    }
    return first;
}

std::optional<std::string> rewriteHeader(std::string_view header, const Picture* picture) {
    if (header.size() < kHeaderStart || headerSize(header) != header.size())
        return std::nullopt;
    const auto objects = readObjects(header.substr(kHeaderStart));
    if (!objects)
        return std::nullopt;

    // One flag per kDescriptions entry, set from the five 2-byte text lengths at the start of the
    // content description body. Without a content description all flags stay false, and no
    // extended attribute is dropped as a duplicate.
    bool described[5] = {};
    for (const Object& object : *objects) {
        if (!isGuid(object.guid, kContentDescription))
            continue;
        Reader in(object.body);
        for (bool& holds : described) {
            const auto size = in.number(2);
            if (!size)
                return std::nullopt;
            // A text of only its zero unit holds nothing.
            holds = *size > 2;
        }
    }

    // The value is built once and goes either to the extended content, when it fits in 0xFFFF
    // bytes, or to the metadata library, never to both. Without a picture both pointers are null,
    // and no picture is dropped or added.
    const std::string value = picture ? pictureValue(*picture) : std::string();
    const std::string* extendedPicture = picture && value.size() <= kShortValue ? &value : nullptr;
    const std::string* libraryPicture = picture && !extendedPicture ? &value : nullptr;

    std::string children;
    std::size_t count = 0;
    std::size_t fileSizeAt = std::string::npos;
    bool extendedPlaced = false;
    bool libraryPlaced = false;
    // count counts every object written, so the new header's object count matches the rebuilt
    // list.
    for (const Object& object : *objects) {
        ++count;
        if (isGuid(object.guid, kExtendedContent)) {
            // The picture pointer, passed as dropPictures, removes every old WM/Picture only when
            // a new picture is given.
            const auto kept = keptAttributes(readExtendedContent(object.body), described, picture);
            if (!kept)
                return std::nullopt;
            appendObject(children, kExtendedContent,
                         attributeListBody(AttributeList::ExtendedContent, *kept,
                                           extendedPlaced ? nullptr : extendedPicture));
            extendedPlaced = true;
        } else if (isGuid(object.guid, kHeaderExtension)) {
            // Every header extension is rebuilt, which also removes old pictures from its metadata
            // libraries; only the first one receives the large picture.
            const auto body = extensionBody(object.body, libraryPlaced ? nullptr : libraryPicture, picture);
            if (!body)
                return std::nullopt;
            appendObject(children, kHeaderExtension, *body);
            libraryPlaced = true;
        } else {
            // Notes where the file size will sit in the new header: 16 bytes into the file
            // properties body, past the object's own 24 bytes, counted from the start of children.
            // A file properties object whose body is under 24 bytes is copied without this.
            if (isGuid(object.guid, kFileProperties) && object.body.size() >= 24)
                fileSizeAt = children.size() + kObjectStart + 16;
            children += object.raw;
        }
    }
    if (extendedPicture && !extendedPlaced) {
        appendObject(children, kExtendedContent,
                     attributeListBody(AttributeList::ExtendedContent, {}, extendedPicture));
        ++count;
    }
    // When no header extension existed, one is built from kExtensionReserved, a reserved word and
    // the nested size, and it holds a metadata library with only the picture.
    if (libraryPicture && !libraryPlaced) {
        std::string extension;
        appendGuid(extension, kExtensionReserved);
        appendLittleEndian(extension, 6, 2);
        std::string library;
        appendObject(library, kMetadataLibrary,
                     attributeListBody(AttributeList::MetadataLibrary, {}, libraryPicture));
        appendLittleEndian(extension, library.size(), 4);
        appendObject(children, kHeaderExtension, extension + library);
        ++count;
    }

    std::string out;
    appendGuid(out, kHeaderObject);
    // The size is the 30 start bytes plus all children. The count is written in 4 bytes, and the 2
    // reserved bytes at offset 28 are copied from the old header.
    appendLittleEndian(out, kHeaderStart + children.size(), 8);
    appendLittleEndian(out, count, 4);
    out += header.substr(28, 2);
    out += children;
    if (fileSizeAt != std::string::npos) {
        const std::size_t at = kHeaderStart + fileSizeAt;
        const std::uint64_t fileSize = *Reader(std::string_view(out).substr(at, 8)).number(8);
        // A size of 0 means the muxer could not know it (a stream).
        if (fileSize != 0) {
            std::string grown;
            // The file grows by exactly the header's growth; for example, a 1,000,000-byte file
            // whose 5,000-byte header becomes 5,600 bytes is recorded as 1,000,600 bytes.
            appendLittleEndian(grown, fileSize - header.size() + out.size(), 8);
            out.replace(at, 8, grown);
        }
    }
    return out;
}

} // namespace pelorin::ffmpeg::internal::asf
