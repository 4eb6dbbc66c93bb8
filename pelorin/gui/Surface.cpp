// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Surface.h"

#include "pelorin/gui/Font.h"
#include "platform/qt/QtText.h"

#include <QChar>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace s::gui::drawer {

namespace {

using platform::qt::toQString;

QColor toQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

int qtFlags(unsigned flags) {
    int result = 0;
    result |= (flags & TextHCentre) ? Qt::AlignHCenter : Qt::AlignLeft;
    result |= (flags & TextVCentre) ? Qt::AlignVCenter : Qt::AlignTop;
    if (flags & TextWordBreak)
        result |= Qt::TextWordWrap;
    if (flags & TextSingleLine)
        result |= Qt::TextSingleLine;
    // Win32 turned "&" into an underline unless told not to; our texts never
    // carry mnemonics, so "&" is shown as is in both cases.
    return result;
}

} // namespace

ImageSurface::ImageSurface(int w, int h, Rgb background, double scale)
    : m_image(static_cast<int>(std::ceil(std::max(w, 0) * scale)),
              static_cast<int>(std::ceil(std::max(h, 0) * scale)), QImage::Format_RGB32),
      m_width(std::max(w, 0)), m_height(std::max(h, 0)), m_scale(scale) {
    // QPainter works in coordinates on an image with a device pixel ratio.
    m_image.setDevicePixelRatio(scale);
    clear(background);
}

void ImageSurface::clear(Rgb colour) {
    m_image.fill(toQColor(colour));
}

void ImageSurface::fillRect(int x, int y, int w, int h, Rgb colour) {
    if (w <= 0 || h <= 0)
        return;
    QPainter painter(&m_image);
    painter.fillRect(x, y, w, h, toQColor(colour));
}

void ImageSurface::setPixel(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    if (m_scale == 1.0)
        m_image.setPixel(x, y, qRgb(colour.r, colour.g, colour.b));
    else
        fillRect(x, y, 1, 1, colour);
}

Rgb ImageSurface::pixel(int x, int y) const {
    const QRgb value = m_image.pixel(static_cast<int>(x * m_scale), static_cast<int>(y * m_scale));
    return Rgb{static_cast<std::uint8_t>(qRed(value)), static_cast<std::uint8_t>(qGreen(value)),
               static_cast<std::uint8_t>(qBlue(value))};
}

