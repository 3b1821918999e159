#include "fontstart.h"
#include "ui.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QTest>

using namespace darvel;

class TestFontStart : public QObject {
    Q_OBJECT
private slots:
    // Begun on other threads, the font the windows get is the one installFonts() gives.
    void backgroundInstallationGivesTheShippedFont()
    {
        const QFont desktop = QApplication::font();
        shell::beginReadingFontConfiguration();
        shell::beginInstallingFonts();
        shell::finishInstallingFonts();
        QCOMPARE(QApplication::font().family(), QString("Noto Sans Arabic"));
        QCOMPARE(QApplication::font().pointSize(), desktop.pointSize());
        QLabel label(QStringLiteral("ثبت نام آزمودني"));
        QCOMPARE(QFontInfo(label.font()).family(), QString("Noto Sans Arabic"));
        QVERIFY(QFontMetrics(label.font()).inFont(QChar(0x06CC)));
        // A second finish, or waiting after it, changes nothing.
        shell::finishInstallingFonts();
        shell::waitForFontThreads();
        QCOMPARE(QApplication::font().family(), QString("Noto Sans Arabic"));
    }
};

QTEST_MAIN(TestFontStart)
#include "test_fontstart.moc"
