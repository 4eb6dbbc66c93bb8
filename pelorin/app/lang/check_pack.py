#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Self-check of the converter's language pack (pack.xml beside this script).

Run it after every change to the pack:  python3 check_pack.py [path/to/pack.xml]

The pack is read twice: by xml.etree, so that it stays well-formed XML that any
editor or tool can handle, and by a small model of the program's own lenient
reader, so that every text reads the same in both.  The program's reader knows
only double-quoted attributes and a handful of character references, decodes
"&#160;" to a plain space that survives trimming, and leaves "&quot;" undecoded
in texts; a text that reads differently in the two readers is a mistake in the
pack.  Exit status 0 when the pack is sound, 1 with one line per problem.
"""

import re
import sys
import xml.etree.ElementTree as ET
from collections import Counter
from pathlib import Path

LANGUAGE_COUNT = 27

# Texts that a language may leave as they are in English: what its own
# software shows too (a bare bit rate, a word the language took over).
# Reviewed language by language; anything else the same as English is an
# untranslated text.
SAME_AS_ENGLISH_ANYWHERE = {1201000, 1202000, 1204000, 1206000, 1207000, 1208000}
SAME_AS_ENGLISH = {
    "ita": {400010, 400080, 1380000, 1402000},   # Versione is longer than the row; URL; Volume; Stereo
    "jpn": {400080, 1300800},                    # URL; Japanese groups digits as English does
    "kor": {400080, 1300800},
    "zhs": {1300800},
    "zht": {1300800},
    "deu": {400010, 1402000},                    # Version; Stereo
    "nld": {1380000, 1402000},                   # Volume; Stereo
    "dan": {400010, 1402000},
    "swe": {400010, 1402000},
    "ron": {400010, 1402000},
    "fra": {400010},
    "bra": {1380000},
    "spa": {3004000},                            # Error
    "tur": {1402000},
    "vec": {400010, 1380000, 1402000},
}
# Entries that name a shipped page, the product or its version: the same in
# every language by design.
SAME_EVERYWHERE = {101000, 102000, 103000, 108000, 108500, 300000, 500000, 500010, 500020, 500100}

# Languages whose own digits and unit words replace "Hz", "kbps" and "ch".
NATIVE_UNITS = {
    "ara": {"Hz": "هرتز", "kbps": "كيلوبت/ث", "ch": "قناة"},
    "per": {"Hz": "هرتز", "kbps": "کیلوبیت بر ثانیه", "ch": "کانال"},
}

# Venetian texts carry "ƚ" (U+019A); the loader turns it into "ł" where needed,
# so a ready-made "ł" in the pack would bypass that choice.
VENETIAN_SUBSTITUTE = "\u0142"

ALLOWED_REFERENCES = {"&amp;", "&lt;", "&gt;", "&#10;", "&#13;", "&#160;"}
# References that the program's reader leaves undecoded in attribute values.
NOT_DECODED_IN_ATTRIBUTES = {"&gt;", "&#160;"}

# Tokens a translation must carry unchanged when the English text has them.
TECHNICAL = re.compile(
    r"https?://\S+|[\w.+-]+@[\w.-]+|_error\.txt|Zelk|kbps|Hz|\[LE\]|\[BE\]|PCM"
    r"|\d+(?:\.\d+)?ch\b|(?<!\d)\.[A-Za-z0-9]{2,4}\b")


def unit_of(token):
    """The unit a technical token names, for languages that write units in words."""
    if token in ("Hz", "kbps"):
        return token
    if re.fullmatch(r"\d+(?:\.\d+)?ch", token):
        return "ch"
    return None


def lenient_text(raw):
    """The text as the program's reader gives it: decoded, then trimmed."""
    out = []  # (character, protected from trimming)
    i = 0
    table = {"&amp;": "&", "&lt;": "<", "&gt;": ">"}
    protected = {"&#13;": "\r", "&#10;": "\n", "&#160;": " "}
    while i < len(raw):
        for ref, char in list(table.items()) + list(protected.items()):
            if raw.startswith(ref, i):
                out.append((char, ref in protected))
                i += len(ref)
                break
        else:
            out.append((raw[i], False))
            i += 1
    start = 0
    while start < len(out) and not out[start][1] and out[start][0] in "\t\n\r ":
        start += 1
    end = len(out)
    while end > start and not out[end - 1][1] and out[end - 1][0] in " \n\u3000\t\r":
        end -= 1
    return "".join(c for c, _ in out[start:end])


def etree_text(elem):
    """The same text as xml.etree reads it, with "&#160;" taken as the program takes it.

    Not trimmed: white space at either end of a text is a mistake (the program would
    drop it), and leaving it here makes the comparison with the program's reading fail.
    """
    return (elem.text or "").replace("\u00a0", " ")


