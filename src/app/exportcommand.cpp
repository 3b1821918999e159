/*
 * Carries out the command-line export without a window. The options are declared by exportOptions,
 * and runExportCommand reads them from the parsed result, opens the main database, writes the file
 * and closes the database again. Messages go out through say, errors to stderr and success to
 * stdout.
 */
#include "exportcommand.h"

#include "database.h"
#include "datafolder.h"
#include "exporter.h"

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
} // namespace

QList<cli::Option> exportOptions()
{
    return {{QStringLiteral("export"), QStringLiteral("FILE"),
             QStringLiteral("write the subjects to FILE (.csv, .xlsx or .sav) and end; no window is shown")},
            {QStringLiteral("history"), QString(),
             QStringLiteral("with --export: one row per scoring kept, not per subject")}};
}

// An empty result means no export was asked for, and no application object has been made, so the
// caller can still create its own. Otherwise the exit code is 2 for --history alone, 1 for a
// failure and 0 once the file is written.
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
    // An export reads what is there; it never creates a database of its own.
    if (!QFileInfo::exists(store::filePath(store::Db::Main, dir))) {
        say(stderr, QStringLiteral("پایگاه داده‌ی دارول در پوشه‌ی «%1» نیست.")
                        .arg(QDir::toNativeSeparators(dir)));
        return 1;
    }
    QString error;
    if (!store::openDatabase(store::Db::Main, dir, &error)) {
        say(stderr, error);
        return 1;
    }
    record::ExportSelection selection;
    selection.history = parsed.isSet(QStringLiteral("history"));
    // The outcome is held so that the databases are closed on failure as well as on success.
    const bool ok = record::exportToFile(path, selection, &error);
    store::closeAll();
    if (!ok) {
        say(stderr, error);
        return 1;
    }
    say(stdout, QStringLiteral("خروجی در «%1» نوشته شد.").arg(QDir::toNativeSeparators(path)));
    return 0;
}

} // namespace darvel::app
