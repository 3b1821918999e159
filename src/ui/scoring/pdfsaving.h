#pragma once

#include <QDate>
#include <QString>

class QWidget;

namespace darvel::scoring {

// A file name for a saved report: the stem, then the day in the reader's digits
// («فهرست آزمودنی‌ها ۱۴۰۵-۰۹-۲۷.pdf»). Characters a file name cannot hold are left out.
QString pdfFileName(const QString& stem, const QDate& day = QDate::currentDate());
// Where a PDF is first offered to be saved: the folder the last one went to (kept for this
// workstation), else the user's Documents folder, else the home folder.
QString pdfFolder();
// Keeps the folder of a PDF just saved for the next save.
void rememberPdfFolder(const QString& savedPath);
// Asks where to save a report as PDF, offering its name in pdfFolder(); a name typed without
// ".pdf" gets it, and an existing file is replaced only when the user says so. Empty: cancelled.
QString askPdfPath(QWidget* owner, const QString& stem);

} // namespace darvel::scoring
