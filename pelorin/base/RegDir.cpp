// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/RegDir.h"

#include "pelorin/base/EasyPooler.h"
#include "platform/Text.h"

namespace s::reg::win {

namespace registry = platform::registry;

// Draws a RegDir from the RegDir class pool; pair each take() with release(), which gives the
// object back to that same pool.
RegDir* RegDir::take() {
    return thread::ClassPool<RegDir>::take();
}

void RegDir::release() {
    thread::ClassPool<RegDir>::give(this);
}

// Puts the object back to the root a new RegDir starts with and empties both the sub-path and the
// last value name. setRoot() also refreshes the root name.
void RegDir::reset() {
    setRoot(Root::CurrentUser);
    m_subPath.clear();
    m_lastValueName.clear();
}

// Every root change goes through here, so m_rootName always matches m_root and rootName() never
// shows a stale hive.
void RegDir::setRoot(Root root) {
    m_root = root;
    m_rootName.set(platform::toUtf16(registry::hiveName(root)));
}

// Each root name is tried in turn, as a prefix followed by a backslash or as the whole text.
// Matching is exact and case-sensitive. For example, "HKEY_CURRENT_USER\Software\App" gives root
// CurrentUser and sub-path "Software\App". "HKEY_CURRENT_USER" alone gives an empty sub-path, and
// so does "HKEY_CURRENT_USER\".
void RegDir::setPath(std::u16string_view fullPath) {
    static constexpr Root kRoots[] = {Root::Users, Root::LocalMachine, Root::CurrentUser, Root::CurrentConfig,
                                      Root::ClassesRoot};
    for (const Root root : kRoots) {
        const std::u16string name = platform::toUtf16(registry::hiveName(root));
        // The separator check keeps a longer name that merely starts with a root name, such as
        // "HKEY_CURRENT_USERX", from matching.
        if (fullPath.size() > name.size() && fullPath.starts_with(name) && fullPath[name.size()] == u'\\') {
            setRoot(root);
            m_subPath.set(fullPath.substr(name.size() + 1));
            return;
        }
        if (fullPath == name) {
            setRoot(root);
            m_subPath.clear();
            return;
        }
    }
    setRoot(Root::CurrentUser);
    m_subPath.set(u"InvalidKey");
}

void RegDir::setSubPath(std::u16string_view subPath) {
    m_subPath.set(subPath);
}

// A fresh Key is built on every call from the root and the UTF-8 form of the sub-path. This is why
// every operation goes straight to the hive.
registry::Key RegDir::key() const {
    return registry::Key(m_root, platform::toUtf8(m_subPath.view()));
}

// Records the name for lastValueName() and returns its UTF-8 form. Only the reads and hasValue()
// call it, so writes and removeValue() leave lastValueName() unchanged and can stay const.
std::string RegDir::noteName(std::u16string_view name) {
    m_lastValueName.set(name);
    return platform::toUtf8(name);
}

bool RegDir::exists() const {
    return key().exists();
}
bool RegDir::create() const {
    return key().create().has_value();
}
bool RegDir::removeKey() const {
    return key().remove().has_value();
}
bool RegDir::removeValue(std::u16string_view name) const {
    return key().removeValue(platform::toUtf8(name)).has_value();
}
bool RegDir::hasValue(std::u16string_view name) {
    return key().hasValue(noteName(name));
}

str::StrBuffer& RegDir::readString(str::StrBuffer& out, std::u16string_view name,
                                   std::u16string_view fallback, bool expand, bool* wasExpandable) {
    // A failed read leaves read empty. In that case wasExpandable is set to false and fallback is
    // used.
    const auto read = key().readString(noteName(name), expand ? registry::Expand::Yes : registry::Expand::No);
    if (wasExpandable)
        *wasExpandable = read && read->expandable;
    // The text is appended to out, so whatever out already held is kept in front of it.
    return out.append(read ? std::u16string_view(read->text) : fallback);
}

std::uint32_t RegDir::readU32(std::u16string_view name, std::uint32_t fallback) {
    return key().getU32(noteName(name), fallback);
}
std::int32_t RegDir::readS32(std::u16string_view name, std::int32_t fallback) {
    return key().getS32(noteName(name), fallback);
}
std::uint64_t RegDir::readU64(std::u16string_view name, std::uint64_t fallback) {
    return key().getU64(noteName(name), fallback);
}
std::int64_t RegDir::readS64(std::u16string_view name, std::int64_t fallback) {
    return key().getS64(noteName(name), fallback);
}
bool RegDir::readBool(std::u16string_view name, bool fallback) {
    return key().getBool(noteName(name), fallback);
}
float RegDir::readFloat(std::u16string_view name, float fallback) {
    return key().getFloat(noteName(name), fallback);
}
double RegDir::readDouble(std::u16string_view name, double fallback) {
    return key().getDouble(noteName(name), fallback);
}
std::vector<std::uint8_t> RegDir::readBytes(std::u16string_view name) {
    return key().getBytes(noteName(name));
}

// Writes convert the name directly rather than through noteName(). Each write answers whether the
// platform call succeeded.
bool RegDir::writeU32(std::u16string_view name, std::uint32_t value) const {
    return key().setU32(platform::toUtf8(name), value).has_value();
}
bool RegDir::writeS32(std::u16string_view name, std::int32_t value) const {
    return key().setS32(platform::toUtf8(name), value).has_value();
}
bool RegDir::writeU64(std::u16string_view name, std::uint64_t value) const {
    return key().setU64(platform::toUtf8(name), value).has_value();
}
bool RegDir::writeS64(std::u16string_view name, std::int64_t value) const {
    return key().setS64(platform::toUtf8(name), value).has_value();
}
bool RegDir::writeBool(std::u16string_view name, bool value) const {
    return key().setBool(platform::toUtf8(name), value).has_value();
}
bool RegDir::writeFloat(std::u16string_view name, float value) const {
    return key().setFloat(platform::toUtf8(name), value).has_value();
}
bool RegDir::writeDouble(std::u16string_view name, double value) const {
    return key().setDouble(platform::toUtf8(name), value).has_value();
}
bool RegDir::writeString(std::u16string_view name, std::u16string_view text) const {
    return key().setString(platform::toUtf8(name), text).has_value();
}
bool RegDir::writeExpandString(std::u16string_view name, std::u16string_view text) const {
    return key().setExpandString(platform::toUtf8(name), text).has_value();
}
bool RegDir::writeBytes(std::u16string_view name, std::span<const std::uint8_t> data) const {
    return key().setBytes(platform::toUtf8(name), data).has_value();
}

// A missing key answers false and leaves out untouched. An existing key with no sub-keys answers
// true and adds nothing. Names are appended and out is not cleared first.
bool RegDir::listSubKeys(str::StrArray& out) const {
    const registry::Key k = key();
    if (!k.exists())
        return false;
    for (const auto& name : k.subKeyNames())
        out.add(platform::toUtf16(name));
    return true;
}

bool RegDir::listValues(str::StrArray& out) const {
    const registry::Key k = key();
    if (!k.exists())
        return false;
    for (const auto& value : k.values())
        out.add(platform::toUtf16(value.name));
    return true;
}

} // namespace s::reg::win
