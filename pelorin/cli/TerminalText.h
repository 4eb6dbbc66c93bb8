// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Text measured and cut for a terminal, in display columns rather than
// bytes: a CJK letter takes two columns, a combining mark none. The texts
// are UTF-8 as toDisplayUtf8 gives them (a byte that is no UTF-8 counts as
// one column, as the U+FFFD a terminal shows for it). The tables follow the
// terminals' own (East Asian Wide and Fullwidth, emoji, combining marks), so
// no locale is needed: the program may run under LANG=C and still print
// UTF-8 names.
namespace pelorin::cli {

// One character of UTF-8 text: its bytes and its code point. A byte that
// starts no well-formed sequence (overlong, surrogate, past U+10FFFF, cut
// short) stands alone as U+FFFD with size 1.
struct Utf8Character {
    std::size_t size;
    char32_t codePoint;
    bool wellFormed() const { return size > 1 || codePoint < 0x80; }
};
Utf8Character utf8CharacterAt(std::string_view text, std::size_t at);

// Columns of one code point: 0, 1 or 2; control characters count 0.
int codePointWidth(char32_t codePoint);
int displayWidth(std::string_view utf8);

// The text with control characters (C0, DEL, C1) as '?', so that a file
// name cannot move the cursor, end the line or start an escape sequence.
std::string withoutControls(std::string_view utf8);

// At most columns wide. fitMiddle keeps both ends, the extension among them,
// and puts "…" between them; fitEnd keeps the beginning and ends in "…".
// A text that fits is returned as it is; neither splits a character.
std::string fitMiddle(std::string_view utf8, int columns);
std::string fitEnd(std::string_view utf8, int columns);

// The width of the terminal on the stream (TIOCGWINSZ), read anew at each
// call so that a resized window is followed; 0 when the stream is no
// terminal or does not say.
int terminalColumns(std::FILE* stream);

// What the progress line shows.
struct ProgressLine {
    double overall = 0;     // 0..1, of the whole batch
    std::size_t number = 1; // the file being converted, from 1
    std::size_t count = 1;
    std::string name; // the running file's output name, UTF-8; empty: none
    int percent = 0;  // of that file
};

// The line, without control sequences, in at most columns - 1 columns (the
// last column is left free: a character there makes some terminals wrap
// before the carriage return). Its layout is "[####......] 2/5  name 40%";
// when that is too wide the bar shrinks from 30 places down to ten, then the
// name is shortened in the middle (not below eight columns), then the name
// and then the bar are dropped, and what still does not fit is cut at its
// end.
std::string progressLine(const ProgressLine& line, int columns);

} // namespace pelorin::cli
