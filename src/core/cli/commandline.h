#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace darvel::cli {

// One option of a program's command line: "--name" alone, or "--name VALUE" (also
// written "--name=VALUE") when it has a value name.
struct Option {
    QString name;
    QString valueName;
    QString description;
};

// What a program tells about itself in --help and --version.
struct Program {
    QString name;    // "Darvel", "logostore", "Darvelshupdate"
    QString summary; // one line under the usage line
    QList<Option> options;
};

// The options every program understands: --help, --version, --data FOLDER.
QList<Option> commonOptions();

struct Parsed {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString error;                  // for Action::Error: what was wrong, in one line
    QHash<QString, QString> values; // option name -> value ("" for an option without value)

    bool isSet(const QString& name) const { return values.contains(name); }
    QString value(const QString& name) const { return values.value(name); }
};

// Reads the arguments after the program's name. --help and --version win over every
// other option; an unknown option, a missing value or a stray argument is an error.
Parsed parse(const QStringList& arguments, const QList<Option>& options);

QString versionNumber();                     // "2.3"
QString versionText(const Program& program); // "Darvel 2.3", "logostore (Darvel 2.3)"
QString helpText(const Program& program);

// The arguments of main() after the program's name, decoded as the system encodes them.
QStringList arguments(int argc, char** argv);

// Answers --help, --version and a wrong command line on the terminal and gives the exit
// code; gives nothing when the program is to start. Touches no file and needs no display.
std::optional<int> answerWithoutStarting(const Parsed& parsed, const Program& program);

} // namespace darvel::cli
