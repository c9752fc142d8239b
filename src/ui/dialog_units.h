// Dialog units of the forms' templates to pixels, for the font a form really draws in. As the
// units are defined: a horizontal unit is a quarter of the font's average character width (the
// average of the 52 letters A-Z and a-z), a vertical unit an eighth of the font's height. So a
// template keeps its proportions in any font, and its texts take the room they were given.
#pragma once

#include <QFont>
#include <QRect>

class QWidget;

namespace ui {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // The units of the font the widget draws in.
    explicit DialogUnits(const QWidget* widget);

    // A rectangle of a template: left, top, width and height in dialog units. Its edges are
    // converted one by one, so neighbours that touch in the template touch on screen.
    QRect operator()(int x, int y, int w, int h) const;
    QSize Size(int w, int h) const { return operator()(0, 0, w, h).size(); }
    int X(int dlu) const;
    int Y(int dlu) const;

private:
    double m_baseX;  // average character width, pixels
    double m_baseY;  // font height, pixels
};

// The toolkit's font at a template font's point size.
QFont FormFont(double points);

// Whether font has every printable ASCII character, each as wide as the others: a dump or a log
// drawn in it keeps its columns.
bool DrawsInColumns(const QFont& font);
// A family a text in columns may be drawn in: scalable, public and drawing in columns.
bool ColumnFamily(const QString& family);
// font where it draws in columns (the desktop's "monospace" may resolve to a proportional
// family); otherwise the first family that does, at font's size, or font where none does.
QFont InColumns(const QFont& font);

// A label's or check box's text that needs more room than its template gives it takes it to
// the right: the templates leave room beside these.
void WidenToText(QWidget* control);

}  // namespace ui
