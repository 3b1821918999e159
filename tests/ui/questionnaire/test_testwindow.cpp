#include "darvelapp.h"
#include "fixture.h"
#include "frm1.h"
#include "frmtest.h"
#include "itembank.h"
#include "persian.h"
#include "ui.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace darvel;
using questionnaire::FrmTest;

class TestTestWindow : public QObject {
    Q_OBJECT
private:
    // Opens the test window for a code through the main window and runs the script in it.
    template <typename F> void runTest(const QString& code, F script)
    {
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        shell::testing::queueAnswer(code);
        QTimer::singleShot(0, [script] {
            FrmTest* w = FrmTest::instance();
            QVERIFY(w && w->isVisible());
            script(w);
            if (w->isVisible())
                w->reject();
        });
        main->command("Command2")->click();
        delete main;
    }
    static QLineEdit* number(FrmTest* w) { return w->findChild<QLineEdit*>("Text6"); }
    // The heading as written, without the mark that makes it read right to left.
    static QString headingText(FrmTest* w)
    {
        return base::withoutDirectionMarks(w->findChild<QLabel*>("SkinLbl5")->text());
    }
    static QRadioButton* option(FrmTest* w, int p) { return w->findChild<QRadioButton*>(QString("Option%1").arg(p)); }
    static void click(FrmTest* w, const char* name) { w->findChild<QPushButton*>(name)->click(); }

private slots:
    void codeChecks()
    {
        DataFolderFixture f;
        f.addSubject("1", "a", "b", "A", {}, false); // a subject row without an answer row
        f.addSubject("2");
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        shell::testing::queueAnswer(QString());
        main->command("Command2")->click();
        shell::testing::queueAnswer("1");
        main->command("Command2")->click();
        QCOMPARE(shell::testing::shownTexts("notice"),
                 QStringList({"شما بايد شماره آزمودني مورد نظر را وارد كنيد", "فردي با اين مشخصات وجود ندارد"}));
        QCOMPARE(shell::testing::shown().first().title, QString("Enter Code "));
        QCOMPARE(shell::testing::shown().first().text, QString(" Plese Insert Code "));
        delete main;
    }

