// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/AppWindow.h"

namespace s::app {

namespace {

constexpr std::u16string_view kDoNothing = u"DoNothing";
constexpr std::u16string_view kIconize = u"Iconize";
constexpr std::u16string_view kClose = u"Close";

// Maps an action to its stored name; DoNothing, and any value outside the three named ones, falls
// through to "DoNothing".
std::u16string_view actionName(MiddleClickAction action) {
    switch (action) {
    case MiddleClickAction::Iconize:
        return kIconize;
    case MiddleClickAction::Close:
        return kClose;
    case MiddleClickAction::DoNothing:
        break;
    }
    return kDoNothing;
}

} // namespace

AppWindow::AppWindow(map::IMappedData& store, std::u16string_view name, Defaults defaults)
    : m_store(store), m_name(name), m_defaults(defaults) {
    // Computed once here, e.g. "MainWindow\View" for the main window, and used by every view read
    // and write.
    m_viewSection = sectionPath(u"View");
}

str::StrBuffer AppWindow::sectionPath(std::u16string_view subSection) const {
    str::StrBuffer path(m_name.view());
    // An empty subSection gives the window's own section, the name alone, where skin() keeps its
    // value.
    if (!subSection.empty())
        path.append(u'\\').append(subSection);
    return path;
}

// All the view helpers work in m_viewSection, so each public getter and setter only names its
// value and, for reads, its default.
std::int32_t AppWindow::viewS32(std::u16string_view name, std::int32_t fallback) {
    return m_store.getS32(m_viewSection.view(), name, fallback);
}

bool AppWindow::viewBool(std::u16string_view name, bool fallback) {
    return m_store.getBool(m_viewSection.view(), name, fallback);
}

void AppWindow::setViewS32(std::u16string_view name, std::int32_t value) {
    m_store.setS32(m_viewSection.view(), name, value);
}

void AppWindow::setViewBool(std::u16string_view name, bool value) {
    m_store.setBool(m_viewSection.view(), name, value);
}

bool AppWindow::hasX() {
    return m_store.hasValue(m_viewSection.view(), u"X");
}
bool AppWindow::hasY() {
    return m_store.hasValue(m_viewSection.view(), u"Y");
}
bool AppWindow::hasWidth() {
    return m_store.hasValue(m_viewSection.view(), u"Width");
}
bool AppWindow::hasHeight() {
    return m_store.hasValue(m_viewSection.view(), u"Height");
}

// A value of the wrong size reads as absent, as every other read of the
// store treats it: 32-bit reads need exactly 4 bytes.
std::optional<std::int32_t> AppWindow::viewOptionalS32(std::u16string_view name) {
    // Reads the raw bytes rather than calling getS32, so that an absent value can be told apart
    // from a stored one where getS32 would return a fallback.
    const std::vector<std::uint8_t> bytes = m_store.getBytes(m_viewSection.view(), name);
    if (bytes.size() != 4)
        return std::nullopt;
    // Little-endian: bytes {0x10, 0x27, 0, 0} give 0x2710 = 10000, and {0xFF, 0xFF, 0xFF, 0xFF}
    // give -1; the last byte is widened to 32-bit unsigned first so a byte of 0x80 or more is not
    // shifted into int's sign bit.
    const std::uint32_t value =
        bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    return static_cast<std::int32_t>(value);
}

// The position has no default: an absent X or Y comes back empty, while width() and height() fall
// back on the Defaults.
std::optional<std::int32_t> AppWindow::x() {
    return viewOptionalS32(u"X");
}
std::optional<std::int32_t> AppWindow::y() {
    return viewOptionalS32(u"Y");
}
std::int32_t AppWindow::width() {
    return viewS32(u"Width", m_defaults.width);
}
std::int32_t AppWindow::height() {
    return viewS32(u"Height", m_defaults.height);
}
void AppWindow::setX(std::int32_t value) {
    setViewS32(u"X", value);
}
void AppWindow::setY(std::int32_t value) {
    setViewS32(u"Y", value);
}
void AppWindow::setWidth(std::int32_t value) {
    setViewS32(u"Width", value);
}
void AppWindow::setHeight(std::int32_t value) {
    setViewS32(u"Height", value);
}
bool AppWindow::maximized() {
    return viewBool(u"Maximized", false);
}
void AppWindow::setMaximized(bool on) {
    setViewBool(u"Maximized", on);
}

bool AppWindow::keepOnTop() {
    return viewBool(u"KeepOnTop", false);
}
void AppWindow::setKeepOnTop(bool on) {
    setViewBool(u"KeepOnTop", on);
}
bool AppWindow::easyDrag() {
    // Easy drag and right-click transform default to on, keep-on-top to off.
    return viewBool(u"EasyDrag", true);
}
void AppWindow::setEasyDrag(bool on) {
    setViewBool(u"EasyDrag", on);
}
bool AppWindow::rightClickTransform() {
    return viewBool(u"RightClickTransform", true);
}
void AppWindow::setRightClickTransform(bool on) {
    setViewBool(u"RightClickTransform", on);
}

MiddleClickAction AppWindow::onMiddleClick() {
    str::StrBuffer stored;
    // When nothing is stored, the default action's name stands in, so with Defaults{} this reads
    // as Close; stored text is matched exactly against the two names.
    m_store.getString(stored, m_viewSection.view(), u"OnMClick", actionName(m_defaults.middleClick));
    if (stored == kIconize)
        return MiddleClickAction::Iconize;
    if (stored == kClose)
        return MiddleClickAction::Close;
    // "DoNothing" and every unrecognized text land here.
    return MiddleClickAction::DoNothing;
}

void AppWindow::setOnMiddleClick(MiddleClickAction action) {
    m_store.setString(m_viewSection.view(), u"OnMClick", actionName(action));
}

bool AppWindow::compactView() {
    return viewBool(u"CompactView", true);
}
void AppWindow::setCompactView(bool on) {
    setViewBool(u"CompactView", on);
}
std::int32_t AppWindow::smallWidth() {
    // The compact and large sizes have fixed defaults, 265 x 280 and 450 x 300, that do not depend
    // on Defaults.
    return viewS32(u"SmallWidth", 265);
}
std::int32_t AppWindow::smallHeight() {
    return viewS32(u"SmallHeight", 280);
}
std::int32_t AppWindow::largeWidth() {
    return viewS32(u"LargeWidth", 450);
}
std::int32_t AppWindow::largeHeight() {
    return viewS32(u"LargeHeight", 300);
}

void AppWindow::setSmallSize(std::int32_t width, std::int32_t height) {
    // Written as two separate values; the pair has no single stored form.
    setViewS32(u"SmallWidth", width);
    setViewS32(u"SmallHeight", height);
}

void AppWindow::setLargeSize(std::int32_t width, std::int32_t height) {
    setViewS32(u"LargeWidth", width);
    setViewS32(u"LargeHeight", height);
}

str::StrBuffer& AppWindow::convertTo(str::StrBuffer& out) {
    return m_store.getString(out, m_viewSection.view(), u"ConvertTo", u"");
}

void AppWindow::setConvertTo(std::u16string_view rowText) {
    m_store.setString(m_viewSection.view(), u"ConvertTo", rowText);
}

str::StrBuffer AppWindow::formatSectionPath(std::u16string_view formatKey) const {
    // For example "MainWindow\ConvertTo2\<format key>", a subsection of the window's own section,
    // beside View rather than inside it.
    str::StrBuffer path = sectionPath(u"ConvertTo2");
    path.append(u'\\').append(formatKey);
    return path;
}

bool AppWindow::hasFormatOption(std::u16string_view formatKey, std::u16string_view valueName) {
    return m_store.hasValue(formatSectionPath(formatKey).view(), valueName);
}

std::int32_t AppWindow::formatOption(std::u16string_view formatKey, std::u16string_view valueName,
                                     std::int32_t fallback) {
    return m_store.getS32(formatSectionPath(formatKey).view(), valueName, fallback);
}

void AppWindow::setFormatOption(std::u16string_view formatKey, std::u16string_view valueName,
                                std::int32_t value) {
    m_store.setS32(formatSectionPath(formatKey).view(), valueName, value);
}

str::StrBuffer& AppWindow::skin(str::StrBuffer& out, std::u16string_view fallback) {
    // Stored in the window's own section, not in View.
    return m_store.getString(out, m_name.view(), u"Skin", fallback);
}

void AppWindow::setSkin(std::u16string_view themeName) {
    m_store.setString(m_name.view(), u"Skin", themeName);
}

} // namespace s::app
