#pragma once

#include <QString>

namespace darvel::cli {

// One line from standard input. When that is a terminal (a console on Windows) the prompt
// is shown on standard error and what is typed is not echoed; from a script the line is read
// as it comes (unix/hiddeninput.cpp, windows/hiddeninput.cpp).
QString readHiddenLine(const QString& prompt);

} // namespace darvel::cli
