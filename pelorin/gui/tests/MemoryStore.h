// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/gui/Window.h"

#include <map>
#include <optional>
#include <string>

// A window's store in memory, for the toolkit's tests.
namespace s::gui::test {

// Keeps integers and texts in separate maps, so one name can hold an int and a text at once; the
// maps are public so tests can fill them before a run or inspect them afterwards.
class MemoryStore final : public IWindowStore {
public:
    // The view is copied into a std::u16string because the map's default comparator only looks up
    // by its own key type; a missing name gives std::nullopt.
    std::optional<std::int32_t> readInt(std::u16string_view name) override {
        const auto it = ints.find(std::u16string(name));
        return it == ints.end() ? std::nullopt : std::optional(it->second);
    }
    // Inserts the name or overwrites its previous value.
    void writeInt(std::u16string_view name, std::int32_t value) override {
        ints[std::u16string(name)] = value;
    }
    std::optional<std::u16string> readText(std::u16string_view name) override {
        const auto it = texts.find(std::u16string(name));
        return it == texts.end() ? std::nullopt : std::optional(it->second);
    }
    // Stores its own copy of the text, so the caller's view only has to last for the call.
    void writeText(std::u16string_view name, std::u16string_view value) override {
        texts[std::u16string(name)] = std::u16string(value);
    }
    std::map<std::u16string, std::int32_t> ints;
    std::map<std::u16string, std::u16string> texts;
};

} // namespace s::gui::test
