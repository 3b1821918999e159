#include "exportcommand.h"

#include "database.h"
#include "datafolder.h"
#include "exporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace darvel::app {

namespace {
void say(FILE* stream, const QString& text) {
    std::fputs((text + '\n').toLocal8Bit().constData(), stream);
}
} // namespace

std::optional<int> runExportCommand(int argc, char* argv[]) {
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        asked = asked || std::strcmp(argv[i], "--export") == 0;
    if (!asked)
        return std::nullopt;

    // No window is shown, so no display is needed either.
    QCoreApplication app(argc, argv);
    QString file;
    bool history = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--export") && i + 1 < args.size() && file.isEmpty())
            file = args.at(++i);
        else if (args.at(i) == QLatin1String("--history"))
            history = true;
        else {
            say(stderr, QStringLiteral("کاربرد: Darvel --export FILE.csv|FILE.xlsx|FILE.sav [--history]"));
            return 2;
        }
    }
    if (file.isEmpty()) {
        say(stderr, QStringLiteral("کاربرد: Darvel --export FILE.csv|FILE.xlsx|FILE.sav [--history]"));
        return 2;
    }
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString dir = store::dataFolder();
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
    selection.history = history;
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
