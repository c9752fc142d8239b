#include "ui/dialog_units.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ui {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetricsF metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseX = std::max(1.0, metrics.horizontalAdvance(letters) / qreal(letters.size()));
    m_baseY = std::max(1.0, std::ceil(metrics.height()));
}

DialogUnits::DialogUnits(const QWidget* widget) : DialogUnits(widget->font()) {}

int DialogUnits::X(int dlu) const {
    return int(std::lround(dlu * m_baseX / 4));
}

int DialogUnits::Y(int dlu) const {
    return int(std::lround(dlu * m_baseY / 8));
}

QRect DialogUnits::operator()(int x, int y, int w, int h) const {
    const int left = X(x), top = Y(y);
    return QRect(left, top, X(x + w) - left, Y(y + h) - top);
}

QFont FormFont(double points) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    return font;
}

void WidenToText(QWidget* control) {
    const int need = control->sizeHint().width();
    if (need > control->width()) control->resize(need, control->height());
}

}  // namespace ui
