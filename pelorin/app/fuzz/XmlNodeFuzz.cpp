// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the XML reader (s::xml::Node and its decoders).
//
// The unit tests run it for a few seconds (ctest -R pelorin_app_xml_fuzz).
// To fuzz for hours, build it (it is built with clang, whatever compiler
// builds the rest) and start it by hand from the repository root:
//
//   cmake --build build --target pelorin_app_xml_fuzz
//   mkdir -p /tmp/xml-corpus
//   build/pelorin/app/fuzz/xml_node_fuzz -max_total_time=14400 -rss_limit_mb=2048 \
//       -jobs=2 -workers=2 /tmp/xml-corpus pelorin/app/fuzz/seeds pelorin/app/lang
//
// (The language pack as a seed makes inputs of up to 80 KB; leave out
// pelorin/app/lang, or add -max_len=4096, for many more runs per second.)
//
// New inputs are kept in the first folder; a crash leaves a "crash-..." file
// to run again with `xml_node_fuzz crash-...`.
#include "pelorin/app/XmlNode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

// Reads everything a caller can read, without recursion, so that deeply
// nested documents exercise the reader and not this walk.
void walk(const s::xml::Node& root) {
    s::str::StrBuffer text;
    std::vector<const s::xml::Node*> pending{&root};
    while (!pending.empty()) {
        const s::xml::Node* node = pending.back();
        pending.pop_back();
        const s::xml::Attributes& attributes = node->attributes();
        for (std::size_t i = 0; i < attributes.count(); ++i) {
            const auto& record = attributes.at(i);
            check(!record.name.isEmpty() || record.value.length() > 0);
            s::xml::decodeAttributeValue(record.value.view(), text);
            check(text.length() <= record.value.length());
            s::xml::decodeText(record.value.view(), text);
            check(text.length() <= record.value.length());
            s::xml::toInt32(record.value.view());
            s::xml::toUInt32(record.value.view());
            s::xml::toInt64(record.value.view());
        }
        node->textContent(text);
        node->getString(text, u"tagName", u"");
        node->getInt(u"id", 0);
        node->getBool(u"x", false);
        node->findChild(u"entry");
        for (std::size_t i = 0; i < node->childCount(); ++i) {
            check(!node->child(i).isComment());
            pending.push_back(&node->child(i));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    s::xml::Node* node = s::xml::Node::take();

    // As UTF-8, the way the language pack is read.
    node->parseUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    walk(*node);

    // As UTF-16 text, element after element, the way a caller walks a text
    // that holds several elements.
    std::u16string wide(size / 2, u'\0');
    if (!wide.empty())
        std::memcpy(wide.data(), data, wide.size() * 2);
    std::u16string_view rest(wide);
    rest = rest.substr(0, rest.find(u'\0'));
    while (!rest.empty()) {
        const std::size_t end = node->parse(rest);
        check(end <= rest.size());
        walk(*node);
        if (end == 0)
            break;
        rest.remove_prefix(end);
    }

    node->release();
    return 0;
}
