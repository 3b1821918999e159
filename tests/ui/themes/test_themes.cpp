#include "fixture.h"
#include "frm1.h"
#include "pictures.h"
#include "theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTest>

using namespace darvel;

namespace {
// The check box's indicator as a themed panel draws it, ticked or not.
QImage indicator(const QString& sheet, bool checked)
{
    QWidget window;
    window.setProperty("themed", true);
    window.setLayoutDirection(Qt::RightToLeft);
    window.setStyleSheet(sheet);
    auto* panel = new QFrame(&window);
    panel->setProperty("panel", true);
    panel->setGeometry(0, 0, 220, 44);
    auto* box = new QCheckBox(QStringLiteral("آرم را نمايش مي دهد"), panel);
    box->setGeometry(10, 10, 200, 24);
    box->setChecked(checked);
    window.resize(220, 44);
    window.ensurePolished();
    box->ensurePolished();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    return box->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
}

// The share of the picture's pixels that pass the test, given a pixel's place.
double shareOf(const QImage& image, const std::function<bool(int x, int y)>& test)
{
    int hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            hits += test(x, y) ? 1 : 0;
    return double(hits) / (image.width() * image.height());
}

// The share of a picture's pixels that stand out (contrast 3:1) from its most common colour.
double markedShare(const QImage& image);

// The inside of a spin box's up and down buttons and of a drop-down button, as a themed right-to-left
// panel draws them: the buttons sit at the left end.
QList<QImage> arrowButtons(const QString& sheet)
{
    QWidget window;
    window.setProperty("themed", true);
    window.setLayoutDirection(Qt::RightToLeft);
    window.setStyleSheet(sheet);
    auto* panel = new QFrame(&window);
    panel->setProperty("panel", true);
    panel->setGeometry(0, 0, 220, 80);
    auto* spin = new QSpinBox(panel);
    spin->setRange(1, 60);
    spin->setValue(10);
    spin->setGeometry(10, 6, 120, 30);
    auto* combo = new QComboBox(panel);
    combo->addItems({QStringLiteral("زن"), QStringLiteral("مرد")});
    combo->setGeometry(10, 44, 160, 30);
    window.resize(220, 80);
    window.ensurePolished();
    const QImage spinPicture = spin->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage comboPicture = combo->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return {spinPicture.copy(4, 3, 11, 8), spinPicture.copy(4, 19, 11, 8), comboPicture.copy(5, 8, 12, 14)};
}

// A button and a check box on a themed right-to-left panel, each drawn without and with the keyboard's
// focus, and the panel's own colour beside them.
struct FocusPictures {
    QImage button[2], box[2];
    QRgb panel = 0;
};

FocusPictures focusPictures(const QString& sheet)
{
    QWidget window;
    window.setProperty("themed", true);
    window.setLayoutDirection(Qt::RightToLeft);
    window.setStyleSheet(sheet);
    auto* panel = new QFrame(&window);
    panel->setProperty("panel", true);
    panel->setGeometry(0, 0, 240, 100);
    auto* other = new QPushButton(QStringLiteral("انصراف"), panel);
    other->setGeometry(130, 10, 100, 30);
    auto* button = new QPushButton(QStringLiteral("ذخيره"), panel);
    button->setGeometry(10, 10, 100, 30);
    auto* box = new QCheckBox(QStringLiteral("آرم را نمايش مي دهد"), panel);
    box->setGeometry(10, 56, 200, 28);
    window.resize(240, 100);
    window.show();
    window.activateWindow();
    FocusPictures p;
    if (!QTest::qWaitForWindowActive(&window))
        return p;
    // Taken from the panel, so what shows through a control's transparent or rounded parts is the panel.
    auto picture = [panel](QWidget* w) {
        return panel->grab(w->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    other->setFocus();
    p.button[0] = picture(button);
    p.box[0] = picture(box);
    button->setFocus();
    p.button[1] = picture(button);
    box->setFocus();
    p.box[1] = picture(box);
    p.panel = panel->grab(QRect(115, 45, 4, 4)).toImage().pixel(1, 1);
    return p;
}

// The pixels of a picture's top and bottom edges, two pixels deep, where a frame of any corner radius is straight.
QList<QPoint> band(const QImage& image)
{
    const int corner = image.height() / 2;
    QList<QPoint> points;
    for (int y : {0, 1, image.height() - 2, image.height() - 1})
        for (int x = corner; x < image.width() - corner; ++x)
            points << QPoint(x, y);
    return points;
}

double markedShare(const QImage& image)
{
    const QRgb ground = mostCommonColour(image);
    return shareOf(image, [&](int x, int y) { return contrast(image.pixel(x, y), ground) >= 3; });
}
} // namespace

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
        for (int n = 1; n <= 11; ++n)
            QTest::newRow(qPrintable(QString::number(n)))
                << QString::number(n) << files[n - 1] << (n == 7 ? "Comander.skn" : files[n - 1]);
        // clang-format off
        QTest::newRow("0") << "0" << "" << "";
        QTest::newRow("12") << "12" << "" << "";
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
        themes::ApplyTheme(&w, text);
        QCOMPARE(w.property("skin").toString(), skin);
        QCOMPARE(w.styleSheet().isEmpty(), skin.isEmpty());
        themes::ApplyTheme(&w, text, true);
        QCOMPARE(w.property("skin").toString(), updateSkin);
    }

