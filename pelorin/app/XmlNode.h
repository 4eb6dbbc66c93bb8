// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"
#include "pelorin/base/StrBuffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The XML reader of the converter's own documents (the language pack).
//
// It is a lenient, single-pass reader, not a general XML parser. It knows
// elements, double-quoted attributes, character data and comments; it does
// not know the XML declaration, processing instructions, CDATA sections,
// document types ("<!" is always taken as a comment), single-quoted values,
// or character references other than the few the decoders below list.
// Closing tags are not compared with their opening tags.
//
// It never fails: malformed text gives whatever elements were recognised, an
// unterminated quote, tag or element runs to the end of the text, and the
// reader never looks outside the text it was given. Nesting is not limited
// by the call stack: elements nested a million deep parse and free safely.
namespace s::xml {

// An attribute value as stored (still escaped) to its text: "&amp;", "&lt;",
// "&quot;", "&#13;" and "&#10;" are decoded; "&gt;", "&#160;" and every
// other reference stay as written.
void decodeAttributeValue(std::u16string_view raw, str::StrBuffer& out);

// Character data to its text: "&amp;", "&lt;", "&gt;", "&#13;" and "&#10;"
// are decoded, "&#160;" becomes a plain space (U+0020); "&quot;" and every
// other reference stay as written. The text is trimmed: leading tab, line
// feed, carriage return and space are dropped, and trailing space, line
// feed, U+3000, tab and carriage return, but never a character that came
// from "&#160;", "&#13;" or "&#10;". So a space that must survive is written
// "&#160;".
void decodeText(std::u16string_view raw, str::StrBuffer& out);

// Decimal numbers from raw values, as the C library's wide conversions of
// the original platform read them: leading white space, an optional sign,
// then digits up to the first other character; no digits give 0.
// toInt32 and toInt64 clamp on overflow; toUInt32 negates a "-" value in
// unsigned arithmetic ("-1" is 4294967295) and gives 4294967295 on overflow.
std::int32_t toInt32(std::u16string_view raw);
std::uint32_t toUInt32(std::u16string_view raw);
std::int64_t toInt64(std::u16string_view raw);

// True when the text begins with "1" or with the lower-case letters "true".
bool toBool(std::u16string_view text);

// The attributes of an element in document order. Character data of the
// element is kept here too, as records with an empty name; such a record is
// never found as an attribute.
class Attributes {
public:
    struct Record {
        str::StrBuffer name;
        str::StrBuffer value; // as written, still escaped
    };

    std::size_t count() const { return m_records.size(); }
    const Record& at(std::size_t i) const { return m_records[i]; }
    bool isEmpty() const { return m_records.empty(); }

    void add(std::u16string_view name, std::u16string_view rawValue);
    // A record with an empty name: a run of the element's character data.
    void addText(std::u16string_view rawText);
    void clear() { m_records.clear(); }

    // The first attribute with this name, ignoring case; never a text record.
    std::optional<std::size_t> find(std::u16string_view name) const;
    // The raw value of the attribute, or null when there is none.
    const str::StrBuffer* rawValue(std::u16string_view name) const;
    // The first text record's raw content, or null when the element has none.
    const str::StrBuffer* firstText() const;

private:
    std::vector<Record> m_records;
};

enum class NameMatch : bool { Exact, IgnoreCase };

// One element: its name, attributes, character data and child elements.
// Children are owned by their parent and go back to the node pool with it.
class Node final : public base::IObject, public base::IPoolable {
public:
    Node() = default;
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    [[nodiscard]] static Node* take();

    // Replaces this node by the first element of text (anything before its
    // "<" is skipped) and answers the position just after that element, or
    // the end of the text. The text ends at its first NUL, if any. When the
    // element is a comment, this node is that comment (name "!--").
    std::size_t parse(std::u16string_view text);
    // The same for UTF-8 bytes; malformed sequences read as U+FFFD.
    void parseUtf8(std::span<const std::uint8_t> bytes);
    void parseUtf8(std::string_view bytes);
    // Reads the whole file as UTF-8 and parses it. A file that cannot be
    // read leaves an empty node and answers false.
    bool loadFile(std::u16string_view path);

    std::u16string_view name() const { return m_name.view(); }
    void setName(std::u16string_view name) { m_name.set(name); }
    bool nameEquals(std::u16string_view name, NameMatch match = NameMatch::Exact) const;
    // Comments ("<!-- -->") and the other "<!" forms.
    bool isComment() const { return !m_name.isEmpty() && m_name.charAt(0) == u'!'; }

    std::size_t childCount() const { return m_children.size(); }
    Node& child(std::size_t i) { return *m_children[i]; }
    const Node& child(std::size_t i) const { return *m_children[i]; }
    // The first child with that name, or null.
    const Node* findChild(std::u16string_view name, NameMatch match = NameMatch::IgnoreCase) const;
    // Appends a child the node takes over; it must come from take().
    void addChild(Node* child);

    Attributes& attributes() { return m_attributes; }
    const Attributes& attributes() const { return m_attributes; }

    // Attribute reads by name (ignoring case); a missing attribute gives the
    // fallback. Strings are decoded; numbers and booleans read the raw value.
    str::StrBuffer& getString(str::StrBuffer& out, std::u16string_view name,
                              std::u16string_view fallback) const;
    std::int32_t getInt(std::u16string_view name, std::int32_t fallback) const;
    std::uint32_t getUInt(std::u16string_view name, std::uint32_t fallback) const;
    std::int64_t getInt64(std::u16string_view name, std::int64_t fallback) const;
    bool getBool(std::u16string_view name, bool fallback) const;
    // The element's first run of character data, decoded and trimmed; the
    // empty text when it has none.
    str::StrBuffer& textContent(str::StrBuffer& out) const;

    const char16_t* className() const override { return u"s_xml_Node"; }
    Node* newInstance() const override { return take(); }
    void release() override;
    // Empties the node; its children go back to the pool.
    void reset() override;

private:
    // Hands every descendant back to the pool without recursion.
    void releaseChildren();

    str::StrBuffer m_name;
    Attributes m_attributes;
    std::vector<Node*> m_children;
};

} // namespace s::xml
