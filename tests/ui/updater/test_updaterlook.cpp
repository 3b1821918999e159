/*
 * Measures how the updater's window is really drawn, by grabbing widgets to images and comparing
 * pixel colours instead of reading palettes or style settings. Each test sets up a data folder and
 * a Progress window of its own, and waits for the window to be exposed or active where the picture
 * depends on it. The palette and the scripted mode of message boxes are shared by the whole
 * process, so a test that changes them relies on cleanup(), or on its own last lines, to put them
 * back.
 */
#include "fixture.h"
#include "pictures.h"
#include "progress.h"
#include "ui.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace darvel;

namespace {

// How well a control's text stands out as the window shows it: the strongest contrast of any
// pixel inside the control's frame against its most common colour, its ground.
double textContrast(QWidget* widget)
{
    // The window is grabbed, not the control alone, so that a label without a background of its
    // own is measured on what lies behind it. geometry() is relative to the parent, so the control
    // has to be a direct child of the window.
    const QImage image = widget->window()->grab(widget->geometry()).toImage();
    // Four pixels go on each side so that a border or focus frame is not taken for text.
    const QRect inside = image.rect().adjusted(4, 4, -4, -4);
    const QRgb ground = mostCommonColour(image, inside);
    // A ratio of 1 means no difference at all: a control drawn in one flat colour returns 1 and
    // misses both the 3.0 and the 4.5 limit.
    double best = 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = qMax(best, contrast(image.pixel(x, y), ground));
    return best;
}

QPalette darkDesktop()
{
    // Light texts on dark grounds, in pairs. A control that fixes only its text or only its ground
    // takes the other half from here and loses its contrast, which is what the dark rows are meant
    // to catch.
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x20, 0x22, 0x26));
    p.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::Base, QColor(0x18, 0x18, 0x1c));
    p.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    p.setColor(QPalette::Button, QColor(0x30, 0x32, 0x38));
    p.setColor(QPalette::ButtonText, QColor(0xf4, 0xf4, 0xf4));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x6e, 0xb4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

} // namespace

