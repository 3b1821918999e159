#pragma once

#include <QStringList>

namespace darvel::mainwindow {

// The calculators the main window's calculator button tries, in order, after the one named
// in darvel.ini: Windows' own calc.exe there, the desktops' calculators on Linux
// (unix/calculator.cpp, windows/calculator.cpp).
QStringList calculatorPrograms();

} // namespace darvel::mainwindow
