#pragma once

#include <QString>

class QFileInfo;
class QWidget;

namespace darvel::shell {

// Makes a message or input box wide enough for the window manager to show its whole title.
void fitTitle(QWidget* box);
// Gives a box's buttons room around their picture and text. Qt places the text of a right-to-left
// button with a picture against the button's left edge when the button is wider than its
// content; these buttons draw picture and text together in the middle, the picture at the right.
void padButtons(QWidget* box);

// Qt's file dialog shows every file name and path in the dialog's right-to-left order, which
// scrambles a Latin name or a path ("/srv/clinic" reads "srv/clinic/"). The name box and the
// lists show each name in the direction of its first letter: "backup.mdbB" left to right,
// "در تاريخ1405.9.27 ساعت)10.15).mdbB" right to left; the dialog stays right to left.
// A name cannot carry direction marks, so only what is drawn changes, never the text.
// Its lists also read in the user's words and digits: sizes in بایت/کیلوبایت/…, types as
// پوشه or پرونده, dates by the Solar Hijri calendar.
void showNamesAsWritten(QWidget* dialog);
// What a file list shows in a column (0 name, 1 size, 2 type, 3 date) for a file of which
// Qt would show `shown`.
QString fileListText(const QFileInfo& info, int column, const QString& shown);

} // namespace darvel::shell