class Node:
    """One element as the program's reader keeps it: raw (undecoded) values."""

    def __init__(self, name):
        self.name = name
        self.attributes = []  # (name, raw value); text records have the name ""
        self.children = []

    def raw_text(self):
        return next((v for n, v in self.attributes if n == ""), "")


WHITE = "\t\n\r "


def parse_element(s, p):
    """The program's single-pass reader, step by step; returns (node or None, position)."""
    p = s.find("<", p)
    if p < 0:
        return None, len(s)
    p += 1
    while p < len(s) and s[p] in WHITE:
        p += 1
    if s.startswith("!", p):
        end = s.find("-->", p)
        return Node(s[p:p + 3]), len(s) if end < 0 else end + 3
    start = p
    while p < len(s) and s[p] not in WHITE + "/>":
        p += 1
    node = Node(s[start:p])
    while p < len(s) and s[p] not in "/>":
        while p < len(s) and s[p] in WHITE:
            p += 1
        start = p
        while p < len(s) and s[p] not in "= ":
            p += 1
        name = s[start:p]
        p = s.find('"', p)
        if p < 0:
            return node, len(s)
        end = s.find('"', p + 1)
        if end < 0:
            node.attributes.append((name, s[p + 1:]))
            return node, len(s)
        node.attributes.append((name, s[p + 1:end]))
        p = end + 1
    if p >= len(s):
        return node, p
    if s[p] == "/":
        end = s.find(">", p)
        return node, len(s) if end < 0 else end + 1
    p += 1

    def text_record(p):
        while p < len(s) and s[p] in WHITE:
            p += 1
        if p < len(s) and s[p] != "<":
            end = s.find("<", p)
            end = len(s) if end < 0 else end
            node.attributes.append(("", s[p:end]))
            p = end
        return p

    p = text_record(p)
    while p < len(s) and not s.startswith("</", p):
        child, p = parse_element(s, p)
        if child is not None and not child.name.startswith("!"):
            node.children.append(child)
        p = text_record(p)
    end = s.find(">", p)
    return node, len(s) if end < 0 else end + 1


def reader_entries(source):
    """{id: [(tag, raw text), ...]} and the language tags, as the program loads them."""
    root, _ = parse_element(source, 0)
    if root is None:
        return [], {}
    sections = {child.name.lower(): child for child in root.children}
    languages = getattr(sections.get("languages"), "children", [])
    tags = [dict(e.attributes).get("tagName", "") for e in languages]
    entries = {}
    for entry in getattr(sections.get("entries"), "children", []):
        text_id = dict(entry.attributes).get("id", "")
        entries.setdefault(text_id, []).append([(c.name, c.raw_text()) for c in entry.children])
    return tags, entries


def check_raw(source, problems):
    if source.startswith("\ufeff"):
        problems.append("the file starts with a byte-order mark")
    first_tag = source.lstrip()[:6]
    if first_tag != "<lang>":
        problems.append("the file must begin with the root element <lang> "
                        "(the reader takes the first element it meets as the document)")
    body = re.sub(r"<!--.*?-->", "", source, flags=re.S)
    for banned, why in (("<?", "XML declarations and processing instructions"),
                        ("<![CDATA[", "CDATA sections"), ("<!", "declarations")):
        if banned in body:
            problems.append(f"{why} are not supported by the reader ({banned!r} found)")
            break
    for ref in set(re.findall(r"&[^;\s]*;?", body)):
        if ref not in ALLOWED_REFERENCES:
            problems.append(f"character reference {ref!r} is not decoded everywhere by "
                            "the program's reader; write the character itself")
    for tag in re.findall(r"<[^!/][^>]*>", body):
        if re.search(r"=\s*'", tag):
            problems.append(f"single-quoted attribute in {tag}")
        if re.search(r"\s/?>$", tag):
            problems.append(f"white space before the end of the tag {tag}")
        for value in re.findall(r'"([^"]*)"', tag):
            for ref in NOT_DECODED_IN_ATTRIBUTES:
                if ref in value:
                    problems.append(f"{ref} stays undecoded in the attribute value {value!r}")


