// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pelorin/base/Object.h"
#include "pelorin/base/StrArray.h"
#include "pelorin/base/StrBuffer.h"
#include "platform/Registry.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace s::reg {

class IRegDir : public base::IObject, public base::IPoolable {};

} // namespace s::reg

namespace s::reg::win {

using Root = platform::registry::Hive;

// One registry key, by root and sub-path. Reads that fail give the caller's
// default; writes report success. Nothing is cached: every call goes to the
// hive, so two programs see each other's changes at once.
class RegDir final : public IRegDir {
public:
    RegDir() = default;
    [[nodiscard]] static RegDir* take();

    void setRoot(Root root);
    // Root and sub-path in one text: "HKEY_CURRENT_USER\Software\...". A text
    // that starts with no root name selects HKEY_CURRENT_USER and the
    // sub-path "InvalidKey", so a bad path never touches a real key.
    void setPath(std::u16string_view fullPath);
    // The sub-path below the root ("\" separated).
    void setSubPath(std::u16string_view subPath);

    Root root() const { return m_root; }
    std::u16string_view rootName() const { return m_rootName.view(); }
    std::u16string_view subPath() const { return m_subPath.view(); }
    // The name of the last value a read asked for.
    std::u16string_view lastValueName() const { return m_lastValueName.view(); }

    bool exists() const;
    bool create() const;
    // Deletes this key with everything below it.
    bool removeKey() const;
    bool removeValue(std::u16string_view name) const;
    bool hasValue(std::u16string_view name);

    // A REG_SZ value as stored; a REG_EXPAND_SZ value as stored or, when
    // expand is asked for, with %NAME% references expanded (at most 520
    // units); an empty value as the empty text; anything else gives
    // fallback. wasExpandable (if given) tells whether the value was a
    // REG_EXPAND_SZ.
    str::StrBuffer& readString(str::StrBuffer& out, std::u16string_view name, std::u16string_view fallback,
                               bool expand = false, bool* wasExpandable = nullptr);

    std::uint32_t readU32(std::u16string_view name, std::uint32_t fallback);
    std::int32_t readS32(std::u16string_view name, std::int32_t fallback);
    std::uint64_t readU64(std::u16string_view name, std::uint64_t fallback);
    std::int64_t readS64(std::u16string_view name, std::int64_t fallback);
    bool readBool(std::u16string_view name, bool fallback);
    float readFloat(std::u16string_view name, float fallback);
    double readDouble(std::u16string_view name, double fallback);
    std::vector<std::uint8_t> readBytes(std::u16string_view name);

    bool writeU32(std::u16string_view name, std::uint32_t value) const;
    bool writeS32(std::u16string_view name, std::int32_t value) const;
    bool writeU64(std::u16string_view name, std::uint64_t value) const;
    bool writeS64(std::u16string_view name, std::int64_t value) const;
    bool writeBool(std::u16string_view name, bool value) const;
    bool writeFloat(std::u16string_view name, float value) const;
    bool writeDouble(std::u16string_view name, double value) const;
    bool writeString(std::u16string_view name, std::u16string_view text) const;
    bool writeExpandString(std::u16string_view name, std::u16string_view text) const;
    bool writeBytes(std::u16string_view name, std::span<const std::uint8_t> data) const;

    // Names of the sub-keys and of the values, appended to out.
    bool listSubKeys(str::StrArray& out) const;
    bool listValues(str::StrArray& out) const;

    // The key the store works on.
    platform::registry::Key key() const;

    const char16_t* className() const override { return u"s_reg_win_RegDir"; }
    RegDir* newInstance() const override { return take(); }
    void release() override;
    void reset() override;

private:
    std::string noteName(std::u16string_view name);

    Root m_root = Root::CurrentUser;
    str::StrBuffer m_rootName{u"HKEY_CURRENT_USER"};
    str::StrBuffer m_subPath;
    str::StrBuffer m_lastValueName;
};

} // namespace s::reg::win

namespace s::reg {
using win::RegDir;
} // namespace s::reg
