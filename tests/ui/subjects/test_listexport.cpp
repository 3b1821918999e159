#include "fixture.h"
#include "frmcode.h"
#include "readback.h"
#include "savingplace.h"
#include "ui.h"

#include <QComboBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace darvel;

// The subject list saves the rows it shows.
class TestListExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { shell::installFonts(); }
    void cleanup() { closeAllWindows(); }

    void subjectListExportsWhatItShows()
    {
        DataFolderFixture f;
        f.addSubject("1", "a", "b", "A");
        f.addSubject("2", "c", "d", "B");
        f.addSubject("3", "e", "f", "B");
        subjects::FrmCode list;
        list.findChild<QComboBox*>("Combo3")->setEditText("B");
        shell::testing::queueAnswer(f.file("list.csv"));
        list.findChild<QPushButton*>("CommandExport")->click();
        const QList<QStringList> rows = csvRows(f.file("list.csv"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].at(0) + rows[2].at(0), QString("23"));
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"فهرست با موفقیت ذخیره شد"});

        // A last name finds its spellings with either yeh; the export holds just those rows.
        f.addSubject("4", "g", "رضايي", "C");
        f.addSubject("5", "h", "رضایی", "D");
        list.findChild<QComboBox*>("DataCombo1")->setEditText("رضایی");
        QCOMPARE(list.gridRows(), 2);
        shell::testing::queueAnswer(f.file("names.csv"));
        list.findChild<QPushButton*>("CommandExport")->click();
        const QList<QStringList> named = csvRows(f.file("names.csv"));
        QCOMPARE(named.size(), 3);
        QCOMPARE(named[1].at(0) + named[2].at(0), QString("45"));

        // The list is offered under a Persian name with the day, first in Documents or home,
        // then in the folder the last export went to.
        const QStringList offered = shell::testing::shownTexts("save");
        QCOMPARE(offered.size(), 2);
        const QString name =
            saving::datedFileName(QStringLiteral("فهرست آزمودنی‌ها"), QStringLiteral(".xlsx"));
        QVERIFY2(name.startsWith(QStringLiteral("فهرست آزمودنی‌ها ")) && name.endsWith(".xlsx"),
                 qPrintable(name));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString first = offered.at(0).section('|', 0, 0);
        QVERIFY2(first == QDir(documents).filePath(name) || first == QDir::home().filePath(name), qPrintable(first));
        QCOMPARE(offered.at(1).section('|', 0, 0), QDir(f.path()).filePath(name));
    }
};

QTEST_MAIN(TestListExport)
#include "test_listexport.moc"
