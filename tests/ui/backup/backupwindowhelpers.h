/*
 * Small helpers that let a test open the backup window, fill and click its controls by object
 * name, and compare files byte for byte.
 */
#pragma once

#include "fixture.h"
#include "frmbackup.h"
#include "ui.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// What the tests of the backup window share: the database file, the window and its controls.
namespace backuptest {

inline const QString copyFailed = QStringLiteral("اشکال در ايجاد نسخه پشتيباني\r\n");

inline QByteArray read(const QString& path)
{
    // A file that cannot be opened reads as a marker text, so comparing it with an empty file
    // still fails.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed QVERIFY returns from this helper only; the calling test is marked failed but runs
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QString databaseFile(const DataFolderFixture& f)
{
    return f.file("DBDarvel/DBDarvel.mdb");
}

inline darvel::backup::Frmbackup* openWindow()
{
    auto* w = new darvel::backup::Frmbackup;
    w->show();
    return w;
}

inline QLineEdit* box(QWidget* w, const char* name)
{
    return w->findChild<QLineEdit*>(name);
}

inline void click(QWidget* w, const char* name)
{
    w->findChild<QPushButton*>(name)->click();
}

inline darvel::shell::testing::Shown lastShown()
{
    return darvel::shell::testing::shown().last();
}

} // namespace backuptest
