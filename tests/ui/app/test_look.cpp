// Every window in every skin, as its pixels come out: each text stands out from the ground it is
// drawn on (normal, under the mouse, pressed; disabled less), every field's frame stands out from
// the ground around it, every label is tall enough for its letters, and a panel covers whole
// controls or leaves them whole.
#include "about.h"
#include "clinicpassword.h"
#include "darvelapp.h"
#include "exitpro.h"
#include "fitlabel.h"
#include "fixture.h"
#include "frm1.h"
#include "frmbackup.h"
#include "frmclinicpassword.h"
#include "frmcode.h"
#include "frmklid.h"
#include "frmlock.h"
#include "frmpicture.h"
#include "frmravand.h"
#include "frmravansanji.h"
#include "frmskin.h"
#include "frmtest.h"
#include "frmupdate.h"
#include "passwordpanel.h"
#include "persian.h"
#include "persiantext.h"
#include "pictures.h"
#include "progress.h"
#include "report.h"
#include "theme.h"
#include "ui.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace darvel;

namespace {
QString nameOf(QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (auto* l = qobject_cast<QLabel*>(w))
        return QStringLiteral("«%1»").arg(l->text().left(24));
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return QStringLiteral("«%1»").arg(b->text().left(24));
    return QString::fromLatin1(w->metaObject()->className());
}

// What of a control shows on its window, in the window's pixels.
QRect shownRect(QWidget* w, QWidget* window)
{
    QRect r(w->mapTo(window, QPoint()), w->size());
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint()), p->size());
    return r & window->rect();
}

// Whether something drawn above a control (a sibling of it or of a parent) hides any of it.
bool hiddenInPart(QWidget* w, QWidget* window)
{
    for (QWidget* c = w; c && c != window; c = c->parentWidget()) {
        QWidget* parent = c->parentWidget();
        const QRect r(w->mapTo(parent, QPoint()), w->size());
        bool above = false;
        for (QObject* o : parent->children()) {
            if (o == c) {
                above = true;
                continue;
            }
            auto* sibling = qobject_cast<QWidget*>(o);
            if (above && sibling && sibling->isVisible() && !sibling->isWindow() && sibling->geometry().intersects(r))
                return true;
        }
    }
    return false;
}

bool shownOnScreen(QWidget* w, QWidget* window)
{
    return w->isVisible() && !shownRect(w, window).isEmpty();
}

// The window's pixels under a control, with the control's text drawn in a colour of our choosing (an
// empty colour: as the skin draws it).
QImage drawnWithText(QWidget* w, QWidget* window, const QRect& r, const QString& colour = QString())
{
    if (colour.isEmpty())
        return window->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
    if (qobject_cast<QPlainTextEdit*>(w) || (qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QHeaderView*>(w))) {
        // Restyled, a text edit or a table lays its contents out afresh; their text's colour comes from
        // the palette.
        const QPalette before = w->palette();
        QPalette probe = before;
        probe.setColor(QPalette::Text, QColor::fromString(colour));
        w->setPalette(probe);
        const QImage image = window->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
        w->setPalette(before);
        return image;
    }
    const QString sheet = w->styleSheet();
    w->setProperty("textProbe", true);
    w->setStyleSheet(sheet
                     + QStringLiteral(" *[textProbe=\"true\"] { color: %1; }"
                                      " QHeaderView[textProbe=\"true\"]::section { color: %1; }")
                           .arg(colour));
    const QImage image = window->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
    w->setProperty("textProbe", QVariant());
    w->setStyleSheet(sheet);
    return image;
}

