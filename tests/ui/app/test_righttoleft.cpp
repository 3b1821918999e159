/*
 * Checks that Persian text is laid out from right to left, both as drawn pixels and as processed
 * strings. The window tests open a real widget on prepared data, grab its image and measure how
 * far right the ink reaches, using the helpers in the unnamed namespace. The string tests feed
 * text to the functions in base and compare the directional marks, isolates, digits or cursor
 * positions that result. Fonts and application conventions are installed once before the first
 * test, and the windows are closed after each run. Two process-wide switches, scripted messages
 * and Latin digits, are flipped inside single tests and set back there.
 */
#include "darvelapp.h"
#include "fixture.h"
#include "frm1.h"
#include "frmcode.h"
#include "frmklid.h"
#include "frmravansanji.h"
#include "frmtest.h"
#include "persian.h"
#include "ui.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <memory>

using namespace darvel;

namespace {
// Looks for one strongly right-to-left character. Digits, spaces and punctuation have no such
// direction, so "۱۴۰۵/۹/۲۷" alone gives false, while a single Persian letter among Latin ones
// gives true.
bool persian(const QString& text)
{
    for (const QChar c : text)
        if (c.direction() == QChar::DirAL || c.direction() == QChar::DirR)
            return true;
    return false;
}

// Where a label's text really lands: every line of ink (one line spacing tall) must end at
// the label's right edge. Empty when it does; otherwise what is wrong.
QString rightEdgeFault(QLabel* label)
{
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The bottom right pixel stands for the background, so the measurement relies on that corner
    // being free of text.
    const QRgb ground = image.pixel(image.width() - 1, image.height() - 1);
    auto ink = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        if (qAlpha(p) < 100)
            return false;
        // The three channel differences are summed: black on white gives 765 and counts, while
        // faint antialiased edges stay under 150. With a transparent background there is no colour
        // to compare, so a pixel that is opaque enough counts as ink.
        return qAbs(qRed(p) - qRed(ground)) + qAbs(qGreen(p) - qGreen(ground)) + qAbs(qBlue(p) - qBlue(ground)) > 150
               || (qAlpha(ground) < 100);
    };
    int firstRow = -1;
    // The break leaves only the inner loop; the firstRow test in the outer condition then ends the
    // search at the topmost inked row.
    for (int y = 0; y < image.height() && firstRow < 0; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(x, y)) {
                firstRow = y;
                break;
            }
    // A label that draws nothing is reported as a fault, so missing text cannot pass as aligned
    // text.
    if (firstRow < 0)
        return QStringLiteral("no text drawn");
    const int spacing = QFontMetrics(label->font()).lineSpacing();
    // QLabel's indent is -1 unless set, which cancels the final -1 and leaves the edge at the
    // right of the contents rectangle.
    const int edge = label->contentsRect().right() - label->indent() - 1;
    // Allows for side bearings and for a trailing space, which takes up width but leaves no ink.
    const int tolerance = 6 + QFontMetrics(label->font()).horizontalAdvance(QLatin1Char(' '));
    // Walks down in bands one line high, starting at the first ink. With firstRow 5 and a spacing
    // of 20 the bands are rows 5 to 24, 25 to 44 and so on, so a short last line is judged by
    // itself and not hidden by a longer one above.
    for (int top = firstRow; top < image.height(); top += spacing) {
        int right = -1;
        // Each row is scanned from the right and only as far as the best column so far, so right
        // ends up as the band's maximum.
        for (int y = top; y < qMin(top + spacing, image.height()); ++y)
            for (int x = image.width() - 1; x > right; --x)
                if (ink(x, y)) {
                    right = x;
                    break;
                }
        // A band without ink keeps -1 and is passed over, as happens below the last line.
        if (right >= 0 && right < edge - tolerance)
            return QStringLiteral("a line ends at x=%1 of %2").arg(right).arg(edge);
    }
    return QString();
}

// The right-most ink of a box's text, in the box's own pixels (-1 when none is drawn).
int textRightInBox(QLineEdit* box)
{
    const QImage image = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor ground = box->palette().color(QPalette::Base);
    int right = -1;
    // Only the middle half of the height is read, and three or more columns are left out at either
    // side, so that the box's frame is not taken for text. A box 24 pixels high is read from row 6
    // to row 17.
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = image.width() - 4; x > qMax(right, 3); --x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - ground.red()) + qAbs(qGreen(p) - ground.green()) + qAbs(qBlue(p) - ground.blue())
                > 200) {
                right = x;
                break;
            }
        }
    return right;
}

