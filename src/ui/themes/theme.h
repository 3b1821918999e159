#pragma once

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

class QIcon;
class QWidget;

namespace darvel::themes {

// The whole number 1 to 11 that a theme-number text stands for, or 0 when it stands for
// none (empty, a fraction, out of range, not a number).
int themeNumber(const QString& text);
// The skin file of a theme number; the update window alone maps 7 to "Comander.skn".
QString skinFileName(int number, bool updateWindow = false);
// The skin's style sheet: the file of that name in the data folder, or the built-in copy.
QString loadSkin(const QString& fileName);
// Applies the theme that the text names to a window; a text that names none leaves the
// window in its plain look. The skin applied is kept in the window's "skin" property.
void ApplyTheme(QWidget* window, const QString& themeText, bool updateWindow = false);
// A theme's own colours, as its skin names them for a swatch: the window, a button's face and
// the heading colour (empty for a number that names no theme or a skin that names none).
QList<QColor> swatchColours(int number);
// A small picture of those colours, for the theme's button in the theme list.
QIcon swatch(int number, const QSize& size);

} // namespace darvel::themes