// The contrast of a control's text with the ground it is drawn on, in the window's pixels. The window
// is drawn four times: as it is, with the text transparent (the ground), black and white (how much of
// each pixel the text covers). Where the text covers most of a pixel, the colour the skin drew it in
// follows from the first picture; the ratio is that colour's against the ground under the text, its
// 10th percentile (so the worst end of a gradient counts). 0 when the control draws no text.
double textContrast(QWidget* w, QWidget* window)
{
    const QRect r = shownRect(w, window);
    if (r.isEmpty())
        return 0;
    const QImage with = drawnWithText(w, window, r);
    const QImage ground = drawnWithText(w, window, r, QStringLiteral("#01000000"));
    const QImage black = drawnWithText(w, window, r, QStringLiteral("#000000"));
    const QImage white = drawnWithText(w, window, r, QStringLiteral("#ffffff"));
    if (with.size() != ground.size() || with.size() != black.size() || with.size() != white.size())
        return 0;
    QList<double> ratios;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QRgb b = black.pixel(x, y), wh = white.pixel(x, y), g = ground.pixel(x, y), p = with.pixel(x, y);
            const double cover = ((qRed(wh) - qRed(b)) + (qGreen(wh) - qGreen(b)) + (qBlue(wh) - qBlue(b))) / 765.0;
            if (cover < 0.6)
                continue;
            auto unmix = [cover](int drawn, int under) {
                return qBound(0, int(std::lround((drawn - (1 - cover) * under) / cover)), 255);
            };
            const QRgb text = qRgb(unmix(qRed(p), qRed(g)), unmix(qGreen(p), qGreen(g)), unmix(qBlue(p), qBlue(g)));
            ratios << contrast(text, g);
        }
    if (ratios.size() < 3)
        return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios.at(ratios.size() / 10);
}

bool carriesText(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return !l->text().trimmed().isEmpty();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return !b->text().trimmed().isEmpty();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return !e->text().isEmpty() && e->echoMode() == QLineEdit::Normal;
    if (auto* c = qobject_cast<QComboBox*>(w))
        return !c->currentText().isEmpty();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        return !t->toPlainText().isEmpty();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return !g->title().isEmpty();
    if (qobject_cast<QHeaderView*>(w))
        return true;
    if (auto* v = qobject_cast<QAbstractItemView*>(w))
        return v->model() && v->model()->rowCount() > 0;
    return false;
}

// Every text of the window in every state it can take: 4.5:1, disabled 3:1.
QStringList contrastFaults(QWidget* window)
{
    QStringList faults;
    auto check = [&](QWidget* w, const char* state, double least) {
        const double c = textContrast(w, window);
        if (c > 0 && c < least)
            faults << QStringLiteral("%1 %2: %3").arg(nameOf(w), QString::fromLatin1(state)).arg(c, 0, 'f', 2);
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!shownOnScreen(w, window) || !carriesText(w) || w->window() != window)
            continue;
        if (qobject_cast<QGroupBox*>(w)) {
            // the title alone: the box's controls are checked on their own
            continue;
        }
        check(w, w->isEnabled() ? "normal" : "disabled", w->isEnabled() ? 4.5 : 3.0);
        auto* button = qobject_cast<QPushButton*>(w);
        if (!button || !button->isEnabled() || button->isFlat())
            continue;
        button->setAttribute(Qt::WA_UnderMouse, true);
        check(button, "under the mouse", 4.5);
        button->setDown(true);
        check(button, "pressed", 4.5);
        button->setDown(false);
        button->setAttribute(Qt::WA_UnderMouse, false);
        button->setEnabled(false);
        check(button, "disabled", 3.0);
        button->setEnabled(true);
    }
    return faults;
}

