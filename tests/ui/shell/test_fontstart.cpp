/*
 * Checks which font faces the program really draws with once its fonts are installed, not just
 * which it asks for. The first test runs the threaded installation from begin to finish and then
 * looks at the application font. The second lays out short texts and collects the faces of the
 * resulting glyph runs.
 */
#include "fontstart.h"
#include "ui.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QSet>
#include <QTest>
#include <QTextLayout>

using namespace darvel;

class TestFontStart : public QObject {
    Q_OBJECT
private slots:
    // Begun on other threads, the font the windows get is the one installFonts() gives.
    void backgroundInstallationGivesTheShippedFont()
    {
        // Read before installation, since the family is to change while the desktop's point size
        // stays.
        const QFont desktop = QApplication::font();
        shell::beginReadingFontConfiguration();
        shell::beginInstallingFonts();
        shell::finishInstallingFonts();
        QCOMPARE(QApplication::font().family(), QString("Noto Sans Arabic"));
        QCOMPARE(QApplication::font().pointSize(), desktop.pointSize());
        QLabel label(QStringLiteral("ثبت نام آزمودني"));
        QCOMPARE(QFontInfo(label.font()).family(), QString("Noto Sans Arabic"));
        // U+06CC is the Persian yeh; the label's text above uses the Arabic yeh, so this letter
        // needs its own check.
        QVERIFY(QFontMetrics(label.font()).inFont(QChar(0x06CC)));
        // A second finish, or waiting after it, changes nothing.
        shell::finishInstallingFonts();
        shell::waitForFontThreads();
        QCOMPARE(QApplication::font().family(), QString("Noto Sans Arabic"));
    }

    // What the Persian face lacks comes from its Latin companion alone, whatever script is around
    // it; a Latin-only line is one face.
    void lettersThePersianFaceLacksComeFromItsLatinCompanion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("latinOnly");
        // U+2066 and U+2069 isolate the handle as left-to-right text.
        QTest::newRow("handle in Persian") << QStringLiteral("عضويت \u2066@darvelsoft\u2069") << false;
        QTest::newRow("handle after a mark") << QStringLiteral("عضويت \u200e@darvelsoft") << false;
        QTest::newRow("title") << QStringLiteral("Darvel 2.3") << true;
        QTest::newRow("help") << QStringLiteral("Help") << true;
    }
    void lettersThePersianFaceLacksComeFromItsLatinCompanion()
    {
        QFETCH(QString, text);
        QFETCH(bool, latinOnly);
        // The companion face comes from the system, so its absence skips the row and does not fail
        // it.
        if (!QFontDatabase::hasFamily(QStringLiteral("Noto Sans")))
            QSKIP("the system has no Noto Sans");
        shell::finishInstallingFonts();
        QFont font = QApplication::font();
        if (latinOnly)
            font = shell::latinFont(font);
        for (bool bold : {false, true}) {
            font.setBold(bold);
            QTextLayout layout(text, font);
            // A layout has no glyph runs until a line has been created.
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            QSet<QString> faces;
            for (const QGlyphRun& run : layout.glyphRuns())
                faces << run.rawFont().familyName();
            const QSet<QString> expected =
                latinOnly ? QSet<QString>{"Noto Sans"} : QSet<QString>{"Noto Sans Arabic", "Noto Sans"};
            // Equality of sets also fails on a third, unexpected face.
            QCOMPARE(faces, expected);
        }
    }
};

QTEST_MAIN(TestFontStart)
#include "test_fontstart.moc"
