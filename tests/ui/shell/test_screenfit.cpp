/*
 * Checks how a window position given in twips becomes a pixel position on the screen, and how a
 * frame rectangle is pushed back into a free area. The placing tests resize a real widget, let
 * shell::placeAt move it and read its position back. The keptInside test works on plain rectangles
 * and needs no window. Each _data slot feeds rows to the test slot of the same name.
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
        // At 15 twips to the pixel 20000 is 1333, and a 700 wide window would pass 1600. The 708
        // is that width plus 8 for the frame; the next row likewise adds 32 to the height.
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
        // The expected positions are worked out for this screen size, so another one fails here
        // first.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1600, 1000));
        QWidget w;
        w.resize(size);
        shell::placeAt(&w, twips.x(), twips.y());
        QCOMPARE(w.pos(), expected);
    }

    // What the window manager's real frame is checked against once the window is framed.
    void aFrameIsKeptInsideTheFreeArea_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("free");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1280, 1024);
        QTest::newRow("inside: stays") << QRect(156, 13, 838, 640) << screen << QPoint(156, 13);
        QTest::newRow("title bar above the screen") << QRect(156, -9, 838, 640) << screen << QPoint(156, 0);
        QTest::newRow("under a top panel") << QRect(156, 13, 838, 640) << QRect(0, 27, 1280, 997) << QPoint(156, 27);
        QTest::newRow("off the left and bottom") << QRect(-20, 700, 838, 640) << screen << QPoint(0, 384);
        // Fitting the bottom alone would give 1024 - 1100 = -76; the top edge wins, hence 0.
        QTest::newRow("taller than the area: title bar shows") << QRect(156, 13, 838, 1100) << screen << QPoint(156, 0);
    }
    void aFrameIsKeptInsideTheFreeArea()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, free);
        QFETCH(QPoint, expected);
        QCOMPARE(shell::keptInside(frame, free), expected);
    }

    void aFramelessWindowIsPlacedByItsOwnSize()
    {
        QWidget w(nullptr, Qt::FramelessWindowHint);
        w.resize(320, 184);
        // 14000 twips are 933 pixels, and 933 + 184 passes 1000. Without a frame nothing is added
        // to the height, so the top is 816.
        shell::placeAt(&w, 5000, 14000);
        QCOMPARE(w.pos(), QPoint(333, 1000 - 184));
    }
};

QTEST_MAIN(TestScreenFit)
#include "test_screenfit.moc"