    void wholeTestStoresThirteenScores()
    {
        DataFolderFixture f;
        f.addSubject("5", "ندا", "صالحی");
        runTest("5", [](FrmTest* w) {
            QVERIFY(w->findChild<QLabel*>("SkinLabel3")->isVisible());
            QVERIFY(!w->findChild<QPushButton*>("CmdNext")->isVisible());
            click(w, "Command1");
            QCOMPARE(w->findChild<QLineEdit*>("Text3")->text(), QString("ندا"));
            QCOMPARE(headingText(w), itembank::heading(1));
            QCOMPARE(option(w, 4)->text(), itembank::statement(1, 4));
            for (int item = 1; item <= 13; ++item) {
                QCOMPARE(base::asciiDigits(number(w)->text()), QString::number(item));
                option(w, (item % 4) + 1)->click();
                click(w, "CmdNext");
            }
            // past M: the row is written, "پايان", item M stays
            QCOMPARE(base::asciiDigits(number(w)->text()), QString("13"));
            QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"پايان"});
            QCOMPARE(headingText(w), itembank::heading(13));
        });
        QStringList scores;
        for (int i = 1; i <= 13; ++i)
            scores << f.scalar(QString("SELECT \"%1\" FROM Answer WHERE Code = '5'").arg(i)).toString();
        QCOMPARE(scores, QStringList({"2", "1", "0", "3", "2", "1", "0", "3", "2", "1", "0", "3", "2"}));
        // the window is ready for the next subject: instructions, item number 0
        FrmTest* next = FrmTest::instance();
        QVERIFY(next);
        QCOMPARE(base::asciiDigits(number(next)->text()), QString("0"));
        QVERIFY(!next->findChild<QLabel*>("SkinLabel3")->isVisibleTo(next));
        QVERIFY(next->findChild<QLabel*>("SkinLabel4")->isVisibleTo(next));
    }

    void itemNumberRules()
    {
        DataFolderFixture f;
        f.addSubject("5", "a", "b", "A", {"0", "", "3"});
        runTest("5", [](FrmTest* w) {
            click(w, "Command1");
            // stored answers are shown; 0 is the bottom statement, distinct from unanswered
            QVERIFY(option(w, 4)->isChecked());
            click(w, "CmdNext");
            for (int p = 1; p <= 4; ++p)
                QVERIFY(!option(w, p)->isChecked());
            click(w, "CmdNext");
            QVERIFY(option(w, 1)->isChecked());
            number(w)->setText("1");
            click(w, "CmdBack"); // 0: item A stays on screen
            QCOMPARE(base::asciiDigits(number(w)->text()), QString("0"));
            QCOMPARE(w->item(), 0);
            QCOMPARE(headingText(w), itembank::heading(1));
            click(w, "CmdBack"); // -1: "شروع" and item A
            QCOMPARE(base::asciiDigits(number(w)->text()), QString("1"));
            QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"شروع"});
            number(w)->setText("20");
            QCOMPARE(base::asciiDigits(number(w)->text()), QString("13"));
            QCOMPARE(w->item(), 13);
            number(w)->setText("");
            QCOMPARE(base::asciiDigits(number(w)->text()), QString("1"));
            QCOMPARE(headingText(w), itembank::heading(1));
            number(w)->setFocus();
            number(w)->selectAll();
            QTest::keyClicks(number(w), "5");
            QCOMPARE(headingText(w), itembank::heading(5));
            QCOMPARE(w->item(), 5);
            QTest::keyClick(number(w), Qt::Key_Return);
            QCOMPARE(headingText(w), itembank::heading(6));
            QTest::keyClicks(number(w), "x");
            QCOMPARE(base::asciiDigits(number(w)->text()), QString("6"));
            QCOMPARE(shell::testing::shownTexts("notice").last(), QString("شما بايد عدد وارد كنيد"));
        });
    }

    void saveAndExitStoresTheAnswerAndTheCorrections()
    {
        DataFolderFixture f;
        f.addSubject("5");
        runTest("5", [](FrmTest* w) {
            click(w, "Command1");
            option(w, 2)->click();
            auto* name = w->findChild<QLineEdit*>("Text3");
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, "Zahra");
            QTest::keyClick(w, Qt::Key_Escape);
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(f.scalar("SELECT \"1\" FROM Answer").toString(), QString("2"));
        QCOMPARE(f.scalar("SELECT FName FROM IDE").toString(), QString("Zahra"));
    }

    // A correction is held to the registration's rules: one line within the box's limit, and a
    // required detail emptied (blanks alone) keeps the window open on its notice, the answers kept.
    // A detail stored blank before and left alone does not keep the subject in the window.
    void correctionsFollowTheRegistrationsRules()
    {
        DataFolderFixture f;
        f.addSubject("5");
        f.exec("UPDATE IDE SET Tahsil = ''");
        runTest("5", [](FrmTest* w) {
            click(w, "Command1");
            option(w, 1)->click();
            auto* name = w->findChild<QLineEdit*>("Text3");
            auto* family = w->findChild<QLineEdit*>("Text4");
            QCOMPARE(name->maxLength(), 60);
            QCOMPARE(w->findChild<QLineEdit*>("Text5")->maxLength(), 3);
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, "   ");
            click(w, "Command5");
            QVERIFY(w->isVisible());
            QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"نام آزمودني را وارد کنيد"});
            QCOMPARE(w->focusWidget(), name);
            QApplication::clipboard()->setText("سارا\nاحمدی");
            name->selectAll();
            name->paste();
            QApplication::clipboard()->setText(QString(500, QChar(0x0645)));
            family->setFocus();
            family->selectAll();
            family->paste();
            click(w, "Command5");
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(f.scalar("SELECT \"1\" FROM Answer").toString(), QString("3"));
        QCOMPARE(f.scalar("SELECT FName FROM IDE").toString(), QString("سارا احمدی"));
        QCOMPARE(f.scalar("SELECT length(LName) FROM IDE").toInt(), 60);
    }

    // A subject answers by keyboard alone: one Tab from the code box (where start leaves the focus)
    // reaches the statements, the arrows move the choice among them, Enter goes on, and the focus comes back
    // to the next item's statements: its stored answer, or the first.
    void answeringByKeyboard()
    {
        DataFolderFixture f;
        f.addSubject("5", "a", "b", "A", {"", "1"});
        runTest("5", [](FrmTest* w) {
            QVERIFY(QTest::qWaitForWindowActive(w));
            auto focused = [] {
                return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            };
            auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
                QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            };
            click(w, "Command1");
            QCOMPARE(focused(), QString("Text1"));
            press(Qt::Key_Tab);
            QCOMPARE(focused(), QString("Option1"));
            press(Qt::Key_Down); // an arrow chooses the statement it moves to, even the first time
            QCOMPARE(focused(), QString("Option2"));
            QVERIFY(option(w, 2)->isChecked());
            press(Qt::Key_Space);
            QVERIFY(option(w, 2)->isChecked());
            press(Qt::Key_Down); // with a statement chosen, the arrow moves the choice
            QVERIFY(option(w, 3)->isChecked());
            QCOMPARE(w->answerField(), QString("1"));
            press(Qt::Key_Return);
            QCOMPARE(w->item(), 2);
            QCOMPARE(focused(), QString("Option3")); // B's stored answer, 1
            // The statements are one stop, entered at the chosen one from either side.
            QStringList order;
            for (int i = 0; i < 14; ++i) {
                press(Qt::Key_Tab);
                order << focused();
            }
            QCOMPARE(order, QStringList({"CmdBack", "Text6", "CmdNext", "Command5", "Text3", "Text4", "Text10", "Text5",
                                         "Text11", "Text7", "Text8", "Text9", "Text1", "Option3"}));
            press(Qt::Key_Tab);
            QCOMPARE(focused(), QString("CmdBack"));
            press(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(focused(), QString("Option3"));
            press(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(focused(), QString("Text1"));
            press(Qt::Key_Tab);
            press(Qt::Key_Return);
            QCOMPARE(w->item(), 3);
            QCOMPARE(focused(), QString("Option1"));
            // The row reads from the right like the item: previous, the number, next, then save and exit,
            // its ends under the statements' frame.
            auto* frame = w->findChild<QWidget*>("Frame2");
            QStringList fromTheRight;
            QList<QWidget*> row;
            for (const char* name : {"CmdBack", "Text6", "CmdNext", "Command5"})
                row << w->findChild<QWidget*>(name);
            std::sort(row.begin(), row.end(),
                      [](QWidget* a, QWidget* b) { return a->geometry().right() > b->geometry().right(); });
            for (QWidget* b : row)
                fromTheRight << b->objectName();
            QCOMPARE(fromTheRight, QStringList({"CmdBack", "Text6", "CmdNext", "Command5"}));
            QVERIFY(qAbs(row.first()->geometry().right() - frame->geometry().right()) <= 2);
            QVERIFY(qAbs(row.last()->geometry().left() - frame->geometry().left()) <= 2);
            press(Qt::Key_Escape);
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(f.scalar("SELECT \"1\" || '|' || \"2\" FROM Answer").toString(), QString("1|1"));
    }

    void closingByTheFramePassesNoSavePoint()
    {
        DataFolderFixture f;
        f.addSubject("5", "a", "b", "A", {"1"});
        runTest("5", [](FrmTest* w) {
            click(w, "Command1");
            option(w, 1)->click();
            w->close();
        });
        QCOMPARE(f.scalar("SELECT \"1\" FROM Answer").toString(), QString("1"));
    }
};

QTEST_MAIN(TestTestWindow)
#include "test_testwindow.moc"
