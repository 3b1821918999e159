#pragma once

#include "persiantext.h"

#include <QString>

class QApplication;
class QLabel;

namespace darvel::shell {

// Gives a label a Persian text and puts it against the right edge whatever the direction of
// its first letter (Qt mirrors a bare Qt::AlignRight in a right-to-left widget).
void setPersianText(QLabel* label, const QString& text, Qt::Alignment vertical = Qt::AlignVCenter);
constexpr Qt::Alignment rightEdge = Qt::AlignRight | Qt::AlignAbsolute;

// Conventions every window of a program shares, installed once on the application:
// Enter presses the focused button, one-line boxes take a pasted line break or tab as a space
// and drop other control characters (password boxes drop them all), and
// Qt's own dialogs speak Persian.
void installConventions(QApplication* app);
// Loads Qt's own Persian translation; false when it is not installed.
bool installQtTranslation(QApplication* app);

} // namespace darvel::shell
