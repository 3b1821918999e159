#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading back what the program wrote, with the tools a user's own programs would use.

// Runs a program to its end (a minute at most) and gives its standard output; *code gets its
// exit code, or -1 when it did not end normally.
QByteArray runProgram(const QString& program, const QStringList& args, int* code = nullptr,
                      const QString& dir = QString());

// The rows of a CSV file as a CSV reader sees them (Python's csv module, strict quoting).
QList<QStringList> csvRows(const QString& path);