void ImageSurface::drawText(const Rect& rect, std::u16string_view text, const Font& font, unsigned flags,
                            Rgb colour, int dx, int dy) {
    if (rect.isEmpty() || text.empty())
        return;
    QPainter painter(&m_image);
    painter.setFont(font.qfont());
    painter.setPen(toQColor(colour));
    const QRect box(rect.left + dx, rect.top + dy, rect.width(), rect.height());
    QString shown = m_rightToLeft ? toQString(keepLeftToRightWordsWhole(text)) : toQString(text);
    int alignment = qtFlags(flags);
    if (m_rightToLeft) {
        // Each line takes the direction of its own first letters; it starts
        // at the right whatever they are.
        painter.setLayoutDirection(Qt::LayoutDirectionAuto);
        if (!(flags & TextHCentre))
            alignment = (alignment & ~Qt::AlignLeft) | Qt::AlignRight | Qt::AlignAbsolute;
    }
    if (m_rightToLeft && (flags & TextWordBreak)) {
        // Wrapped right-to-left lines laid out here: each line ends at the
        // right edge by its own width, where the painter's wrapping lets a
        // line's trailing space push its first word past the left edge.
        shown.replace(QChar(u'\n'), QChar::LineSeparator);
        QTextLayout layout(shown, font.qfont(), &m_image);
        QTextOption option((flags & TextHCentre ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignAbsolute);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(Qt::LayoutDirectionAuto);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        const qreal top = flags & TextVCentre ? box.top() + (box.height() - y) / 2 : box.top();
        layout.draw(&painter, QPointF(box.left(), top));
        return;
    }
    if (flags & TextEndEllipsis)
        shown = QFontMetrics(font.qfont())
                    .elidedText(shown, m_rightToLeft ? Qt::ElideLeft : Qt::ElideRight, rect.width());
    painter.drawText(box, alignment, shown);
}

void ImageSurface::fillEllipse(const Rect& rect, Rgb colour) {
    if (rect.isEmpty())
        return;
    QPainter painter(&m_image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(colour));
    painter.drawEllipse(QRect(rect.left, rect.top, rect.width(), rect.height()));
}

void ImageSurface::copyScaled(const ISurface& from, const Rect& source, const Rect& target) {
    const auto* image = dynamic_cast<const ImageSurface*>(&from);
    if (!image || source.isEmpty() || target.isEmpty())
        return;
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in the other image's device pixels.
    const double s = image->m_scale;
    painter.drawImage(QRectF(target.left, target.top, target.width(), target.height()), image->m_image,
                      QRectF(source.left * s, source.top * s, source.width() * s, source.height() * s));
}

namespace {

// The height the text engine gives the text's lines. Glyphs of another
// script come from fallback fonts (Noto CJK, an Arabic face) whose ascent
// and descent exceed the chosen font's: a line is as tall as the tallest
// font it uses, or its glyphs are cut at the bottom.
int laidOutHeight(const QString& text, const QFont& font, bool wrap, int width) {
    const QFontMetricsF metrics(font);
    QString lines = text;
    lines.replace(QChar(u'\n'), QChar::LineSeparator);
    QTextLayout layout(lines, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrap && width > 0 ? width : 1.0e6);
        if (count++ > 0)
            height += std::max<qreal>(0, metrics.leading());
        height += std::max(line.ascent(), metrics.ascent()) + std::max(line.descent(), metrics.descent());
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(height));
}

} // namespace

TextSize ImageSurface::measureText(std::u16string_view text, const Font& font, unsigned flags,
                                   int maxWidth) const {
    const QFontMetrics metrics(font.qfont());
    const QString shown = toQString(text);
    if (flags & TextWordBreak) {
        const QRect bounds =
            metrics.boundingRect(QRect(0, 0, maxWidth > 0 ? maxWidth : 10000, 100000), qtFlags(flags), shown);
        const int wrapWidth = maxWidth > 0 ? maxWidth : 10000;
        return TextSize{bounds.width(),
                        std::max(bounds.height(), laidOutHeight(shown, font.qfont(), true, wrapWidth))};
    }
    return TextSize{metrics.horizontalAdvance(shown),
                    std::max(metrics.height(), laidOutHeight(shown, font.qfont(), false, 0))};
}

} // namespace s::gui::drawer

namespace s::gui {

namespace {

bool isRightToLeftLetter(char16_t c) {
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
        return true;
    default:
        return false;
    }
}

bool isLeftToRightMark(char16_t c) {
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirL || direction == QChar::DirEN;
}

} // namespace

std::u16string keepLeftToRightWordsWhole(std::u16string_view text) {
    // A word is left to right when it has such letters or digits and no
    // right-to-left letter. Its leading neutrals ("." and "_" of a file name)
    // would take the direction of the text around it and move to the
    // word's other end: a left-to-right mark before them keeps them in
    // place. Marks work where embeddings do not: across wrapped lines.
    const auto isBreak = [](char16_t c) { return c == u' ' || c == u'\n' || c == u'\t'; };
    std::u16string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        if (isBreak(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !isBreak(text[end]))
            ++end;
        const std::u16string_view word = text.substr(i, end - i);
        const bool leftToRight =
            std::ranges::any_of(word, isLeftToRightMark) && std::ranges::none_of(word, isRightToLeftLetter);
        std::size_t start = 0;
        while (start < word.size() && (word[start] == u'(' || word[start] == u'['))
            ++start;
        if (leftToRight && start < word.size() && !isLeftToRightMark(word[start])) {
            out += word.substr(0, start);
            out += u'\u200E';
            out += word.substr(start);
        } else {
            out += word;
        }
        i = end;
    }
    return out;
}

} // namespace s::gui
