// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/XmlNode.h"

#include "pelorin/base/EasyPooler.h"
#include "pelorin/base/FileStreams.h"
#include "platform/Text.h"

#include <algorithm>
#include <limits>
#include <string>

namespace s::xml {

namespace {

// A character reference the decoders recognise: the escaped spelling matched at an "&" and the
// single character that replaces it.
struct Reference {
    std::u16string_view written;
    char16_t decoded;
    // Characters that trimming must keep: the only way to write a
    // significant leading or trailing blank.
    bool keep;
};

// No spelling here is a prefix of another, so the table order does not change which entry
// referenceAt matches.
constexpr Reference kAttributeReferences[] = {
    {u"&amp;", u'&', false},  {u"&lt;", u'<', false},   {u"&quot;", u'"', false},
    {u"&#13;", u'\r', false}, {u"&#10;", u'\n', false},
};

// Only the three entries marked keep raise decodeText's trimming floor; a decoded "&amp;", "&lt;"
// or "&gt;" at the end is not blank anyway.
constexpr Reference kTextReferences[] = {
    {u"&amp;", u'&', false}, {u"&lt;", u'<', false},  {u"&gt;", u'>', false},
    {u"&#13;", u'\r', true}, {u"&#10;", u'\n', true}, {u"&#160;", u' ', true},
};

// Answers the first table entry whose spelling starts at raw[i], or null, in which case the caller
// copies the "&" as an ordinary character. For raw "a&lt;b" and i = 1, rest is "&lt;b" and matches
// "&lt;". The pointer is into the static table, so it outlives the call.
template <std::size_t N>
const Reference* referenceAt(std::u16string_view raw, std::size_t i, const Reference (&table)[N]) {
    const std::u16string_view rest = raw.substr(i);
    for (const Reference& reference : table) {
        if (rest.starts_with(reference.written))
            return &reference;
    }
    return nullptr;
}

bool isLeadingBlank(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool isTrailingBlank(char16_t c) {
    return c == u' ' || c == u'\n' || c == u'\u3000' || c == u'\t' || c == u'\r';
}

struct Digits {
    bool negative = false;
    bool overflow = false; // the magnitude does not fit 64 bits
    std::uint64_t magnitude = 0;
};

// Skips space and the controls tab through carriage return, reads at most one sign, then digits
// until the first non-digit. Once the next step would pass 2^64-1 the overflow flag is set and the
// magnitude stops changing, but the remaining digits are still consumed. For "  -42x" the result
// is negative with magnitude 42; no digits at all leave magnitude 0.
Digits scanDecimal(std::u16string_view raw) {
    std::size_t i = 0;
    while (i < raw.size() && (raw[i] == u' ' || (raw[i] >= u'\t' && raw[i] <= u'\r')))
        ++i;
    Digits digits;
    if (i < raw.size() && (raw[i] == u'+' || raw[i] == u'-')) {
        digits.negative = raw[i] == u'-';
        ++i;
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; i < raw.size() && raw[i] >= u'0' && raw[i] <= u'9'; ++i) {
        const unsigned digit = raw[i] - u'0';
        // Equivalent to magnitude * 10 + digit > kMax without computing the product, which would
        // wrap.
        if (digits.magnitude > (kMax - digit) / 10)
            digits.overflow = true;
        else
            digits.magnitude = digits.magnitude * 10 + digit;
    }
    return digits;
}

// For int32, maxPositive is 2147483647. "-2147483648" has magnitude maxPositive + 1, is not
// clamped and is built as -(2147483647) - 1. "-0" gives 0 rather than entering that path with
// magnitude - 1 wrapping.
template <class T> T clampSigned(const Digits& digits) {
    using Limits = std::numeric_limits<T>;
    const std::uint64_t maxPositive = static_cast<std::uint64_t>(Limits::max());
    if (digits.negative) {
        if (digits.overflow || digits.magnitude > maxPositive + 1)
            return Limits::min();
        if (digits.magnitude == 0)
            return 0;
        // magnitude - 1 fits T, so the negation cannot overflow.
        return static_cast<T>(-static_cast<T>(digits.magnitude - 1) - 1);
    }
    if (digits.overflow || digits.magnitude > maxPositive)
        return Limits::max();
    return static_cast<T>(digits.magnitude);
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool endsElementName(char16_t c) {
    return isBlank(c) || c == u'/' || c == u'>';
}

// Scans m_text once with the cursor m_pos, which only moves forward; every helper stops at atEnd,
// so no read goes past the text or its first NUL.
class Parser {
public:
    explicit Parser(std::u16string_view text) : m_text(text) {}

    std::size_t parseElement(Node& root);

private:
    enum class Tag { None, Comment, Empty, Open };

    Tag readStartTag(Node& node);
    void readCharacterData(Node& node);

    // The text ends at its end or at its first NUL, whichever comes first.
    // Every scan stops there, so a caller that parses element after element
    // never pays for the rest of the text.
    bool atEnd(std::size_t at) const { return at >= m_text.size() || m_text[at] == u'\0'; }
    bool atEnd() const { return atEnd(m_pos); }
    char16_t current() const { return m_text[m_pos]; }
    void skipBlanks() {
        while (!atEnd() && isBlank(current()))
            ++m_pos;
    }
    void skipTo(char16_t c) {
        while (!atEnd() && current() != c)
            ++m_pos;
    }
    // With no c left the cursor stays at the end, which callers treat as an unterminated tag.
    void skipPast(char16_t c) {
        skipTo(c);
        if (!atEnd())
            ++m_pos;
    }

    std::u16string_view m_text;
    std::size_t m_pos = 0;
};

// The elements still open are kept on a stack of our own, so that the depth
// of a document never reaches the call stack.
std::size_t Parser::parseElement(Node& root) {
    // A root that is an empty element, a comment or absent gets no children; the answer is the
    // position just after its start tag.
    if (readStartTag(root) != Tag::Open)
        return m_pos;
    // The back of this stack is the element that receives the next child and the next run of
    // character data.
    std::vector<Node*> open{&root};
    readCharacterData(root);
    while (!open.empty()) {
        // Here the text is at its end or at a "<".
        if (atEnd())
            return m_pos;
        // Any "</" closes the innermost open element, whatever name follows: in "<a><b></a>" it
        // closes b, and a stays open to the end.
        if (!atEnd(m_pos + 1) && m_text[m_pos + 1] == u'/') {
            skipPast(u'>');
            open.pop_back();
            if (!open.empty())
                readCharacterData(*open.back());
            continue;
        }
        // The node is taken before it is known to be an element; when the tag turns out to be a
        // comment or the text has no more "<", it goes straight back to the pool.
        Node* child = Node::take();
        const Tag tag = readStartTag(*child);
        if (tag == Tag::None || tag == Tag::Comment) {
            child->release();
            readCharacterData(*open.back());
            continue;
        }
        open.back()->addChild(child);
        // An empty element is attached but not pushed, so it never receives text or children.
        if (tag == Tag::Open)
            open.push_back(child);
        readCharacterData(*open.back());
    }
    return m_pos;
}

// Called with the cursor anywhere; it first skips to the next "<", so text before a tag is passed
// over.
Parser::Tag Parser::readStartTag(Node& node) {
    skipTo(u'<');
    if (atEnd())
        return Tag::None;
    ++m_pos;
    skipBlanks();

    if (!atEnd() && current() == u'!') {
        // The name is the "!" and up to two more characters, "!--" for a comment and "!DO" for
        // "<!DOCTYPE"; the rest is skipped to just past the next "-->" or to the end.
        std::size_t nameLength = 0;
        while (nameLength < 3 && !atEnd(m_pos + nameLength))
            ++nameLength;
        node.setName(m_text.substr(m_pos, nameLength));
        m_pos += nameLength;
        for (; !atEnd(); ++m_pos) {
            if (current() == u'-' && !atEnd(m_pos + 2) && m_text[m_pos + 1] == u'-' &&
                m_text[m_pos + 2] == u'>') {
                m_pos += 3;
                break;
            }
        }
        return Tag::Comment;
    }

    const std::size_t nameStart = m_pos;
    while (!atEnd() && !endsElementName(current()))
        ++m_pos;
    node.setName(m_text.substr(nameStart, m_pos - nameStart));

    // Reads attributes until ">" (Open) or "/" (Empty); running out of text also answers Open.
    for (;;) {
        skipBlanks();
        if (atEnd())
            return Tag::Open;
        if (current() == u'>') {
            ++m_pos;
            return Tag::Open;
        }
        if (current() == u'/') {
            skipPast(u'>');
            return Tag::Empty;
        }
        const std::size_t attributeStart = m_pos;
        // An attribute name ends at "=" or a space; the value is whatever lies between the next
        // two double quotes, wherever they are.
        while (!atEnd() && current() != u'=' && current() != u' ')
            ++m_pos;
        const std::u16string_view attributeName = m_text.substr(attributeStart, m_pos - attributeStart);
        skipTo(u'"');
        std::u16string_view value;
        if (!atEnd()) {
            const std::size_t valueStart = ++m_pos;
            skipTo(u'"');
            value = m_text.substr(valueStart, m_pos - valueStart);
            if (!atEnd())
                ++m_pos;
        }
        // A stray "=" has no name; keeping it would make it read as the
        // element's text.
        if (!attributeName.empty())
            node.attributes().add(attributeName, value);
    }
}

// Leading blanks are dropped here, so a blank-only run adds no record. Text after a closing tag
// becomes a further record on the same element; textContent reads only the first.
void Parser::readCharacterData(Node& node) {
    skipBlanks();
    if (atEnd() || current() == u'<')
        return;
    const std::size_t start = m_pos;
    skipTo(u'<');
    node.attributes().addText(m_text.substr(start, m_pos - start));
}

} // namespace

// Each reference decodes to one character in place of several, so the output is never longer than
// raw, which the reserve covers.
void decodeAttributeValue(std::u16string_view raw, str::StrBuffer& out) {
    out.clear();
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == u'&') {
            if (const Reference* reference = referenceAt(raw, i, kAttributeReferences)) {
                out.append(reference->decoded);
                i += reference->written.size();
                continue;
            }
        }
        out.append(raw[i++]);
    }
}

// Leading blanks are skipped before decoding, so a leading "&#160;" survives. For "a&#160; " the
// output is "a  " with kept = 2, and trimming drops only the last space, giving "a ".
void decodeText(std::u16string_view raw, str::StrBuffer& out) {
    out.clear();
    std::size_t i = 0;
    while (i < raw.size() && isLeadingBlank(raw[i]))
        ++i;
    out.reserve(raw.size() - i);
    std::size_t kept = 0; // trimming never goes below this length
    while (i < raw.size()) {
        if (raw[i] == u'&') {
            if (const Reference* reference = referenceAt(raw, i, kTextReferences)) {
                out.append(reference->decoded);
                if (reference->keep)
                    kept = out.length();
                i += reference->written.size();
                continue;
            }
        }
        out.append(raw[i++]);
    }
    std::size_t length = out.length();
    while (length > kept && isTrailingBlank(out.charAt(length - 1)))
        --length;
    out.setLength(length);
}

std::int32_t toInt32(std::u16string_view raw) {
    return clampSigned<std::int32_t>(scanDecimal(raw));
}

// "99999999999999999999" overflows 64 bits and clamps to the int64 maximum.
std::int64_t toInt64(std::u16string_view raw) {
    return clampSigned<std::int64_t>(scanDecimal(raw));
}

// "-5" gives 4294967291; "-4294967296" is out of range and gives the maximum.
std::uint32_t toUInt32(std::u16string_view raw) {
    const Digits digits = scanDecimal(raw);
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    if (digits.overflow || digits.magnitude > kMax)
        return kMax;
    const auto magnitude = static_cast<std::uint32_t>(digits.magnitude);
    return digits.negative ? static_cast<std::uint32_t>(0u - magnitude) : magnitude;
}

// Case-sensitive prefix test: "10" and "truex" are true, "True" and "yes" are false.
bool toBool(std::u16string_view text) {
    return text.starts_with(u"1") || text.starts_with(u"true");
}

// Names are not checked for duplicates; find answers the first of equal names.
void Attributes::add(std::u16string_view name, std::u16string_view rawValue) {
    m_records.push_back(Record{str::StrBuffer(name), str::StrBuffer(rawValue)});
}

void Attributes::addText(std::u16string_view rawText) {
    m_records.push_back(Record{{}, str::StrBuffer(rawText)});
}

std::optional<std::size_t> Attributes::find(std::u16string_view name) const {
    // The empty name is refused so that text records, whose names are empty, never match.
    if (name.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const str::StrBuffer& recordName = m_records[i].name;
        if (recordName.length() == name.size() && recordName.compareIgnoreCase(name) == 0)
            return i;
    }
    return std::nullopt;
}

const str::StrBuffer* Attributes::rawValue(std::u16string_view name) const {
    const auto index = find(name);
    return index ? &m_records[*index].value : nullptr;
}

const str::StrBuffer* Attributes::firstText() const {
    for (const Record& record : m_records) {
        if (record.name.isEmpty())
            return &record.value;
    }
    return nullptr;
}

Node::~Node() {
    releaseChildren();
}

Node* Node::take() {
    return thread::ClassPool<Node>::take();
}

void Node::release() {
    thread::ClassPool<Node>::give(this);
}

void Node::reset() {
    releaseChildren();
    m_name.clear();
    m_attributes.clear();
}

// Each node's own child list is emptied before it goes back to the pool, so this loop alone hands
// every descendant back, once each, with no recursion however deep the tree.
void Node::releaseChildren() {
    if (m_children.empty())
        return;
    std::vector<Node*> pending;
    pending.swap(m_children);
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
        node->m_children.clear();
        node->release();
    }
}

