// Darvel's side of darvel-reports.so: loaded on first use, every symbol bound at load, so a
// module that does not fit this program is refused at once and not half-way through a save.
#include "reportsmodule.h"

#include "logging.h"
#include "ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace darvel::reports {

namespace {

const ReportsModule* loadModule(QString* error)
{
    static const ReportsModule* module = nullptr;
    static QString failure;
    if (module || !failure.isEmpty()) {
        if (!module && error)
            *error = failure;
        return module;
    }
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(DARVEL_REPORTS_MODULE));
    QLibrary library(path);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    using Entry = const ReportsModule* (*)();
    const auto entry = library.load() ? reinterpret_cast<Entry>(library.resolve("darvelReportsModule")) : nullptr;
    const ReportsModule* found = entry ? entry() : nullptr;
    if (found && found->version == reportsModuleVersion) {
        // Never unloaded: its windows and their classes live as long as the program.
        module = found;
        qCInfo(base::log::app) << "loaded" << path;
        return module;
    }
    const QString why = found ? QStringLiteral("version %1, expected %2").arg(found->version).arg(reportsModuleVersion)
                              : library.errorString();
    qCWarning(base::log::app) << "cannot load" << path << ':' << why;
    if (library.isLoaded())
        library.unload();
    // The loader's own words go to the log; the user is told what is wrong and what to do.
    const QString file = QDir::toNativeSeparators(path);
    failure =
        QFileInfo::exists(path)
            ? QStringLiteral(
                  "بخش نمره‌گذاری، گزارش‌ها، خروجی و به‌روزرسانی دارول بار نشد؛ این پرونده با این نسخه‌ی "
                  "دارول جور نیست:\n\u200f«%1»\nدارول را دوباره نصب کنید.")
                  .arg(file)
            : QStringLiteral(
                  "بخش نمره‌گذاری، گزارش‌ها، خروجی و به‌روزرسانی دارول بار نشد؛ این پرونده پیدا نشد:\n\u200f«%1»\n"
                  "دارول را دوباره نصب کنید.")
                  .arg(file);
    if (error)
        *error = failure;
    return nullptr;
}

// The module for a window the user asked for; when it cannot be had, the user is told why.
const ReportsModule* moduleForWindow(QWidget* parent)
{
    QString error;
    const ReportsModule* module = loadModule(&error);
    if (!module)
        shell::message(parent, error, QStringLiteral("خطا"), shell::Icon::Error);
    return module;
}

} // namespace

QWidget* openScoringWindow(QWidget* parent)
{
    const ReportsModule* module = moduleForWindow(parent);
    return module ? module->openScoring() : nullptr;
}

void showUpdateWindow(QWidget* parent)
{
    if (const ReportsModule* module = moduleForWindow(parent))
        module->showUpdate(parent);
}

bool exportToFile(const QString& path, const record::ExportSelection& selection, QString* error)
{
    const ReportsModule* module = loadModule(error);
    return module && module->exportToFile(path, selection, error);
}

} // namespace darvel::reports
