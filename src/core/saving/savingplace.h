#pragma once

#include <QDate>
#include <QString>

// Where and under which name the program first offers to save a file the user makes.
namespace darvel::saving {

// A file name for something saved on a day: the stem, then the day in the reader's digits,
// then the suffix («فهرست آزمودنی‌ها ۱۴۰۵-۰۹-۲۷.pdf»). Characters a file name cannot hold
// become spaces.
QString datedFileName(const QString& stem, const QString& suffix, const QDate& day = QDate::currentDate());
// The folder first offered for a kind of file: the one the last went to (kept for this
// workstation under the key), else the user's Documents folder, else the home folder.
QString savingFolder(const QString& key);
// Keeps the folder of a file just saved for the next save of its kind.
void rememberSavingFolder(const QString& key, const QString& savedPath);

} // namespace darvel::saving
