// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"
#include "pelorin/base/RegDir.h"
#include "pelorin/base/StrBuffer.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The settings store: a tree of sections, each holding named values. A
// section path lists section names separated by "\" or "/" (MainWindow\View);
// the empty path is the top section. Value names are compared without regard
// to case.
//
// Reads never fail: a missing section or value, or one stored with a size
// that does not fit the type asked for, gives the caller's default. Writes
// create the section when it is missing; a write that fails is reported by
// its result and otherwise ignored. Used from the UI thread only.
namespace s::map {

enum class Expand : bool { No, Yes };

class IMappedData : public base::IObject {
public:
    // Writes pending changes.
    virtual void save() = 0;

    // Creates the section and its missing parents; true when it exists.
    virtual bool openSection(std::u16string_view path) = 0;
    // Deletes the section with everything it holds.
    virtual bool removeSection(std::u16string_view path) = 0;
    // Whether the section exists; creates nothing.
    virtual bool findSection(std::u16string_view path) = 0;
    virtual bool hasValue(std::u16string_view path, std::u16string_view name) = 0;

    virtual std::uint8_t getU8(std::u16string_view path, std::u16string_view name, std::uint8_t fallback) = 0;
    virtual std::uint16_t getU16(std::u16string_view path, std::u16string_view name,
                                 std::uint16_t fallback) = 0;
    virtual std::uint32_t getU32(std::u16string_view path, std::u16string_view name,
                                 std::uint32_t fallback) = 0;
    virtual std::uint64_t getU64(std::u16string_view path, std::u16string_view name,
                                 std::uint64_t fallback) = 0;
    virtual std::int8_t getS8(std::u16string_view path, std::u16string_view name, std::int8_t fallback) = 0;
    virtual std::int16_t getS16(std::u16string_view path, std::u16string_view name,
                                std::int16_t fallback) = 0;
    virtual std::int32_t getS32(std::u16string_view path, std::u16string_view name,
                                std::int32_t fallback) = 0;
    virtual std::int64_t getS64(std::u16string_view path, std::u16string_view name,
                                std::int64_t fallback) = 0;
    virtual float getFloat(std::u16string_view path, std::u16string_view name, float fallback) = 0;
    virtual double getDouble(std::u16string_view path, std::u16string_view name, double fallback) = 0;
    virtual bool getBool(std::u16string_view path, std::u16string_view name, bool fallback) = 0;
    // Replaces out with the stored text, or with fallback. wasExpandable (if
    // given) tells whether the value holds %NAME% references to expand;
    // Expand::Yes expands them.
    virtual str::StrBuffer& getString(str::StrBuffer& out, std::u16string_view path, std::u16string_view name,
                                      std::u16string_view fallback, bool* wasExpandable = nullptr,
                                      Expand expand = Expand::No) = 0;
    // The stored bytes; empty when missing.
    virtual std::vector<std::uint8_t> getBytes(std::u16string_view path, std::u16string_view name) = 0;

    virtual bool removeValue(std::u16string_view path, std::u16string_view name) = 0;

    virtual bool setU8(std::u16string_view path, std::u16string_view name, std::uint8_t value) = 0;
    virtual bool setU16(std::u16string_view path, std::u16string_view name, std::uint16_t value) = 0;
    virtual bool setU32(std::u16string_view path, std::u16string_view name, std::uint32_t value) = 0;
    virtual bool setU64(std::u16string_view path, std::u16string_view name, std::uint64_t value) = 0;
    virtual bool setS8(std::u16string_view path, std::u16string_view name, std::int8_t value) = 0;
    virtual bool setS16(std::u16string_view path, std::u16string_view name, std::int16_t value) = 0;
    virtual bool setS32(std::u16string_view path, std::u16string_view name, std::int32_t value) = 0;
    virtual bool setS64(std::u16string_view path, std::u16string_view name, std::int64_t value) = 0;
    virtual bool setFloat(std::u16string_view path, std::u16string_view name, float value) = 0;
    virtual bool setDouble(std::u16string_view path, std::u16string_view name, double value) = 0;
    virtual bool setBool(std::u16string_view path, std::u16string_view name, bool value) = 0;
    virtual bool setString(std::u16string_view path, std::u16string_view name, std::u16string_view text) = 0;
    virtual bool setExpandString(std::u16string_view path, std::u16string_view name,
                                 std::u16string_view text) = 0;
    virtual bool setBytes(std::u16string_view path, std::u16string_view name,
                          std::span<const std::uint8_t> data) = 0;

    // Calls save() when auto-save is on.
    virtual void saveIfAutoSave() = 0;
    virtual bool getAutoSave() const = 0;
    // While auto-save is on, every setter saves after its write.
    virtual void setAutoSave(bool on) = 0;
};

} // namespace s::map

