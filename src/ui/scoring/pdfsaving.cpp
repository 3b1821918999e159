/*
 * Names report PDFs and asks where to save them, leaving dates and the remembered folder to the
 * saving helpers under one shared key. askPdfPath() only returns a path: it neither writes the
 * file nor remembers its folder.
 */
#include "pdfsaving.h"

#include "database.h"
#include "persiantext.h"
#include "savingplace.h"
#include "ui.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace darvel::scoring {

namespace {
const QString folderKey = QStringLiteral("reports/pdfFolder");
} // namespace

QString pdfFileName(const QString& stem, const QDate& day)
{
    return saving::datedFileName(stem, QStringLiteral(".pdf"), day);
}

QString pdfFolder()
{
    return saving::savingFolder(folderKey);
}

void rememberPdfFolder(const QString& savedPath)
{
    saving::rememberSavingFolder(folderKey, savedPath);
}

QString askPdfPath(QWidget* owner, const QString& stem)
{
    QString path = shell::saveFileName(owner, QStringLiteral("ذخیره به صورت PDF"),
                                       QDir(pdfFolder()).filePath(pdfFileName(stem)), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return {};
    // The suffix comes before the check for an existing file, so that typing "report" asks about
    // "report.pdf", the file that would be replaced. "report.PDF" stays as typed.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    if (QFileInfo::exists(path)
        && !shell::askYesNo(
            owner,
            QStringLiteral("پرونده‌ی «%1» از پیش هست. به جای آن نوشته شود؟")
                .arg(QDir::toNativeSeparators(path)),
            QStringLiteral("ذخیره به صورت PDF"), shell::Icon::Question))
        return {};
    return path;
}

} // namespace darvel::scoring