// The frame of every field stands out 3:1 from the ground just outside it, measured halfway along each
// side, where a rounded corner does not reach.
QStringList borderFaults(QWidget* window)
{
    QStringList faults;
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // the picture's pixels for a point of the window, at any scale
    const qreal scale = picture.width() / qreal(window->width());
    auto pixel = [&](const QPoint& at) { return picture.pixel(int(at.x() * scale), int(at.y() * scale)); };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QSpinBox*>(w)
                           || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w);
        if (!field || !shownOnScreen(w, window) || w->window() != window || w->hasFocus() || hiddenInPart(w, window)
            || qobject_cast<QAbstractItemView*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())
            || qobject_cast<QSpinBox*>(w->parentWidget()))
            continue;
        const QRect r(w->mapTo(window, QPoint()), w->size());
        if (r != shownRect(w, window) || !window->rect().adjusted(2, 2, -2, -2).contains(r))
            continue;
        const struct {
            QPoint outside, inside[2];
        } sides[] = {
            {{r.left() - 2, r.center().y()}, {{r.left(), r.center().y()}, {r.left() + 1, r.center().y()}}},
            {{r.right() + 2, r.center().y()}, {{r.right(), r.center().y()}, {r.right() - 1, r.center().y()}}},
            {{r.center().x(), r.top() - 2}, {{r.center().x(), r.top()}, {r.center().x(), r.top() + 1}}},
            {{r.center().x(), r.bottom() + 2}, {{r.center().x(), r.bottom()}, {r.center().x(), r.bottom() - 1}}},
        };
        double worst = 21;
        for (const auto& s : sides) {
            const QRgb ground = pixel(s.outside);
            worst = qMin(worst, qMax(contrast(pixel(s.inside[0]), ground), contrast(pixel(s.inside[1]), ground)));
        }
        if (worst < 3.0)
            faults << QStringLiteral("%1 frame: %2").arg(nameOf(w)).arg(worst, 0, 'f', 2);
    }
    return faults;
}

// Every label's text, laid out as the label lays it out, lies inside the label's contents: no tail of
// a letter below the line and no end of a line beyond the side is cut off. The lines' boxes may reach
// past the contents (the Persian face keeps room above and below for marks the text may not have); the
// ink of the letters may not.
QStringList labelFaults(QWidget* window)
{
    QStringList faults;
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!shownOnScreen(l, window) || l->text().isEmpty() || l->window() != window)
            continue;
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            continue;
        // what of the label its parents leave in view counts: a label taller than the room a layout gives
        // its panel is cut by the panel
        const QRect inView = shownRect(l, window).translated(-l->mapTo(window, QPoint()));
        const QRect contents =
            l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin()) & inView;
        const int flags = int(QStyle::visualAlignment(l->layoutDirection(), l->alignment()))
                          | (l->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic;
        // a label that fits a text of any length shows what it drew
        auto* fitted = qobject_cast<shell::FitLabel*>(l);
        const QString shown = fitted ? fitted->shownText() : l->text();
        const QFontMetrics fm(fitted ? fitted->shownFont() : l->font());
        const QRect box = fm.boundingRect(contents, flags, shown);
        QString plain = shown;
        plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QRect ink = fm.tightBoundingRect(plain);
        const int inkTop = box.top() + fm.ascent() + ink.top();
        const int inkBottom = box.bottom() + 1 - fm.descent() + ink.bottom();
        const bool cutSide = box.width() > contents.width() + 1;
        if (inkTop < contents.top() - 1 || inkBottom > contents.bottom() + 1 || cutSide)
            faults << QStringLiteral("%1: letters %2 to %3 (%4 wide) in %5 to %6 (%7 wide)")
                          .arg(nameOf(l))
                          .arg(inkTop)
                          .arg(inkBottom)
                          .arg(box.width())
                          .arg(contents.top())
                          .arg(contents.bottom())
                          .arg(contents.width());
    }
    return faults;
}

// A control whose rectangle is partly hidden by a sibling drawn above it is sliced; the window's
// decoration, a picture behind everything, is not a control.
QStringList sliceFaults(QWidget* window)
{
    QStringList faults;
    QList<QWidget*> parents{window};
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->property("panel").toBool())
            parents << w;
    for (QWidget* parent : parents) {
        QList<QWidget*> siblings;
        for (QObject* o : parent->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && w->isVisible())
                siblings << w;
        for (int i = 0; i < siblings.size(); ++i) {
            QWidget* below = siblings.at(i);
            // a panel's cover is the panel's own; the decoration lies behind everything
            auto* picture = qobject_cast<QLabel*>(below);
            if ((picture && picture->text().isEmpty()) || below->property("panelCover").toBool())
                continue;
            const QRegion whole(below->geometry() & parent->rect());
            QRegion shown = whole;
            for (int j = i + 1; j < siblings.size(); ++j)
                shown -= siblings.at(j)->geometry();
            if (!shown.isEmpty() && shown != whole)
                faults << QStringLiteral("%1 sliced").arg(nameOf(below));
        }
    }
    return faults;
}

