#pragma once

class QWidget;

namespace darvel::shell {

// Makes a message or input box wide enough for the window manager to show its whole title.
void fitTitle(QWidget* box);

// Qt's file dialog shows file names and paths in the dialog's right-to-left
// order, which scrambles a name such as "در تاريخ1405.9.27 ساعت)10.15).mdbB". The boxes and
// lists that show names and paths read them left to right; the dialog stays right to left.
// A name cannot carry direction marks, so only what is drawn changes, never the text.
void showNamesLeftToRight(QWidget* dialog);

} // namespace darvel::shell
