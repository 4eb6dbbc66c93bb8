// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/MappedData.h"

#include "platform/Text.h"

namespace s::reg::win {

namespace {

// Names passed to platform::registry::Key are converted to UTF-8, while RegDir takes the UTF-16
// name as it is.
std::string utf8(std::u16string_view name) {
    return platform::toUtf8(name);
}

} // namespace

// The root is set once on the single cached RegDir; select only changes its sub-path afterwards.
MappedData::MappedData(Root root, std::u16string_view baseKey) : m_root(root), m_baseKey(baseKey) {
    m_selected.setRoot(root);
}

// The base key and the section path are joined with a backslash: base "A\B" and path "C" give
// "A\B\C". An empty path gives the base key alone.
str::StrBuffer MappedData::keyPath(std::u16string_view path) const {
    str::StrBuffer full(m_baseKey.view());
    if (!path.empty())
        full.append(u'\\').append(path);
    return full;
}

// One RegDir is reused and repointed only when the path differs from the last one selected, so a
// run of calls in one section skips setSubPath. The returned reference is that same object, which
// the next select with another path repoints.
RegDir& MappedData::select(std::u16string_view path) {
    if (!m_hasSelection || m_selectedPath.view() != path) {
        m_selected.setSubPath(keyPath(path).view());
        m_selectedPath.set(path);
        m_hasSelection = true;
    }
    return m_selected;
}

// The 8- and 16-bit getters and setters go through this platform key of the selected section
// instead of RegDir's typed reads and writes.
platform::registry::Key MappedData::key(std::u16string_view path) {
    return select(path).key();
}

// The autosave follows every write whether it succeeded or not. The write's own result is passed
// back unchanged.
bool MappedData::written(bool result) {
    saveIfAutoSave();
    return result;
}

void MappedData::saveIfAutoSave() {
    if (m_autoSave)
        save();
}

// Opening, removing and finding sections do not go through written, so they never trigger an
// autosave.
bool MappedData::openSection(std::u16string_view path) {
    return select(path).create();
}

bool MappedData::removeSection(std::u16string_view path) {
    return select(path).removeKey();
}

bool MappedData::findSection(std::u16string_view path) {
    return select(path).exists();
}

bool MappedData::hasValue(std::u16string_view path, std::u16string_view name) {
    return select(path).hasValue(name);
}

std::uint8_t MappedData::getU8(std::u16string_view path, std::u16string_view name, std::uint8_t fallback) {
    return key(path).getU8(utf8(name), fallback);
}

std::uint16_t MappedData::getU16(std::u16string_view path, std::u16string_view name, std::uint16_t fallback) {
    return key(path).getU16(utf8(name), fallback);
}

std::uint32_t MappedData::getU32(std::u16string_view path, std::u16string_view name, std::uint32_t fallback) {
    // The 32- and 64-bit integers, floats, doubles, bools, strings and bytes are read and written
    // through RegDir with the UTF-16 name.
    return select(path).readU32(name, fallback);
}

std::uint64_t MappedData::getU64(std::u16string_view path, std::u16string_view name, std::uint64_t fallback) {
    return select(path).readU64(name, fallback);
}

std::int8_t MappedData::getS8(std::u16string_view path, std::u16string_view name, std::int8_t fallback) {
    return key(path).getS8(utf8(name), fallback);
}

std::int16_t MappedData::getS16(std::u16string_view path, std::u16string_view name, std::int16_t fallback) {
    return key(path).getS16(utf8(name), fallback);
}

std::int32_t MappedData::getS32(std::u16string_view path, std::u16string_view name, std::int32_t fallback) {
    return select(path).readS32(name, fallback);
}

std::int64_t MappedData::getS64(std::u16string_view path, std::u16string_view name, std::int64_t fallback) {
    return select(path).readS64(name, fallback);
}

float MappedData::getFloat(std::u16string_view path, std::u16string_view name, float fallback) {
    return select(path).readFloat(name, fallback);
}

double MappedData::getDouble(std::u16string_view path, std::u16string_view name, double fallback) {
    return select(path).readDouble(name, fallback);
}

bool MappedData::getBool(std::u16string_view path, std::u16string_view name, bool fallback) {
    return select(path).readBool(name, fallback);
}

str::StrBuffer& MappedData::getString(str::StrBuffer& out, std::u16string_view path, std::u16string_view name,
                                      std::u16string_view fallback, bool* wasExpandable, map::Expand expand) {
    // out is cleared first so that nothing from an earlier use of the buffer remains. map::Expand
    // is turned into RegDir's bool, and wasExpandable is handed on.
    out.clear();
    return select(path).readString(out, name, fallback, expand == map::Expand::Yes, wasExpandable);
}

std::vector<std::uint8_t> MappedData::getBytes(std::u16string_view path, std::u16string_view name) {
    return select(path).readBytes(name);
}

bool MappedData::removeValue(std::u16string_view path, std::u16string_view name) {
    // Removing a value counts as a write, so it may trigger an autosave.
    return written(select(path).removeValue(name));
}

bool MappedData::setU8(std::u16string_view path, std::u16string_view name, std::uint8_t value) {
    // Success here is whether the Key setter's result holds a value (has_value()).
    return written(key(path).setU8(utf8(name), value).has_value());
}

bool MappedData::setU16(std::u16string_view path, std::u16string_view name, std::uint16_t value) {
    return written(key(path).setU16(utf8(name), value).has_value());
}

bool MappedData::setU32(std::u16string_view path, std::u16string_view name, std::uint32_t value) {
    return written(select(path).writeU32(name, value));
}

bool MappedData::setU64(std::u16string_view path, std::u16string_view name, std::uint64_t value) {
    return written(select(path).writeU64(name, value));
}

bool MappedData::setS8(std::u16string_view path, std::u16string_view name, std::int8_t value) {
    return written(key(path).setS8(utf8(name), value).has_value());
}

bool MappedData::setS16(std::u16string_view path, std::u16string_view name, std::int16_t value) {
    return written(key(path).setS16(utf8(name), value).has_value());
}

bool MappedData::setS32(std::u16string_view path, std::u16string_view name, std::int32_t value) {
    return written(select(path).writeS32(name, value));
}

bool MappedData::setS64(std::u16string_view path, std::u16string_view name, std::int64_t value) {
    return written(select(path).writeS64(name, value));
}

bool MappedData::setFloat(std::u16string_view path, std::u16string_view name, float value) {
    return written(select(path).writeFloat(name, value));
}

bool MappedData::setDouble(std::u16string_view path, std::u16string_view name, double value) {
    return written(select(path).writeDouble(name, value));
}

bool MappedData::setBool(std::u16string_view path, std::u16string_view name, bool value) {
    return written(select(path).writeBool(name, value));
}

bool MappedData::setString(std::u16string_view path, std::u16string_view name, std::u16string_view text) {
    // setString and setExpandString differ only in which RegDir writer they call.
    return written(select(path).writeString(name, text));
}

bool MappedData::setExpandString(std::u16string_view path, std::u16string_view name,
                                 std::u16string_view text) {
    return written(select(path).writeExpandString(name, text));
}

bool MappedData::setBytes(std::u16string_view path, std::u16string_view name,
                          std::span<const std::uint8_t> data) {
    return written(select(path).writeBytes(name, data));
}

} // namespace s::reg::win
