#include "exportcommand.h"

#include "clinicpassword.h"
#include "database.h"
#include "datafolder.h"
#include "hiddeninput.h"
#include "reportsmodule.h"
#include "serverconnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace darvel::app {

namespace {
void say(FILE* stream, const QString& text)
{
    std::fputs((text + '\n').toLocal8Bit().constData(), stream);
}
// The password from the terminal without showing it, or one line of standard input when
// that is no terminal (a script).
QString readPassword()
{
    return cli::readHiddenLine(QStringLiteral("رمز درمانگاه: "));
}

// With a clinic password set, the export asks for it as the windows do, with the same wait
// after wrong answers.
bool passwordGiven(const QString& dir)
{
    if (!QFileInfo::exists(store::filePath(store::Db::Flags, dir)))
        return true;
    QString error;
    if (!store::openDatabase(store::Db::Flags, dir, &error)) {
        say(stderr, error);
        return false;
    }
    if (!password::isPasswordSet())
        return true;
    if (const int wait = password::secondsToWait()) {
        say(stderr,
            QStringLiteral(
                "رمز چند بار نادرست داده شد؛ %1 ثانیه‌ی دیگر دوباره بکوشید.")
                .arg(wait));
        return false;
    }
    switch (password::tryPassword(readPassword())) {
    case password::Attempt::Right:
        return true;
    case password::Attempt::Wrong:
        say(stderr, QStringLiteral("رمز درمانگاه درست نیست؛ خروجی نوشته نشد."));
        return false;
    case password::Attempt::Waiting:
        say(stderr,
            QStringLiteral(
                "رمز چند بار نادرست داده شد؛ %1 ثانیه‌ی دیگر دوباره بکوشید.")
                .arg(password::secondsToWait()));
        return false;
    }
    return false;
}
} // namespace

QList<cli::Option> exportOptions()
{
    return {{QStringLiteral("export"), QStringLiteral("FILE"),
             QStringLiteral("write the subjects to FILE (.csv, .xlsx or .sav) and end; no window is shown")},
            {QStringLiteral("history"), QString(),
             QStringLiteral("with --export: one row per scoring kept, not per subject")}};
}

std::optional<int> runExportCommand(int argc, char* argv[], const cli::Parsed& parsed)
{
    if (!parsed.isSet(QStringLiteral("export"))) {
        if (!parsed.isSet(QStringLiteral("history")))
            return std::nullopt;
        say(stderr, QStringLiteral("Darvel: --history goes with --export FILE"));
        return 2;
    }
    QCoreApplication app(argc, argv);
    // The file counts from the folder the command was given in.
    const QString path = QFileInfo(parsed.value(QStringLiteral("export"))).absoluteFilePath();
    const QString dir = store::resolveDataFolder(parsed.value(QStringLiteral("data"))).path;
    // What the store cannot tell a window (a read that failed) it tells the terminal.
    store::setServerTroubleHandler([](const QString& text) { say(stderr, text); });
    // An export reads what is there, in the data folder or on the clinic's server; it never
    // creates a database of its own.
    QString error;
    if (!store::openExistingDatabase(store::Db::Main, dir, &error)) {
        say(stderr, error);
        store::closeAll();
        return 1;
    }
    if (!passwordGiven(dir)) {
        store::closeAll();
        return 1;
    }
    record::ExportSelection selection;
    selection.history = parsed.isSet(QStringLiteral("history"));
    const bool ok = reports::exportToFile(path, selection, &error);
    store::closeAll();
    if (!ok) {
        say(stderr, error);
        return 1;
    }
    say(stdout, QStringLiteral("خروجی در «%1» نوشته شد.").arg(QDir::toNativeSeparators(path)));
    return 0;
}

} // namespace darvel::app