def main():
    path = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("pack.xml")
    data = path.read_bytes()
    problems = []
    try:
        source = data.decode("utf-8")
    except UnicodeDecodeError as error:
        print(f"{path}: not UTF-8: {error}")
        return 1
    check_raw(source, problems)

    try:
        root = ET.fromstring(source)
    except ET.ParseError as error:
        print(f"{path}: not well-formed XML: {error}")
        return 1
    if root.tag != "lang":
        problems.append(f"root element is {root.tag!r}, not 'lang'")

    # Languages.
    languages = root.find("languages")
    tags = []
    for entry in (languages if languages is not None else []):
        tag = entry.get("tagName", "")
        eng_name = entry.get("engName", "")
        true_name = entry.get("trueName", "")
        if not re.fullmatch(r"[a-z]{3}", tag):
            problems.append(f"language tag {tag!r} is not three lower-case letters")
        if not eng_name or not true_name:
            problems.append(f"language {tag!r} lacks its English or native name")
        if tag in tags:
            problems.append(f"language {tag!r} is declared twice")
        if "(Partial)" in true_name:
            problems.append(f"native name of {tag!r} ({true_name!r}) is marked partial, "
                            "but every language is complete")
        tags.append(tag)
    if len(tags) != LANGUAGE_COUNT:
        problems.append(f"{len(tags)} languages declared, expected {LANGUAGE_COUNT}")
    if tags[:1] != ["eng"]:
        problems.append("English must be the first language")

    # Entries as xml.etree reads them.
    entries = root.find("entries")
    entries = list(entries) if entries is not None else []
    texts = {}  # id -> {tag: text}
    counts = Counter()
    for entry in entries:
        raw_id = entry.get("id", "")
        if entry.tag != "entry" or not raw_id.isdigit():
            problems.append(f"unexpected element <{entry.tag} id={raw_id!r}> in entries")
            continue
        text_id = int(raw_id)
        if text_id in texts:
            problems.append(f"id {text_id} appears twice")
            continue
        children = list(entry)
        if not children or children[0].tag != "eng":
            problems.append(f"id {text_id}: the first text must be 'eng'")
        entry_texts = {}
        for child in children:
            if child.tag not in tags:
                problems.append(f"id {text_id}: undeclared language tag {child.tag!r}")
            if child.tag in entry_texts:
                problems.append(f"id {text_id}: two texts for {child.tag!r}")
            if len(child):
                problems.append(f"id {text_id}/{child.tag}: a text holds elements")
            if not etree_text(child):
                problems.append(f"id {text_id}/{child.tag}: empty text")
            entry_texts[child.tag] = child
            counts[child.tag] += 1
        texts[text_id] = entry_texts

    # The same pack through the program's reader, compared with xml.etree's reading.
    reader_tags, raw = reader_entries(source)
    if reader_tags != tags:
        problems.append(f"the program's reader finds the languages {reader_tags}")
    for text_id, entry_texts in texts.items():
        found = raw.get(str(text_id), [])
        raw_texts = dict(found[0]) if len(found) == 1 else {}
        if len(found) != 1 or [t for t, _ in found[0]] != list(entry_texts):
            problems.append(f"id {text_id}: the program's reader sees {found}")
            continue
        eng_raw = raw_texts.get("eng", "")
        for tag, elem in entry_texts.items():
            text = raw_texts[tag]
            if lenient_text(text) != etree_text(elem):
                problems.append(f"id {text_id}/{tag}: reads {lenient_text(text)!r} in the "
                                f"program but {etree_text(elem)!r} as XML")
            if tag == "eng":
                continue
            # Significant spacing and line breaks follow the English text.
            for mark in ("&#10;", "&#160;"):
                if text.count(mark) != eng_raw.count(mark):
                    problems.append(f"id {text_id}/{tag}: {mark} count differs from English")
            if text.startswith("&#10;") != eng_raw.startswith("&#10;"):
                problems.append(f"id {text_id}/{tag}: the leading line break differs from English")
            if text.endswith("&#160;") != eng_raw.endswith("&#160;"):
                problems.append(f"id {text_id}/{tag}: the trailing space differs from English")
            # The same numbers, in whatever digits and grouping the language writes them.
            def numbers(t):
                return sorted(int(n) for n in re.findall(r"\d+", t.replace("&#160;", " ").replace("&#10;", " ")))
            if numbers(text) != numbers(eng_raw):
                problems.append(f"id {text_id}/{tag}: numbers differ from English")
            missing = set(TECHNICAL.findall(eng_raw)) - set(TECHNICAL.findall(text))
            units = NATIVE_UNITS.get(tag, {})
            missing = {t for t in missing if not (unit_of(t) in units and units[unit_of(t)] in text)}
            if missing:
                problems.append(f"id {text_id}/{tag}: lost {sorted(missing)}")
            if (lenient_text(text) == lenient_text(eng_raw) and text_id not in SAME_EVERYWHERE
                    and text_id not in SAME_AS_ENGLISH_ANYWHERE
                    and text_id not in SAME_AS_ENGLISH.get(tag, set())):
                problems.append(f"id {text_id}/{tag}: the English text is left untranslated")
            if tag == "vec" and VENETIAN_SUBSTITUTE in text:
                problems.append(f"id {text_id}/vec: write \u019a, not \u0142")

    # Coverage: every language has every text.
    all_ids = set(texts)
    for tag in tags:
        missing = sorted(i for i in all_ids if tag not in texts[i])
        if missing:
            problems.append(f"language {tag!r} lacks ids {missing}")

    for problem in problems:
        print(f"{path}: {problem}")
    if problems:
        return 1
    print(f"{path}: {len(all_ids)} ids, {len(tags)} languages")
    print("  " + ", ".join(f"{tag} {counts[tag]}" for tag in tags))
    print("  OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
