/*
 * Turns the command line into option values and one action, and answers the requests that need no
 * running program. The strings from arguments() go through parse, which checks them against the
 * program's option list; answerWithoutStarting then prints help, version or the error and gives an
 * exit code, or gives nothing for a normal start. Parsing goes on after a mistake and keeps only
 * the first message, so a later --help still wins.
 */
#include "commandline.h"

#include <cstdio>

namespace darvel::cli {

namespace {

const Option* findOption(const QList<Option>& options, const QString& name)
{
    // Names match exactly, case included. The pointer returned points into the caller's list,
    // which must outlive it unchanged.
    for (const Option& o : options)
        if (o.name == name)
            return &o;
    return nullptr;
}

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // Written as plain bytes, not as a printf format: the help text holds percent signs.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

QList<Option> commonOptions()
{
    return {
        {QStringLiteral("data"), QStringLiteral("FOLDER"),
         QStringLiteral("keep the data in FOLDER (as DARVEL_DATA does); created when missing")},
        {QStringLiteral("help"), QString(), QStringLiteral("show these options and end")},
        {QStringLiteral("version"), QString(), QStringLiteral("show the version and end")},
    };
}

Parsed parse(const QStringList& arguments, const QList<Option>& options)
{
    Parsed out;
    QString firstError;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A bare "--" and a single-dash word such as "-h" both count as stray arguments.
        if (!argument.startsWith(QLatin1String("--")) || argument.size() == 2) {
            if (firstError.isEmpty())
                firstError = QStringLiteral("unexpected argument '%1'").arg(argument);
            continue;
        }
        QString name = argument.mid(2);
        std::optional<QString> inlineValue;
        // Only the first equals sign separates: "--data=a=b" gives the name "data" and the value
        // "a=b".
        if (const int eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name.truncate(eq);
        }
        const Option* option = findOption(options, name);
        if (!option) {
            if (firstError.isEmpty())
                firstError = QStringLiteral("unknown option '--%1'").arg(name);
            continue;
        }
        QString value;
        if (!option->valueName.isEmpty()) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like and is skipped by the loop:
                // after "--data", even "--help" is a value.
                value = arguments.at(++i);
            } else {
                if (firstError.isEmpty())
                    firstError = QStringLiteral("option '--%1' needs a %2").arg(name, option->valueName);
                continue;
            }
            // An empty value, as in "--data=", is an error of its own, though the option still
            // counts as set.
            if (value.isEmpty() && firstError.isEmpty())
                firstError = QStringLiteral("option '--%1' needs a %2").arg(name, option->valueName);
        } else if (inlineValue) {
            if (firstError.isEmpty())
                firstError = QStringLiteral("option '--%1' takes no value").arg(name);
            continue;
        }
        // An option given twice keeps its last value.
        out.values.insert(name, value);
    }
    if (out.isSet(QStringLiteral("help")))
        out.action = Parsed::Action::Help;
    else if (out.isSet(QStringLiteral("version")))
        out.action = Parsed::Action::Version;
    else if (!firstError.isEmpty()) {
        out.action = Parsed::Action::Error;
        out.error = firstError;
    }
    return out;
}

QString versionNumber()
{
    // DARVEL_VERSION has to be a string literal, as QStringLiteral takes nothing else.
    return QStringLiteral(DARVEL_VERSION);
}

QString versionText(const Program& program)
{
    const QString darvel = QStringLiteral("Darvel ") + versionNumber();
    if (program.name == QLatin1String("Darvel"))
        return darvel;
    return QStringLiteral("%1 (%2)").arg(program.name, darvel);
}

QString helpText(const Program& program)
{
    QString text = QStringLiteral("Usage: %1 [OPTION]...\n%2\n\nOptions:\n").arg(program.name, program.summary);
    QStringList left;
    int width = 0;
    for (const Option& o : program.options) {
        QString l = QStringLiteral("  --") + o.name;
        if (!o.valueName.isEmpty())
            l += QLatin1Char(' ') + o.valueName;
        left << l;
        // The longest left column sets where the descriptions start. With the common options alone
        // that is "  --data FOLDER", 15 characters, so each description starts after 17.
        width = qMax(width, int(l.size()));
    }
    for (int i = 0; i < program.options.size(); ++i)
        text += left.at(i).leftJustified(width + 2) + program.options.at(i).description + QLatin1Char('\n');
    text += QStringLiteral("\nThe data folder is the one given with --data, else DARVEL_DATA, else the working\n"
                           "folder when it holds DBDarvel/DBDarvel.mdb, else ~/.local/share/Darvel\n"
                           "(%LOCALAPPDATA%\\Darvel on Windows).\n"
                           "Diagnostics: QT_LOGGING_RULES='darvel.*=true' (names and answers are never logged).\n");
    return text;
}

QStringList arguments(int argc, char** argv)
{
    QStringList out;
    for (int i = 1; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

std::optional<int> answerWithoutStarting(const Parsed& parsed, const Program& program)
{
    switch (parsed.action) {
    case Parsed::Action::Run:
        return std::nullopt;
    case Parsed::Action::Help:
        print(stdout, helpText(program));
        return 0;
    case Parsed::Action::Version:
        print(stdout, versionText(program) + QLatin1Char('\n'));
        return 0;
    case Parsed::Action::Error:
        // Both texts go into one arg call, so a "%1" that the user typed and the error repeats is
        // not replaced in turn. Errors go to stderr to stay out of piped output.
        print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for the options.\n").arg(program.name, parsed.error));
        return 2;
    }
    // Reached only by a value outside the enum; it counts as a wrong command line.
    return 2;
}

} // namespace darvel::cli
