// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>

namespace s::test {

// Prints a table case by its name, so that test listings and failure
// messages show "AbcBeforeAbd" instead of the case's bytes. Brought into a
// test file's namespace with a using-declaration, where argument-dependent
// lookup finds it for that file's case structs.
template <class Case>
requires requires(const Case& c) {
    *static_cast<std::ostream*>(nullptr) << c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

} // namespace s::test
