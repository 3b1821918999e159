#include "hiddeninput.h"

#include <cstdio>
#include <iostream>
#include <string>

#include <windows.h>

namespace darvel::cli {

QString readHiddenLine(const QString& prompt)
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    const bool console = input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &saved);
    if (console) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        ::SetConsoleMode(input, saved & ~DWORD(ENABLE_ECHO_INPUT));
    }
    std::string line;
    std::getline(std::cin, line);
    if (console) {
        ::SetConsoleMode(input, saved);
        std::fputs("\n", stderr);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The whole line, NUL bytes and all: cut at the first, "right\0anything" would pass for
    // "right". Such a line is a wrong answer, counted like any other.
    return QString::fromLocal8Bit(QByteArray(line.data(), qsizetype(line.size())));
}

} // namespace darvel::cli
