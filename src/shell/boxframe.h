#pragma once

#include <QString>

class QFileInfo;
class QWidget;

namespace darvel::shell {

// Makes a message or input box wide enough for the window manager to show its whole title.
void fitTitle(QWidget* box);

// Qt's file dialog shows file names and paths in the dialog's right-to-left
// order, which scrambles a name such as "در تاريخ1405.9.27 ساعت)10.15).mdbB". The boxes and
// lists that show names and paths read them left to right; the dialog stays right to left.
// A name cannot carry direction marks, so only what is drawn changes, never the text.
// Its lists also read in the user's words and digits: sizes in بایت/کیلوبایت/…, types as
// پوشه or پرونده, dates by the Solar Hijri calendar.
void showNamesLeftToRight(QWidget* dialog);
// What a file list shows in a column (0 name, 1 size, 2 type, 3 date) for a file of which
// Qt would show `shown`.
QString fileListText(const QFileInfo& info, int column, const QString& shown);

} // namespace darvel::shell