namespace s::reg::win {

// The settings store in the registry: section P is the key base + "\" + P
// under the root (the base key itself for the empty path). Integers of 8 to
// 32 bits and booleans are stored as REG_DWORD (widened to 32 bits; booleans
// 1 or 0), 64-bit integers and doubles as 8 REG_BINARY bytes, floats as 4,
// texts as REG_SZ or REG_EXPAND_SZ. Reads of 8-, 16- and 32-bit integers and
// booleans need a value of exactly 4 bytes (of any type; a boolean is true
// when it is non-zero, smaller integers take the low bits); 64-bit integers
// and doubles exactly 8 bytes; floats exactly 4. Texts read from REG_SZ and
// REG_EXPAND_SZ values (expanded into at most 520 units when asked); an
// empty value reads as the empty text; other types give the default.
//
// Every write goes to the registry at once, so save() has nothing to do; it
// is still called as the interface says, for stores that keep changes back.
// The last selected section is kept and reused by the next operation on the
// same path.
class MappedData : public map::IMappedData {
public:
    MappedData(Root root, std::u16string_view baseKey);
    ~MappedData() override = default;
    MappedData(const MappedData&) = delete;
    MappedData& operator=(const MappedData&) = delete;

    Root root() const { return m_root; }
    std::u16string_view baseKey() const { return m_baseKey.view(); }
    // The registry key of a section path.
    str::StrBuffer keyPath(std::u16string_view path) const;

    void save() override {}
    bool openSection(std::u16string_view path) override;
    bool removeSection(std::u16string_view path) override;
    bool findSection(std::u16string_view path) override;
    bool hasValue(std::u16string_view path, std::u16string_view name) override;

    std::uint8_t getU8(std::u16string_view path, std::u16string_view name, std::uint8_t fallback) override;
    std::uint16_t getU16(std::u16string_view path, std::u16string_view name, std::uint16_t fallback) override;
    std::uint32_t getU32(std::u16string_view path, std::u16string_view name, std::uint32_t fallback) override;
    std::uint64_t getU64(std::u16string_view path, std::u16string_view name, std::uint64_t fallback) override;
    std::int8_t getS8(std::u16string_view path, std::u16string_view name, std::int8_t fallback) override;
    std::int16_t getS16(std::u16string_view path, std::u16string_view name, std::int16_t fallback) override;
    std::int32_t getS32(std::u16string_view path, std::u16string_view name, std::int32_t fallback) override;
    std::int64_t getS64(std::u16string_view path, std::u16string_view name, std::int64_t fallback) override;
    float getFloat(std::u16string_view path, std::u16string_view name, float fallback) override;
    double getDouble(std::u16string_view path, std::u16string_view name, double fallback) override;
    bool getBool(std::u16string_view path, std::u16string_view name, bool fallback) override;
    str::StrBuffer& getString(str::StrBuffer& out, std::u16string_view path, std::u16string_view name,
                              std::u16string_view fallback, bool* wasExpandable = nullptr,
                              map::Expand expand = map::Expand::No) override;
    std::vector<std::uint8_t> getBytes(std::u16string_view path, std::u16string_view name) override;

    bool removeValue(std::u16string_view path, std::u16string_view name) override;

    bool setU8(std::u16string_view path, std::u16string_view name, std::uint8_t value) override;
    bool setU16(std::u16string_view path, std::u16string_view name, std::uint16_t value) override;
    bool setU32(std::u16string_view path, std::u16string_view name, std::uint32_t value) override;
    bool setU64(std::u16string_view path, std::u16string_view name, std::uint64_t value) override;
    bool setS8(std::u16string_view path, std::u16string_view name, std::int8_t value) override;
    bool setS16(std::u16string_view path, std::u16string_view name, std::int16_t value) override;
    bool setS32(std::u16string_view path, std::u16string_view name, std::int32_t value) override;
    bool setS64(std::u16string_view path, std::u16string_view name, std::int64_t value) override;
    bool setFloat(std::u16string_view path, std::u16string_view name, float value) override;
    bool setDouble(std::u16string_view path, std::u16string_view name, double value) override;
    bool setBool(std::u16string_view path, std::u16string_view name, bool value) override;
    bool setString(std::u16string_view path, std::u16string_view name, std::u16string_view text) override;
    bool setExpandString(std::u16string_view path, std::u16string_view name,
                         std::u16string_view text) override;
    bool setBytes(std::u16string_view path, std::u16string_view name,
                  std::span<const std::uint8_t> data) override;

    void saveIfAutoSave() override;
    bool getAutoSave() const override { return m_autoSave; }
    void setAutoSave(bool on) override { m_autoSave = on; }

    const char16_t* className() const override { return u"s_reg_win_MappedData"; }
    // A store on the same root and base key.
    MappedData* newInstance() const override { return new MappedData(m_root, m_baseKey.view()); }

private:
    // The section's key, selecting it (and keeping it for the next call).
    RegDir& select(std::u16string_view path);
    platform::registry::Key key(std::u16string_view path);
    // Saves after a write when auto-save is on; answers the write's result.
    bool written(bool result);

    Root m_root;
    str::StrBuffer m_baseKey;
    str::StrBuffer m_selectedPath;
    bool m_hasSelection = false;
    RegDir m_selected;
    bool m_autoSave = false;
};

} // namespace s::reg::win

namespace s::reg {
using win::MappedData;
using win::Root;
} // namespace s::reg