QStringList lookFaults(QWidget* window)
{
    // laid out and drawn once before anything is measured
    QCoreApplication::processEvents();
    window->grab();
    return contrastFaults(window) + borderFaults(window) + labelFaults(window) + sliceFaults(window);
}

// Runs a check on the next modal window once it is up, then closes it.
void onNextModal(const std::function<void(QWidget*)>& check)
{
    QTimer::singleShot(0, [check] {
        QWidget* w = QApplication::activeModalWidget();
        QTRY_VERIFY_WITH_TIMEOUT((w = QApplication::activeModalWidget()) != nullptr, 3000);
        check(w);
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
}

const char* const scenes[] = {
    "main window",  "hint strip",  "registration",   "settings",      "clinic panel",   "theme list",   "item editor",
    "test window",  "test item",   "scoring",        "scoring help",  "progress",       "subject list", "about",
    "introduction", "update",      "theme change",   "exit",          "backup",         "backup help",  "updater",
    "logo tool",    "lock screen", "wrong password", "password wait", "clinic password"};
} // namespace

class TestLook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        shell::installFonts();
        shell::installConventions(qApp);
    }
    void cleanup() { closeAllWindows(); }

    void everyWindowReadsInEverySkin_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("scene");
        for (int theme = 1; theme <= 11; ++theme)
            for (const char* scene : scenes)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(theme).arg(QString::fromLatin1(scene))))
                    << theme << QString::fromLatin1(scene);
    }
    void everyWindowReadsInEverySkin()
    {
        QFETCH(int, theme);
        QFETCH(QString, scene);
        DataFolderFixture f;
        f.exec("UPDATE Theme SET TH = ?, Name = ?, Adress = ?",
               {QString::number(theme), QStringLiteral("کلینیک روان‌شناسی مهر"),
                QStringLiteral("تهران، خیابان آزادی، پلاک ۱۲")});
        f.addSubject("1", QStringLiteral("مریم"), QStringLiteral("احمدی"), "A",
                     {"3", "2", "1", "0", "3", "2", "2", "1", "0", "3", "2", "1", "0"});
        f.addSubject("2");
        app::installHooks();
        QStringList faults;
        auto look = [&](QWidget* w) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            faults += lookFaults(w);
        };
        if (scene == "main window" || scene == "hint strip" || scene == "registration" || scene == "settings"
            || scene == "clinic panel" || scene == "theme list" || scene == "item editor") {
            auto* main = mainwindow::showMainWindow();
            if (scene == "hint strip") {
                QEvent enter(QEvent::Enter);
                QApplication::sendEvent(main->command("Command1"), &enter);
            } else if (scene == "registration") {
                main->command("Command1")->click();
            } else if (scene != "main window") {
                main->command("Command9")->click();
                if (scene == "clinic panel")
                    main->findChild<QPushButton*>("Command67")->click();
                if (scene == "theme list")
                    main->findChild<QPushButton*>("Command68")->click();
                if (scene == "item editor")
                    main->findChild<QPushButton*>("Command66")->click();
            }
            look(main);
        } else if (scene == "test window" || scene == "test item") {
            auto* main = mainwindow::showMainWindow();
            shell::testing::queueAnswer(QStringLiteral("1"));
            onNextModal([&](QWidget* w) {
                if (scene == "test item") {
                    w->findChild<QPushButton*>("Command1")->click();
                    w->findChild<QRadioButton*>("Option2")->click();
                }
                faults += lookFaults(w);
            });
            main->command("Command2")->click();
        } else if (scene == "scoring" || scene == "scoring help") {
            // subject 1 answered the self-harm item: the warning shows
            auto* k = new scoring::FrmkLID;
            shell::testing::queueAnswer(QStringLiteral("1"));
            k->selectSubject();
            if (scene == "scoring help")
                k->findChild<QPushButton*>("Command5")->click();
            look(k);
            QVERIFY(k->findChild<QLabel*>("LabelAttention")->isVisible());
        } else if (scene == "progress") {
            scoring::FrmRavand w(QStringLiteral("1"));
            look(&w);
        } else if (scene == "subject list") {
            subjects::FrmCode w;
            look(&w);
        } else if (scene == "about") {
            mainwindow::About w;
            look(&w);
        } else if (scene == "introduction") {
            mainwindow::Frmravansanji w;
            look(&w);
        } else if (scene == "update") {
            update::FrmUpdate w;
            look(&w);
        } else if (scene == "theme change") {
            settings::Frmskin w;
            look(&w);
        } else if (scene == "exit") {
            look(backup::exitpro::instance());
        } else if (scene == "backup" || scene == "backup help") {
            backup::Frmbackup w;
            if (scene == "backup help")
                w.findChild<QPushButton*>("Command3")->click();
            look(&w);
        } else if (scene == "updater") {
            updater::Progress w;
            w.setAttribute(Qt::WA_DeleteOnClose, false);
            look(&w);
        } else if (scene == "logo tool") {
            logotool::Frmpicture w;
            look(&w);
        } else if (scene == "lock screen" || scene == "wrong password" || scene == "password wait") {
            QString error;
            QVERIFY(password::setPassword(QStringLiteral("رمز"), &error));
            privacy::FrmLock::lockNow();
            auto* lock = privacy::FrmLock::instance();
            QVERIFY(lock);
            // one wrong answer; three in a row make the user wait: the message comes to a screen shown already
            lock->show();
            QVERIFY(QTest::qWaitForWindowExposed(lock));
            for (int i = 0; i < (scene == "wrong password" ? 1 : scene == "password wait" ? 3 : 0); ++i) {
                lock->panel()->box()->setText(QStringLiteral("نادرست"));
                lock->panel()->submit();
            }
            QTest::qWait(50);
            faults += lookFaults(lock);
        } else if (scene == "clinic password") {
            privacy::FrmClinicPassword w;
            look(&w);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // Each theme button shows a small swatch of its theme's own colours beside its caption.
    void themeButtonsShowTheirColours()
    {
        DataFolderFixture f;
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        main->command("Command9")->click();
        main->findChild<QPushButton*>("Command68")->click();
        const char* const buttons[] = {"Command45", "Command44", "Command43", "Command42", "Command50", "Command49",
                                       "Command48", "Command47", "Command41", "Command52", "Command53"};
        QSet<QRgb> grounds;
        for (int n = 1; n <= 11; ++n) {
            auto* b = main->findChild<QPushButton*>(buttons[n - 1]);
            QVERIFY(b && !b->icon().isNull());
            const QImage picture = b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_RGB32);
            const QList<QColor> colours = themes::swatchColours(n);
            QCOMPARE(colours.size(), 3);
            for (const QColor& c : colours) {
                int near = 0;
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width(); ++x)
                        near += contrast(picture.pixel(x, y), c.rgb()) < 1.05 ? 1 : 0;
                QVERIFY2(near > picture.width() * picture.height() / 10, qPrintable(QString::number(n)));
            }
            grounds.insert(colours[0].rgb());
        }
        QCOMPARE(grounds.size(), 11);
    }

    // Every number reads in the reader's digits, subjects' codes too, unless Latin digits are chosen;
    // the codes stay stored in ASCII digits.
    void codesShowInTheReadersDigits_data()
    {
        QTest::addColumn<bool>("latin");
        QTest::newRow("Persian digits") << false;
        QTest::newRow("Latin digits") << true;
    }
    void codesShowInTheReadersDigits()
    {
        QFETCH(bool, latin);
        base::setLatinDigits(latin);
        const auto restore = qScopeGuard([] { base::setLatinDigits(false); });
        auto digits = [latin](const char* ascii) {
            return latin ? QString::fromLatin1(ascii) : base::displayDigits(QString::fromLatin1(ascii));
        };
        DataFolderFixture f;
        f.addSubject("12", QStringLiteral("مریم"), QStringLiteral("احمدی"), "A", {"3", "2", "1"});
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        // the hint strip's numbered points
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(main->command("Command9"), &enter);
        const QString hint = main->findChild<QLabel*>("SkinLabel2")->text();
        QVERIFY2(hint.contains(digits("1") + "- ") && hint.contains(digits("2") + "- "), qPrintable(hint));
        // the code the registration proposes
        main->command("Command1")->click();
        QCOMPARE(main->findChild<QLineEdit*>("Text11")->text(), digits("13"));
        delete main;
        // the scoring window, the sheet and the progress window
        auto* k = new scoring::FrmkLID;
        shell::testing::queueAnswer(digits("12")); // typed in either kind
        k->selectSubject();
        QCOMPARE(k->findChild<QLineEdit*>("Text15")->text(), digits("12"));
        delete k;
        score::SubjectDetails details;
        details.code = QStringLiteral("12");
        QVERIFY(score::detailsLine(details).startsWith(QStringLiteral("کد: ") + digits("12")));
        scoring::FrmRavand progress(QStringLiteral("12"));
        QVERIFY(progress.findChild<QLabel*>("LabelSubject")->text().contains(digits("12")));
        // the subject list
        subjects::FrmCode list;
        auto* grid = list.findChild<QAbstractItemView*>("DataGrid1");
        QCOMPARE(grid->model()->index(0, 0).data().toString(), digits("12"));
        QCOMPARE(f.column("SELECT Code FROM IDE"), QStringList{"12"});
    }

    // A clinic's name of any length reads from its start: the header sets it smaller down to a floor,
    // then shortens it at its end; the table of all subjects does the same.
    void longClinicNamesKeepTheirStart()
    {
        const QString name54 = QStringLiteral(
            "مرکز مشاوره و خدمات روان‌شناختی خانواده امید فردای کرج");
        const QString name102 = QStringLiteral(
            "مرکز تخصصی مشاوره، روان‌درمانی و خدمات روان‌شناختی کودک، نوجوان و "
            "خانواده امید فردای شهرستان اسلامشهر");
        QCOMPARE(name54.size(), 54);
        QVERIFY(name102.size() >= 100);
        DataFolderFixture f;
        app::installHooks();
        for (const QString& name : {name54, name102}) {
            f.exec("UPDATE Theme SET Name = ?", {name});
            auto* main = mainwindow::showMainWindow();
            QVERIFY(QTest::qWaitForWindowExposed(main));
            auto* header = main->findChild<shell::FitLabel*>("SkinLabel1");
            QVERIFY(header);
            QCOMPARE(header->text(), name);
            const QString shown = header->shownText();
            QVERIFY2(shown == name || (shown.endsWith(QStringLiteral("…")) && name.startsWith(shown.chopped(1))),
                     qPrintable(shown));
            QVERIFY(header->shownFont().pointSizeF() >= 11);
            QVERIFY(header->shownFont().pointSizeF() < header->font().pointSizeF());
            QCOMPARE(shown == name, name == name54);
            QCOMPARE(header->toolTip(), shown == name ? QString() : name);
            const QStringList faults = labelFaults(main);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
            delete main;
        }
        QTemporaryDir dir;
        QFile pdf(dir.filePath("table.pdf"));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        QVERIFY(score::writePdf(score::subjectTable({{"1", "A", "30", "زن", "", "", "12", ""}}, name102, "", QImage()),
                                &pdf));
        pdf.close();
        QProcess text;
        text.start("pdftotext", {pdf.fileName(), "-"});
        QVERIFY(text.waitForFinished(30000));
        // the PDF's text holds the letters without their joiners and direction marks
        auto letters = [](QString t) {
            t = t.normalized(QString::NormalizationForm_KC);
            for (const QChar mark : {QChar(0x200C), QChar(0x202A), QChar(0x202B), QChar(0x202C)})
                t.remove(mark);
            return t;
        };
        const QString printed = letters(QString::fromUtf8(text.readAllStandardOutput()));
        QVERIFY2(printed.startsWith(letters(name102.left(17))) && printed.contains(QStringLiteral("نوجوان")),
                 qPrintable(printed));
        QVERIFY(!printed.contains(letters(name102.right(12))));
    }
};

QTEST_MAIN(TestLook)
#include "test_look.moc"
