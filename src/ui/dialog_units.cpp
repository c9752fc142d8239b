/*
 * Turns template dialog units into pixels from one font's measured letter width and height, and
 * chooses fonts whose printable ASCII characters line up in columns. A DialogUnits is built once
 * per font and then converts rectangles edge by edge. InColumns keeps the given font when it
 * passes DrawsInColumns, and otherwise searches the Latin families through ColumnFamily.
 */
#include "ui/dialog_units.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ui {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetricsF metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The floor of one pixel keeps the unit positive even when the font measures as zero wide.
    m_baseX = std::max(1.0, metrics.horizontalAdvance(letters) / qreal(letters.size()));
    m_baseY = std::max(1.0, std::ceil(metrics.height()));
}

DialogUnits::DialogUnits(const QWidget* widget) : DialogUnits(widget->font()) {}

int DialogUnits::X(int dlu) const {
    // With a base of 7 pixels, 10 units give 10 * 7 / 4 = 17.5, which rounds to 18.
    return int(std::lround(dlu * m_baseX / 4));
}

int DialogUnits::Y(int dlu) const {
    return int(std::lround(dlu * m_baseY / 8));
}

QRect DialogUnits::operator()(int x, int y, int w, int h) const {
    const int left = X(x), top = Y(y);
    // The width comes from the rounded right edge minus the rounded left edge. With a base of 6, x
    // = 1 and w = 1 give left 2 and right 3, so the width is 1 and the next control starts at 3.
    return QRect(left, top, X(x + w) - left, Y(y + h) - top);
}

QFont FormFont(double points) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    return font;
}

bool DrawsInColumns(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('0'));
    // Every character from space to tilde must match the advance of '0' exactly.
    for (char c = 0x20; c < 0x7F; ++c) {
        const QChar ch = QLatin1Char(c);
        if (!metrics.inFont(ch) || metrics.horizontalAdvance(ch) != advance) return false;
    }
    return true;
}

bool ColumnFamily(const QString& family) {
    return QFontDatabase::isFixedPitch(family) && QFontDatabase::isSmoothlyScalable(family) &&
           !QFontDatabase::isPrivateFamily(family) && DrawsInColumns(QFont(family));
}

QFont InColumns(const QFont& font) {
    if (DrawsInColumns(font)) return font;
    const QStringList families = QFontDatabase::families(QFontDatabase::Latin);
    const auto first = std::find_if(families.begin(), families.end(), ColumnFamily);
    if (first == families.end()) return font;
    QFont other(*first);
    // pixelSize is positive only for fonts sized in pixels, so the size is carried over in the
    // unit it was set in.
    if (font.pixelSize() > 0) {
        other.setPixelSize(font.pixelSize());
    } else {
        other.setPointSizeF(font.pointSizeF());
    }
    return other;
}

void WidenToText(QWidget* control) {
    const int need = control->sizeHint().width();
    // Controls are only ever widened here, never shrunk.
    if (need > control->width()) control->resize(need, control->height());
}

}  // namespace ui
