#!/usr/bin/env python3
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

# Languages that translate every entry; every other language is marked "(Partial)".
COMPLETE = ("eng", "ita", "jpn", "kor")
LANGUAGE_COUNT = 27

# What every partial language must translate itself.
MENUS = [609000, 609100, 609200, 609300, 609350,          # View
         609410, 609420, 609430,
         700000, 700001,                                  # Language
         701000, 701100, 701200, 701300, 107000]          # About
MAIN_WINDOW = [1000000, 1001000, 1002000, 1003000, 1004000, 1005000, 1006000, 1006050]
STATUS = [609450, 609460]
FAILURE = [3001000, 3002000, 3003000, 3004000, 3005000, 3006000, 3007000,
           3008000, 3008001, 3008002]
REQUIRED_OF_PARTIAL = MENUS + MAIN_WINDOW + STATUS + FAILURE

# Danish keeps "Keep on Top" of the View menu in English on purpose: the
# localisation tests use it to see the English fallback at work.
KNOWN_GAPS = {("dan", 609100)}

# Venetian texts carry "ƚ" (U+019A); the loader turns it into "ł" where needed,
# so a ready-made "ł" in the pack would bypass that choice.
VENETIAN_SUBSTITUTE = "\u0142"

ALLOWED_REFERENCES = {"&amp;", "&lt;", "&gt;", "&#10;", "&#13;", "&#160;"}
# References that the program's reader leaves undecoded in attribute values.
NOT_DECODED_IN_ATTRIBUTES = {"&gt;", "&#160;"}

# Tokens a translation must carry unchanged when the English text has them.
TECHNICAL = re.compile(
    r"https?://\S+|[\w.+-]+@[\w.-]+|_error\.txt|Zelk|kbps|Hz|\[LE\]|\[BE\]|PCM"
    r"|\d+(?:\.\d+)?ch\b|\.[A-Za-z0-9]{2,4}\b")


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
        partial = true_name.endswith(" (Partial)")
        if partial == (tag in COMPLETE):
            kind = "complete" if tag in COMPLETE else "partial"
            problems.append(f"native name of {tag!r} ({true_name!r}) has the wrong "
                            f"\"(Partial)\" mark for a {kind} language")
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
            if sorted(re.findall(r"\d+", text)) != sorted(re.findall(r"\d+", eng_raw)):
                problems.append(f"id {text_id}/{tag}: numbers differ from English")
            missing = set(TECHNICAL.findall(eng_raw)) - set(TECHNICAL.findall(text))
            if missing:
                problems.append(f"id {text_id}/{tag}: lost {sorted(missing)}")
            if tag == "vec" and VENETIAN_SUBSTITUTE in text:
                problems.append(f"id {text_id}/vec: write \u019a, not \u0142")

    # Coverage.
    all_ids = set(texts)
    for tag in COMPLETE:
        missing = sorted(i for i in all_ids if tag not in texts[i])
        if missing:
            problems.append(f"complete language {tag!r} lacks ids {missing}")
    for tag in tags:
        if tag in COMPLETE:
            continue
        missing = sorted(i for i in REQUIRED_OF_PARTIAL
                         if (tag, i) not in KNOWN_GAPS and tag not in texts.get(i, {}))
        if missing:
            problems.append(f"partial language {tag!r} lacks required ids {missing}")
    for i in REQUIRED_OF_PARTIAL:
        if i not in all_ids:
            problems.append(f"required id {i} is not in the pack")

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