    void everySkinIsDistinct()
    {
        QSet<QString> sheets;
        for (int n = 1; n <= 11; ++n)
            sheets.insert(themes::loadSkin(themes::skinFileName(n)));
        sheets.insert(themes::loadSkin("Comander.skn"));
        QCOMPARE(sheets.size(), 12);
        QVERIFY(!sheets.contains(QString()));
    }

    // A ticked box reads as ticked at a glance and an empty one as empty, in every skin.
    void tickedAndEmptyBoxesArePlainlyApart_data()
    {
        QTest::addColumn<QString>("skin");
        for (int n = 1; n <= 11; ++n)
            QTest::newRow(qPrintable(themes::skinFileName(n))) << themes::skinFileName(n);
        QTest::newRow("Comander.skn") << "Comander.skn";
    }
    void tickedAndEmptyBoxesArePlainlyApart()
    {
        QFETCH(QString, skin);
        const QString sheet = themes::loadSkin(skin);
        const QImage empty = indicator(sheet, false);
        const QImage ticked = indicator(sheet, true);
        QVERIFY(!empty.isNull() && empty.size() == ticked.size());
        // The empty box: a light or dark inside within a border that stands out from it.
        const QRgb inside = empty.pixel(empty.width() / 2, empty.height() / 2);
        QVERIFY(shareOf(empty, [&](int x, int y) { return contrast(empty.pixel(x, y), inside) >= 3; }) > 0.15);
        // The ticked box: most of it changes, and a tick stands out from its fill.
        const double changed =
            shareOf(empty, [&](int x, int y) { return contrast(empty.pixel(x, y), ticked.pixel(x, y)) >= 3; });
        QVERIFY2(changed > 0.4, qPrintable(QString::number(changed)));
        const QRgb fill = mostCommonColour(ticked);
        QVERIFY2(contrast(fill, inside) >= 3, qPrintable(QString::number(contrast(fill, inside))));
        const double tick = shareOf(ticked, [&](int x, int y) { return contrast(ticked.pixel(x, y), fill) >= 3; });
        QVERIFY2(tick > 0.04 && tick < 0.6, qPrintable(QString::number(tick)));
        // A tick is a stroke, not a square within the square: upside down it is another picture.
        const QImage flipped = ticked.mirrored(false, true);
        const double asymmetric =
            shareOf(ticked, [&](int x, int y) { return contrast(ticked.pixel(x, y), flipped.pixel(x, y)) >= 3; });
        QVERIFY2(asymmetric > 0.03, qPrintable(QString::number(asymmetric)));
    }

    // A styled spin box or drop-down loses the platform's arrows; every skin draws its own.
    void spinAndDropDownButtonsShowArrows_data() { tickedAndEmptyBoxesArePlainlyApart_data(); }
    void spinAndDropDownButtonsShowArrows()
    {
        QFETCH(QString, skin);
        const QList<QImage> buttons = arrowButtons(themes::loadSkin(skin));
        const char* const names[] = {"up", "down", "drop-down"};
        for (int i = 0; i < buttons.size(); ++i) {
            // An empty button's inside is one colour; an arrow marks a good part of it, not all.
            const double share = markedShare(buttons[i]);
            QVERIFY2(share > (i < 2 ? 0.14 : 0.1) && share < 0.7,
                     qPrintable(QString("%1: %2").arg(names[i]).arg(share)));
        }
        // Up and down are told apart: the down arrow is the up arrow turned over.
        QVERIFY(buttons[0] != buttons[1]);
    }

    // A keyboard user sees at once which button or box has the focus: a frame round it that stands
    // out from the panel and plainly changes the control's edge, in every skin.
    void focusIsPlainlyVisible_data() { tickedAndEmptyBoxesArePlainlyApart_data(); }
    void focusIsPlainlyVisible()
    {
        QFETCH(QString, skin);
        const FocusPictures p = focusPictures(themes::loadSkin(skin));
        QVERIFY(!p.button[1].isNull());
        const struct {
            const char* what;
            const QImage* pictures;
        } controls[] = {{"button", p.button}, {"check box", p.box}};
        for (const auto& c : controls) {
            const QImage& plain = c.pictures[0];
            const QImage& focused = c.pictures[1];
            QVERIFY(plain.size() == focused.size());
            int framed = 0, changed = 0;
            const QList<QPoint> edge = band(focused);
            for (const QPoint& at : edge) {
                framed += contrast(focused.pixel(at), p.panel) >= 3 ? 1 : 0;
                changed += contrast(focused.pixel(at), plain.pixel(at)) >= 2 ? 1 : 0;
            }
            QVERIFY2(framed > 0.9 * edge.size() && changed > 0.8 * edge.size(),
                     qPrintable(
                         QStringLiteral("%1: %2 and %3 of %4").arg(c.what).arg(framed).arg(changed).arg(edge.size())));
        }
    }

    void aSkinFileInTheDataFolderWins()
    {
        DataFolderFixture f;
        QFile file(f.file("Green.skn"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QWidget { background: red; }");
        file.close();
        QCOMPARE(themes::loadSkin("Green.skn"), QString("QWidget { background: red; }"));
    }

    void badStoredNumberGivesThePlainLookAndStoresNothing()
    {
        DataFolderFixture f;
        f.exec("UPDATE Theme SET TH = '12'");
        auto* w = new mainwindow::Frm1;
        QCOMPARE(w->property("skin").toString(), QString());
        QVERIFY(w->styleSheet().isEmpty());
        QCOMPARE(f.scalar("SELECT TH FROM Theme").toString(), QString("12"));
        delete w;
    }
};

QTEST_MAIN(TestThemes)
#include "test_themes.moc"