// The updater's window looks finished on any desktop: nothing empty, every text readable,
// the keyboard's place visible.
class TestUpdaterLook : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        closeAllWindows();
        // Without this the tests that run after the dark rows would get the dark palette too.
        QApplication::setPalette(QPalette());
    }

    void noEmptyOrUnlabelledControl()
    {
        DataFolderFixture f(false);
        auto* w = new updater::Progress;
        w->show();
        for (QWidget* child : w->findChildren<QWidget*>()) {
            // Hidden controls may be empty, and isVisible() is true only after the window itself
            // has been shown.
            if (!child->isVisible())
                continue;
            const QString name = child->objectName();
            if (auto* bar = qobject_cast<QProgressBar*>(child)) {
                // A bar can have a text and still not draw it, so both are asked.
                QVERIFY2(bar->isTextVisible() && !bar->text().trimmed().isEmpty(), qPrintable(name));
                QVERIFY2(!bar->accessibleName().isEmpty(), qPrintable(name));
            } else if (auto* label = qobject_cast<QLabel*>(child)) {
                QVERIFY2(!label->text().trimmed().isEmpty() || !label->pixmap().isNull(), qPrintable(name));
            } else if (auto* box = qobject_cast<QLineEdit*>(child)) {
                QVERIFY2(!box->text().isEmpty() || !box->placeholderText().isEmpty(), qPrintable(name));
            } else if (auto* button = qobject_cast<QPushButton*>(child)) {
                QVERIFY2(!button->text().isEmpty(), qPrintable(name));
            }
        }
        // The bar's number is read as a percentage, not as a lone dot of a Persian zero.
        QVERIFY(w->findChild<QLabel*>("Label4")->text().size() > 1);
    }

    void readableOnAnyDesktop_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("least");
        for (const bool dark : {false, true}) {
            const char* desktop = dark ? "dark desktop, " : "light desktop, ";
            // Large bold texts are readable at 3:1, ordinary ones at 4.5:1.
            QTest::newRow(QByteArray(desktop).append("title").constData()) << dark << "Label3" << 3.0;
            QTest::newRow(QByteArray(desktop).append("percentage").constData()) << dark << "Label4" << 3.0;
            QTest::newRow(QByteArray(desktop).append("bar").constData()) << dark << "ProgressBar" << 4.5;
            QTest::newRow(QByteArray(desktop).append("download").constData()) << dark << "cmdUpdate" << 4.5;
            QTest::newRow(QByteArray(desktop).append("exit").constData()) << dark << "Command1" << 4.5;
            QTest::newRow(QByteArray(desktop).append("contact").constData()) << dark << "Label2_0" << 4.5;
        }
    }
    void readableOnAnyDesktop()
    {
        QFETCH(bool, dark);
        QFETCH(QString, control);
        QFETCH(double, least);
        // Set before the window is built, so that any colours it picks up while being built are
        // already the dark ones. The light rows set nothing and use the application's default
        // palette.
        if (dark)
            QApplication::setPalette(darkDesktop());
        DataFolderFixture f(false);
        auto* w = new updater::Progress;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QWidget* widget = w->findChild<QWidget*>(control);
        QVERIFY(widget);
        const double seen = textContrast(widget);
        QVERIFY2(seen >= least, qPrintable(QString::number(seen, 'f', 2)));
    }

    // A box the updater shows keeps the desktop's framed button: the window's own look is for its
    // own controls.
    void itsMessageBoxesHaveFramedButtons()
    {
        DataFolderFixture f(false);
        // With scripting off, message() puts up a real modal box that can be grabbed.
        shell::testing::setScripted(false);
        auto* w = new updater::Progress;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Stays at -1, and so fails the last check, if the timer's function returns before it has
        // measured anything.
        double framed = -1;
        // Queued before message() is called, because that call blocks until the box is closed; the
        // box's own event loop runs this function.
        QTimer::singleShot(0, [&] {
            QWidget* box = nullptr;
            QTRY_VERIFY((box = QApplication::activeModalWidget()) != nullptr);
            QTest::qWait(50);
            QPushButton* ok = nullptr;
            for (auto* b : box->findChildren<QPushButton*>())
                if (b->isVisible())
                    ok = b;
            QVERIFY(ok);
            const QImage picture = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // On a scaled display the picture has more pixels than the widget has units: at a
            // factor of 2, widget column 30 is picture column 60.
            const qreal scale = picture.width() / qreal(box->width());
            const QRect r(ok->mapTo(box, QPoint()), ok->size());
            // the share of the button's edge (its outer three rows, where a frame is drawn) that stands
            // apart from the ground just outside it
            int apart = 0, edge = 0;
            auto at = [&](int x, int y) { return picture.pixel(int(x * scale), int(y * scale)); };
            // Only the middle half of each edge is walked, away from rounded corners. A button 80
            // wide at left 0 gives columns 20 to 58, so 39 columns on two edges make 78 samples.
            for (int x = r.left() + r.width() / 4; x < r.right() - r.width() / 4; ++x)
                for (const int side : {-1, 1}) {
                    // At the top edge side is -1, so rim - side * d goes down into the button
                    // (top, top + 1, top + 2) and rim + side * 3 is the row three above it. The
                    // bottom edge is the mirror image.
                    const int rim = side < 0 ? r.top() : r.bottom();
                    double best = 1;
                    for (int d = 0; d < 3; ++d)
                        best = qMax(best, contrast(at(x, rim - side * d), at(x, rim + side * 3)));
                    ++edge;
                    apart += best >= 1.3 ? 1 : 0;
                }
            framed = double(apart) / edge;
            // Closes the box, which lets message() below return.
            ok->click();
        });
        shell::message(w, QStringLiteral("دانلود فايل با موفقيت به پايان رسيد "), QStringLiteral("Success"));
        shell::testing::setScripted(true);
        // Of 78 samples at least 63 must stand apart: 63 is 0.81 of them, 62 only 0.79.
        QVERIFY2(framed > 0.8, qPrintable(QString::number(framed)));
    }

    void focusShowsOnEachButton()
    {
        DataFolderFixture f(false);
        auto* w = new updater::Progress;
        w->show();
        w->activateWindow();
        // A widget has the keyboard focus only while its window is active, so the hasFocus() check
        // below depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* download = w->findChild<QPushButton*>("cmdUpdate");
        auto* exit = w->findChild<QPushButton*>("Command1");
        for (auto [focused, other] : {std::pair{download, exit}, std::pair{exit, download}}) {
            // The other button takes the focus first, so that the first picture shows this one
            // without it. The tab reason matters because a style may mark only focus that came
            // from the keyboard.
            other->setFocus(Qt::TabFocusReason);
            const QImage without = focused->grab().toImage();
            focused->setFocus(Qt::TabFocusReason);
            QVERIFY(focused->hasFocus());
            const QImage with = focused->grab().toImage();
            // The focus frame is drawn in a colour that stands out from the button's own.
            int marked = 0;
            for (int y = 0; y < with.height(); ++y)
                for (int x = 0; x < with.width(); ++x)
                    if (with.pixel(x, y) != without.pixel(x, y) && contrast(with.pixel(x, y), without.pixel(x, y)) >= 3)
                        ++marked;
            // Width plus height is half the outline: a button of 100 by 30 needs 130 marked
            // pixels, and a full frame one pixel wide has about 260.
            QVERIFY2(marked >= with.width() + with.height(), qPrintable(focused->objectName()));
        }
    }
};

QTEST_MAIN(TestUpdaterLook)
#include "test_updaterlook.moc"
