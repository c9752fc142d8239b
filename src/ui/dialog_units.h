// Dialog units of the forms' templates ("ＭＳ Ｐゴシック" 9 and the like) to pixels.
#pragma once

#include <QRect>

namespace ui {

inline QRect Dlu(int x, int y, int w, int h) {
    return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

}  // namespace ui
