/*
 * Checks the way from a theme number, held as text, to the look of a widget. settings::ApplyTheme
 * sets a "skin" property and a style sheet for the texts 1 to 11 and leaves both empty for the
 * other texts tried here. settings::loadSkin supplies the sheet, and a file in the data folder
 * takes precedence. The last test takes the number from the Theme table through Frm1.
 */
#include "fixture.h"
#include "frm1.h"
#include "theme.h"

#include <QApplication>
#include <QFile>
#include <QTest>

using namespace darvel;

class TestThemes : public QObject {
    Q_OBJECT
private slots:
    void themeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("updateSkin");
        const char* files[] = {"chizh.skn",    "Green.skn",   "galaxy.skn",     "_temp.skn",
                               "B-Studio.skn", "Mac.skn",     "O-Universe.skn", "metallic.skn",
                               "Paper.skn",    "winaqua.skn", "office2007.skn"};
        // Numbers start at 1 and the array at 0, so 1 gives chizh.skn. Only 7 depends on the third
        // argument of ApplyTheme: O-Universe.skn without it, Comander.skn with true.
        for (int n = 1; n <= 11; ++n)
            QTest::newRow(qPrintable(QString::number(n)))
                << QString::number(n) << files[n - 1] << (n == 7 ? "Comander.skn" : files[n - 1]);
        // clang-format off
        QTest::newRow("0") << "0" << "" << "";
        QTest::newRow("12") << "12" << "" << "";
        // A fraction is refused, not rounded to 2 or 3.
        QTest::newRow("fraction") << "2.5" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("letters") << "x" << "" << "";
        QTest::newRow("negative") << "-3" << "" << "";
        // clang-format on
    }
    void themeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, skin);
        QFETCH(QString, updateSkin);
        QWidget w;
        settings::ApplyTheme(&w, text);
        QCOMPARE(w.property("skin").toString(), skin);
        QCOMPARE(w.styleSheet().isEmpty(), skin.isEmpty());
        // The same widget is themed twice, so the second call must replace what the first one set.
        settings::ApplyTheme(&w, text, true);
        QCOMPARE(w.property("skin").toString(), updateSkin);
    }

    void everySkinIsDistinct()
    {
        QSet<QString> sheets;
        for (int n = 1; n <= 11; ++n)
            sheets.insert(settings::loadSkin(settings::skinFileName(n)));
        sheets.insert(settings::loadSkin("Comander.skn"));
        // Equal sheets would collapse in the set, so 12 entries mean that the 11 numbered skins
        // and the extra one all differ.
        QCOMPARE(sheets.size(), 12);
        // One skin that failed to load would still count as a distinct entry, hence this check for
        // an empty sheet.
        QVERIFY(!sheets.contains(QString()));
    }

    void aSkinFileInTheDataFolderWins()
    {
        DataFolderFixture f;
        QFile file(f.file("Green.skn"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QWidget { background: red; }");
        // Closing writes the buffered text to disk before loadSkin reads it.
        file.close();
        QCOMPARE(settings::loadSkin("Green.skn"), QString("QWidget { background: red; }"));
    }

    void badStoredNumberGivesThePlainLookAndStoresNothing()
    {
        DataFolderFixture f;
        // Stored before Frm1 is built, because the look is checked straight after construction.
        f.exec("UPDATE Theme SET TH = '12'");
        auto* w = new shell::Frm1;
        QCOMPARE(w->property("skin").toString(), QString());
        QVERIFY(w->styleSheet().isEmpty());
        // The refused number stays in the table; it is not replaced by a default.
        QCOMPARE(f.scalar("SELECT TH FROM Theme").toString(), QString("12"));
        delete w;
    }
};

QTEST_MAIN(TestThemes)
#include "test_themes.moc"
