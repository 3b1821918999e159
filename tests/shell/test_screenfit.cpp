/*
 * Checks that shell::placeAt turns twips into pixels, 15 to the pixel (2340 gives 156, 765 gives
 * 51), and moves a window that would pass the screen's edge back inside.
 */
#include "ui.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace darvel;

// A window placed by its twips stays on the screen.
class TestScreenFit : public QObject {
    Q_OBJECT
private slots:
    void placedWindowsStayOnTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("twips");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("fits: where it was put") << QSize(711, 566) << QPoint(2340, 765) << QPoint(156, 51);
        // 20000 twips are 1333 pixels, too far right for a window 700 wide, so x becomes 892. The
        // expected places count 8 pixels beyond the width and 32 beyond the height.
        QTest::newRow("too far right") << QSize(700, 500) << QPoint(20000, 765) << QPoint(1600 - 708, 51);
        QTest::newRow("too low") << QSize(700, 500) << QPoint(2340, 14000) << QPoint(156, 1000 - 532);
        QTest::newRow("larger than the screen: its corner shows")
            << QSize(2000, 1200) << QPoint(2340, 765) << QPoint(0, 0);
    }
    void placedWindowsStayOnTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, twips);
        QFETCH(QPoint, expected);
        // The expected positions hold only for this screen size.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1600, 1000));
        QWidget w;
        w.resize(size);
        shell::placeAt(&w, twips.x(), twips.y());
        QCOMPARE(w.pos(), expected);
    }
};

QTEST_MAIN(TestScreenFit)
#include "test_screenfit.moc"