// Parsing starts from an empty node, so nothing of an earlier document remains.
std::size_t Node::parse(std::u16string_view text) {
    reset();
    Parser parser(text);
    return parser.parseElement(*this);
}

// A document is text to read, not a file name: bytes that are no UTF-8
// are replaced, not kept.
void Node::parseUtf8(std::string_view bytes) {
    parse(platform::toDisplayText(platform::toUtf16(bytes)));
}

// Views the bytes as chars and forwards to the string_view overload.
void Node::parseUtf8(std::span<const std::uint8_t> bytes) {
    parseUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool Node::loadFile(std::u16string_view path) {
    // Emptied before the open, so a file that cannot be opened leaves an empty node.
    reset();
    file::FileInputStream input;
    if (!input.open(path))
        return false;
    std::string bytes;
    char chunk[64 * 1024];
    std::size_t count = 0;
    // The whole file is gathered in 64 KiB chunks before parsing starts.
    while (input.read(chunk, sizeof chunk, count))
        bytes.append(chunk, count);
    parseUtf8(bytes);
    return true;
}

bool Node::nameEquals(std::u16string_view name, NameMatch match) const {
    if (match == NameMatch::Exact)
        return m_name.view() == name;
    // Lengths are compared first, so names of different lengths never match even when
    // compareIgnoreCase would be lenient.
    return m_name.length() == name.size() && m_name.compareIgnoreCase(name) == 0;
}

const Node* Node::findChild(std::u16string_view name, NameMatch match) const {
    for (const Node* child : m_children) {
        if (child->nameEquals(name, match))
            return child;
    }
    return nullptr;
}

void Node::addChild(Node* child) {
    m_children.push_back(child);
}

str::StrBuffer& Node::getString(str::StrBuffer& out, std::u16string_view name,
                                std::u16string_view fallback) const {
    if (const str::StrBuffer* raw = m_attributes.rawValue(name))
        decodeAttributeValue(raw->view(), out);
    else
        out.set(fallback);
    return out;
}

// A present but empty or non-numeric value gives 0, not the fallback; the same holds for the other
// numeric getters.
std::int32_t Node::getInt(std::u16string_view name, std::int32_t fallback) const {
    const str::StrBuffer* raw = m_attributes.rawValue(name);
    return raw ? toInt32(raw->view()) : fallback;
}

std::uint32_t Node::getUInt(std::u16string_view name, std::uint32_t fallback) const {
    const str::StrBuffer* raw = m_attributes.rawValue(name);
    return raw ? toUInt32(raw->view()) : fallback;
}

std::int64_t Node::getInt64(std::u16string_view name, std::int64_t fallback) const {
    const str::StrBuffer* raw = m_attributes.rawValue(name);
    return raw ? toInt64(raw->view()) : fallback;
}

// A present value that is not "1" or "true…" gives false even when the fallback is true.
bool Node::getBool(std::u16string_view name, bool fallback) const {
    const str::StrBuffer* raw = m_attributes.rawValue(name);
    return raw ? toBool(raw->view()) : fallback;
}

// Only the first run of character data is decoded; runs after child elements are left out.
str::StrBuffer& Node::textContent(str::StrBuffer& out) const {
    if (const str::StrBuffer* raw = m_attributes.firstText())
        decodeText(raw->view(), out);
    else
        out.clear();
    return out;
}

} // namespace s::xml