// The Persian labels and paragraphs of a window that are not centred.
QStringList rightEdgeFaults(QWidget* window)
{
    QStringList faults;
    // Collects faults instead of stopping at the first, so one failing run names all the labels
    // concerned. Hidden labels are left out, as are centred ones, for which the right edge says
    // nothing.
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisible() || !persian(l->text()) || (l->alignment() & Qt::AlignHCenter))
            continue;
        // only a label with room to show where it sits
        if (QFontMetrics(l->font()).horizontalAdvance(l->text()) > l->contentsRect().width() - 30 && !l->wordWrap())
            continue;
        const QString fault = rightEdgeFault(l);
        // Labels without an object name are identified by the first 20 characters of their text.
        if (!fault.isEmpty())
            faults << (l->objectName().isEmpty() ? l->text().left(20) : l->objectName()) + QStringLiteral(": ") + fault;
    }
    return faults;
}
} // namespace

// Persian text sits against the right edge and reads in Persian order.
class TestRightToLeft : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Has to come before any window or layout is made, because line spacing, text widths and
        // cursor positions measured below all depend on the font.
        shell::installFonts();
        shell::installConventions(qApp);
    }
    void cleanup() { closeAllWindows(); }

    void labelsAndParagraphsEndAtTheRightEdge_data()
    {
        QTest::addColumn<QString>("window");
        // Each name is matched literally in the test body to choose what to open. A name without a
        // branch of its own ends in the last else, which opens the subject list.
        for (const char* w : {"registration panel", "hint strip", "clinic panel", "test window, later opening",
                              "scoring window", "scoring help", "introduction", "subject list"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void labelsAndParagraphsEndAtTheRightEdge()
    {
        QFETCH(QString, window);
        // Declared before the window's owner and so destroyed after it: the window is gone before
        // its data fixture is, even when a failed check returns early.
        DataFolderFixture f;
        f.addSubject("1");
        app::installHooks();
        // Holds the window for deletion at the end of the row; shown only borrows the same
        // pointer.
        std::unique_ptr<QWidget> owned;
        QWidget* shown = nullptr;
        if (window == "registration panel" || window == "hint strip" || window == "clinic panel") {
            auto* main = mainwindow::showMainWindow();
            owned.reset(main);
            if (window == "registration panel")
                main->command("Command1")->click();
            if (window == "clinic panel") {
                main->command("Command9")->click();
                main->findChild<QPushButton*>("Command67")->click();
            }
            if (window == "hint strip") {
                // sendEvent delivers at once and does not take ownership, so an event on the stack
                // is enough. It imitates the pointer moving onto the button without moving the
                // real cursor.
                QEvent enter(QEvent::Enter);
                QApplication::sendEvent(main->command("Command2"), &enter);
            }
            shown = main;
        } else if (window == "test window, later opening") {
            auto* w = new questionnaire::FrmTest;
            owned.reset(w);
            w->prepareForNext();
            w->show();
            // "scoring window" and "scoring help" share the branch that follows through their
            // common prefix; only the second also presses the button.
            shown = w;
        } else if (window.startsWith("scoring")) {
            auto* w = new scoring::FrmkLID;
            owned.reset(w);
            w->show();
            if (window == "scoring help")
                w->findChild<QPushButton*>("Command5")->click();
            shown = w;
        } else if (window == "introduction") {
            owned.reset(new mainwindow::Frmravansanji);
            shown = owned.get();
            shown->show();
        } else {
            owned.reset(new subjects::FrmCode);
            shown = owned.get();
            shown->show();
        }
        // Geometry and drawing are settled only once the window is exposed, so the measuring waits
        // for that.
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QCOMPARE(rightEdgeFaults(shown), QStringList());
        if (window == "registration panel") {
            // a date, a time and a code of digits alone sit at the right of their boxes too
            for (const char* name : {"Text8", "Text9", "Text11"}) {
                auto* box = shown->findChild<QLineEdit*>(name);
                QVERIFY(box && !box->text().isEmpty());
                // The ink must reach the last 16 pixels: in a box 100 wide it has to lie beyond
                // x=84, and the scan itself starts at 96. A box with no ink gives -1 and fails.
                const int right = textRightInBox(box);
                QVERIFY2(
                    right > box->width() - 16,
                    qPrintable(QStringLiteral("%1: text ends at %2 of %3").arg(name).arg(right).arg(box->width())));
            }
        }
        if (window == "scoring window" || window == "test window, later opening") {
            // the subject's details: a date or an age shown there sits at the right too
            const char* details = window == "scoring window" ? "Frame5" : "Frame1";
            for (QLineEdit* box : shown->findChild<QWidget*>(details)->findChildren<QLineEdit*>()) {
                // The same date is written into each box so that the outcome does not hang on the
                // subject's data. It holds no letters, so its own characters cannot pull it to the
                // right.
                box->setText(QStringLiteral("۱۴۰۵/۹/۲۷"));
                const int right = textRightInBox(box);
                QVERIFY2(right > box->width() - 16, qPrintable(QStringLiteral("%1: text ends at %2 of %3")
                                                                   .arg(box->objectName())
                                                                   .arg(right)
                                                                   .arg(box->width())));
            }
        }
        if (window == "scoring help") {
            // the help paragraphs: each line's text ends at the right edge of the box
            auto* help = shown->findChild<QPlainTextEdit*>();
            QVERIFY(help && help->isVisible());
            const QTextBlock block = help->document()->firstBlock();
            const QTextLine line = block.layout()->lineAt(0);
            QVERIFY(line.isValid());
            // The line is measured in the document's text area, so the margin is taken off on both
            // sides. With a viewport of 300 and a margin of 4 the width is 292, and the text must
            // end beyond 280.
            const qreal width = help->viewport()->width() - 2 * help->document()->documentMargin();
            QVERIFY2(line.naturalTextRect().right() > width - 12,
                     qPrintable(QStringLiteral("%1 of %2").arg(line.naturalTextRect().right()).arg(width)));
        }
        if (window == "test window, later opening") {
            // nothing of the instructions hides under the details frame
            auto* details = shown->findChild<QWidget*>("Frame1");
            auto* instructions = shown->findChild<QLabel*>("SkinLabel4");
            QVERIFY(details->isVisible() && instructions->isVisible());
            // geometry() is relative to the parent widget, so the comparison means something only
            // while both widgets share one parent.
            QVERIFY(!details->geometry().intersects(instructions->geometry()));
        }
    }

    void latinLedHeadingsReadInPersianOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first"); // the character a Persian reader meets first, at the right
        QTest::addColumn<QString>("then");
        // The first strong letter is the Latin A, which by itself would make the paragraph
        // left-to-right and put A at the left.
        QTest::newRow("item heading") << " A (غمگيني) "
                                      << "A"
                                      << "غ";
        // The colon is stored ahead of the word. A plain right-to-left paragraph would show it at
        // the far right, whereas the word is expected there with the colon to its left.
        QTest::newRow("label with its colon") << " :کد"
                                              << "ک"
                                              << ":";
        QTest::newRow("handle in a sentence") << "کانال ما @darvelsoft"
                                              << "ک"
                                              << "@";
    }
    void latinLedHeadingsReadInPersianOrder()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, then);
        // Laid out as a label lays out plain text: the paragraph takes the direction of its
        // first strong letter.
        const QString shown =
            base::persianOrder(text.contains('@') ? text.replace("@darvelsoft", base::isolate("@darvelsoft")) : text);
        QTextLayout layout(shown, QApplication::font());
        QTextOption option;
        option.setTextDirection(Qt::LayoutDirectionAuto);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        // Positions are looked up in the processed string, since marks may have been added or
        // characters moved. In right-to-left reading a larger x is met earlier, hence a must
        // exceed b.
        const qreal a = line.cursorToX(shown.indexOf(first));
        const qreal b = line.cursorToX(shown.indexOf(then));
        QVERIFY2(a > b, qPrintable(QStringLiteral("%1 at %2, %3 at %4").arg(first).arg(a).arg(then).arg(b)));
    }

    void pathInAMessageBoxIsIsolated()
    {
        const QString path = QStringLiteral("/srv/clinic/Back/x.mdbB");
        shell::testing::setScripted(false); // the real box, as the user sees it
        QString shownText;
        // Queued before the box opens, because the call below does not return until the box is
        // dismissed. The lambda runs in the box's own event loop, and accept() lets the test go
        // on; shownText outlives it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownText = box->text();
            // Qt's own buttons speak Persian
            QCOMPARE(box->button(QMessageBox::Ok)->text().remove('&'),
                     QCoreApplication::translate("QPlatformTheme", "OK").remove('&'));
            QVERIFY(persian(box->button(QMessageBox::Ok)->text()));
            QCOMPARE(box->layoutDirection(), Qt::RightToLeft);
            box->accept();
        });
        shell::message(
            nullptr,
            QStringLiteral(
                "نسخه‌ی پشتیبان در «%1» ذخیره شد. نشانی: https://www.darvelsoft.ir/x")
                .arg(path),
            shell::programTitle());
        // Set back before the remaining checks, since a failing check returns at once and later
        // tests would then meet real boxes.
        shell::testing::setScripted(true);
        // U+2066 opens a left-to-right isolate and U+2069 closes it. The closing quote must stay
        // outside, and since the address ends the message, the closing mark must be the very last
        // character.
        QVERIFY2(shownText.contains(QChar(0x2066) + path + QChar(0x2069)), qPrintable(shownText));
        QVERIFY(shownText.contains(QChar(0x2066) + QStringLiteral("https://www.darvelsoft.ir/x") + QChar(0x2069)));
        QVERIFY(shownText.endsWith(QChar(0x2069)));
    }

    void linesWithoutLettersReadFromTheRight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString m = QChar(0x200F);
        // Only the line of bare numbers gets the right-to-left mark U+200F: the sentence has
        // letters of its own, the blank line stays blank, and the \r\n breaks are kept.
        QTest::newRow("unanswered items") << "شما به سوالات زير پاسخ نداده ايد\r\n\r\n 2   3   13  "
                                          << "شما به سوالات زير پاسخ نداده ايد\r\n\r\n" + m + " 2   3   13  ";
        QTest::newRow("Persian digits") << "۲ ۳" << m + "۲ ۳";
        QTest::newRow("a sentence keeps its own direction") << "Error 5: رمز"
                                                            << "Error 5: رمز";
        QTest::newRow("empty lines stay empty") << "\n\n"
                                                << "\n\n";
        // Text that already starts with the mark comes back unchanged, so a second pass does not
        // pile up marks.
        QTest::newRow("once is enough") << m + "12" << m + "12";
    }
    void linesWithoutLettersReadFromTheRight()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(base::rightToLeftLines(text), shown);
    }

    void isolatingLeavesPersianWordsAlone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("isolated");
        const QString l = QChar(0x2066), r = QChar(0x2069);
        // Inside quotes the isolate spans the space in "/a b/c.mdbB"; in the unquoted address
        // below it ends at the first space.
        QTest::newRow("quoted path") << "فایل «/a b/c.mdbB» خوانده نشد"
                                     << "فایل «" + l + "/a b/c.mdbB" + r + "» خوانده نشد";
        QTest::newRow("quoted Persian name") << "برنامه‌ی «دارول» اجرا نشد"
                                             << "برنامه‌ی «دارول» اجرا نشد";
        QTest::newRow("address then a full stop") << "به www.x.ir بروید."
                                                  << "به " + l + "www.x.ir" + r + " بروید.";
        QTest::newRow("handle") << "کانال @darvelsoft"
                                << "کانال " + l + "@darvelsoft" + r;
        QTest::newRow("no path") << "حذف با موفقيت انجام گرفت"
                                 << "حذف با موفقيت انجام گرفت";
    }
    void isolatingLeavesPersianWordsAlone()
    {
        QFETCH(QString, text);
        QFETCH(QString, isolated);
        QCOMPARE(base::isolatePaths(text), isolated);
        QCOMPARE(base::isolatePaths(isolated), isolated); // once is enough
    }

    void digitsShowPersianUnlessLatinChosen()
    {
        QCOMPARE(base::displayDigits("1405/09/27"), QString("۱۴۰۵/۰۹/۲۷"));
        // The input mixes Persian digits, Arabic-Indic digits (٠٩) and ASCII ones; all three must
        // come out as ASCII, with the slashes untouched.
        QCOMPARE(base::asciiDigits("۱۴۰۵/٠٩/27"), QString("1405/09/27"));
        base::setLatinDigits(true);
        QCOMPARE(base::displayDigits("1405/09/27"), QString("1405/09/27"));
        // The choice outlasts the call, so Persian digits are put back for the tests that follow.
        base::setLatinDigits(false);
    }

    void fileDialogSpeaksPersian()
    {
        // Qt's Persian translation is loaded, so its own dialogs read Persian
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        QVERIFY2(persian(cancel), qPrintable(cancel));
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        QVERIFY2(persian(lookIn), qPrintable(lookIn));
    }
};

// Supplies main() with the application object that initTestCase passes on as qApp. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestRightToLeft)
#include "test_righttoleft.moc"
