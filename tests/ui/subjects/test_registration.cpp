/*
 * Drives the registration panel of the main window through its widgets and reads the result back
 * from the tables of a data folder. A test builds its DataFolderFixture, opens the window with the
 * panel up, fills the boxes and clicks Command8 to save or Command10 to cancel. A good save puts
 * one row into IDE and one into Answer under the same code; a refused or failed one leaves the
 * tables as they were and the panel open. Notices pile up in shell::testing, so tests that save
 * repeatedly clear them between attempts.
 */
#include "darvelapp.h"
#include "fixture.h"
#include "frm1.h"
#include "persian.h"
#include "solar.h"
#include "ui.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace darvel;

class TestRegistration : public QObject {
    Q_OBJECT
private:
    // The fixture is not read, but asking for it makes the caller build the data folder before the
    // window opens. The click on Command1 brings up Frame10, where the boxes are.
    mainwindow::Frm1* open(DataFolderFixture&)
    {
        app::installHooks();
        auto* w = mainwindow::showMainWindow();
        w->command("Command1")->click();
        return w;
    }
    // Name and type must both match the widget, since findChild gives null otherwise; the combo
    // boxes therefore need the explicit template argument.
    template <typename T = QLineEdit> T* box(mainwindow::Frm1* w, const char* name) { return w->findChild<T*>(name); }
    // Gives every box an acceptable value, so a test can then spoil one box and know that any
    // refusal comes from it. The indexes 1, 1 and 2 choose زن, متأهل and C, as the save test reads
    // back.
    void fill(mainwindow::Frm1* w, const QString& code)
    {
        box(w, "Text11")->setText(code);
        box(w, "Text6")->setText("مریم");
        box(w, "Text4")->setText("احمدی");
        box<QComboBox>(w, "Combo2")->setCurrentIndex(1);
        box(w, "Text5")->setText("34");
        box<QComboBox>(w, "Combo1")->setCurrentIndex(1);
        box<QComboBox>(w, "Combo3")->setCurrentIndex(2);
        box(w, "Text7")->setText("کارشناسی");
    }
    // Pastes a text over what a box holds, as the user does with the clipboard.
    static void pasteInto(QLineEdit* edit, const QString& text)
    {
        QApplication::clipboard()->setText(text);
        edit->setFocus();
        // With everything selected the paste replaces the old text; otherwise it would be inserted
        // next to what fill() left there.
        edit->selectAll();
        edit->paste();
    }

private slots:
    // QtTest runs this after each test function and each data row, even when a check failed and
    // left the function early, so no window reaches the next case.
    void cleanup() { closeAllWindows(); }

    void openingProposesTheNextFreeCode_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("empty table") << QStringList() << "";
        // The highest code counts, not the last one added: after 12 the next number would be 13,
        // which is taken.
        QTest::newRow("13 and 14 taken") << QStringList{"13", "14", "12"} << "15";
    }
    void openingProposesTheNextFreeCode()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, proposal);
        DataFolderFixture f;
        for (const QString& c : codes)
            f.addSubject(c);
        auto* w = open(f);
        // The box may show its digits in Persian shapes, so both sides are compared in ASCII.
        QCOMPARE(base::asciiDigits(box(w, "Text11")->text()), proposal);
    }

    void openingStampsDateAndTimeAndLocksTheRegisterCommand()
    {
        DataFolderFixture f;
        auto* w = open(f);
        QVERIFY(w->panel("Frame10")->isVisible());
        QCOMPARE(w->panel("Frame10")->geometry(), QRect(100, 52, 445, 193));
        QCOMPARE(box(w, "Text8")->text(), base::displayDigits(calendar::SolarDate(QDateTime::currentDateTime(), 0)));
        QVERIFY(!box(w, "Text9")->text().isEmpty());
        QVERIFY(box(w, "Text9")->isReadOnly());
        // The command that opens the panel is locked while the panel is up; a successful save
        // unlocks it again.
        QVERIFY(!w->command("Command1")->isEnabled());
        QCOMPARE(box<QComboBox>(w, "Combo1")->toolTip(), QString("وضعيت تأهل خود را مشخص کنيد"));
    }

    // A save reports only the first missing entry and moves the focus to it. Each pass expects
    // notice i, then fills just that box, so the next pass must reach notice i + 1.
    void checksComeInTheirOrder()
    {
        DataFolderFixture f;
        auto* w = open(f);
        const QStringList expected{
            "کد آزمودني را وارد کنيد",    "نام آزمودني را وارد کنيد",          "نام خانوادگي آزمودني را وارد کنيد",
            "جنسيت آزمودني را مشخص کنيد", "سن آزمودني را وارد کنيد",           "وضعيت تاهل آزمودني را مشخص کنيد",
            "گروه را مشخص کنيد",          "ميزان تحصيلات آزمودني را وارد کنيد"};
        const char* focus[] = {"Text11", "Text6", "Text4", "Combo2", "Text5", "Combo1", "Combo3", "Text7"};
        // Opening may have proposed a code; spaces replace it and have to count as no code at all.
        box(w, "Text11")->setText("   ");
        auto save = [&] {
            w->command("Command8") ? void() : void();
            w->findChild<QPushButton*>("Command8")->click();
        };
        for (int i = 0; i < 8; ++i) {
            // Without this the notices of earlier passes would still be listed and the comparison
            // with a single text would fail.
            shell::testing::clear();
            save();
            QCOMPARE(shell::testing::shownTexts("notice"), QStringList{expected[i]});
            QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), QString(focus[i]));
            switch (i) {
            case 0:
                box(w, "Text11")->setText("5");
                break;
            case 1:
                box(w, "Text6")->setText("a");
                break;
            case 2:
                box(w, "Text4")->setText("b");
                break;
            case 3:
                // Index 0 is a real choice here: it satisfies the check, and the next pass moves
                // on to the age.
                box<QComboBox>(w, "Combo2")->setCurrentIndex(0);
                break;
            case 4:
                box(w, "Text5")->setText("3");
                break;
            case 5:
                box<QComboBox>(w, "Combo1")->setCurrentIndex(0);
                break;
            case 6:
                box<QComboBox>(w, "Combo3")->setCurrentIndex(0);
                break;
            }
        }
        // The last pass fills nothing, so Text7 is still missing after eight attempts and no row
        // may have been written.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 0);
        QVERIFY(w->panel("Frame10")->isVisible());
    }

    void saveWritesBothRowsWithTheTrimmedCode()
    {
        DataFolderFixture f;
        auto* w = open(f);
        fill(w, "  25 ");
        w->findChild<QPushButton*>("Command8")->click();
        QCOMPARE(f.column("SELECT Code FROM IDE"), QStringList{"25"});
        QCOMPARE(f.column("SELECT Code FROM Answer"), QStringList{"25"});
        // In SQL, joining with a NULL gives NULL, so one column left unset would spoil the whole
        // text. Group is quoted because it is an SQL keyword.
        QCOMPARE(f.scalar("SELECT FName || LName || Jens || Sen || Taahol || \"Group\" || Tahsil FROM IDE").toString(),
                 QString("مریماحمدیزن34متأهلCکارشناسی"));
        // The quotes make "1" a column name; a bare 1 would be the number and never null. The
        // Answer row starts with that answer unset.
        QVERIFY(f.scalar("SELECT \"1\" FROM Answer").isNull());
        QVERIFY(!w->panel("Frame10")->isVisible());
        QVERIFY(w->command("Command1")->isEnabled());
        QCOMPARE(w->closeMode(), mainwindow::Frm1::CloseMode::Confirm);
        QVERIFY(shell::testing::shownTexts("notice").isEmpty());

        // the same code again, with spaces around it, is refused as taken
        w->command("Command1")->click();
        // The proposal follows the row just saved: 25 is now the highest code, so 26 is offered.
        QCOMPARE(base::asciiDigits(box(w, "Text11")->text()), QString("26"));
        // the lists keep their last choice
        QCOMPARE(box<QComboBox>(w, "Combo2")->currentText(), QString("زن"));
        QCOMPARE(box<QComboBox>(w, "Combo3")->currentText(), QString("C"));
        // Replaces the proposed 26 by the taken code. The spaces must be trimmed before the
        // lookup, or " 25 " would pass as a new code.
        fill(w, " 25 ");
        shell::testing::clear();
        w->findChild<QPushButton*>("Command8")->click();
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"فردديگري با اين کد ثبت شده"});
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 1);
        QVERIFY(w->panel("Frame10")->isVisible());
        // cancel drops the pending row
        w->findChild<QPushButton*>("Command10")->click();
        QVERIFY(!w->panel("Frame10")->isVisible());
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 1);
    }

    void oddCodesAreStoredLiterally()
    {
        DataFolderFixture f;
        auto* w = open(f);
        // The quote would end an SQL text and the two dashes would start a comment if the code
        // were pasted into a statement; % and _ are wildcards of LIKE. The code must come back
        // unchanged.
        fill(w, "O'Brien_%--");
        w->findChild<QPushButton*>("Command8")->click();
        QCOMPARE(f.column("SELECT Code FROM Answer"), QStringList{"O'Brien_%--"});
    }

    // A pasted document stops at each box's limit as it is typed; what is saved is one line
    // without blanks around it.
    void typedTextsAreKeptToOneLineWithinTheirLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("code") << "Text11"
                              << "Code" << 32;
        QTest::newRow("name") << "Text6"
                              << "FName" << 60;
        QTest::newRow("family name") << "Text4"
                                     << "LName" << 60;
        QTest::newRow("education") << "Text7"
                                   << "Tahsil" << 60;
    }
    void typedTextsAreKeptToOneLineWithinTheirLimits()
    {
        QFETCH(QString, name);
        QFETCH(QString, field);
        QFETCH(int, limit);
        DataFolderFixture f;
        auto* w = open(f);
        fill(w, "7");
        QLineEdit* edit = box(w, name.toLatin1().constData());
        // 10000 letters are far beyond either limit, so the box must hold exactly limit
        // characters: 32 for the code, 60 for the others.
        pasteInto(edit, QString(10000, QChar(0x0645)));
        QCOMPARE(edit->text().size(), limit);
        // The outer blanks go and the \r\n pair becomes one space, not two. The text is shorter
        // than the smallest limit, so nothing is cut off.
        pasteInto(edit, " سارا\r\nاحمدی ");
        w->findChild<QPushButton*>("Command8")->click();
        QCOMPARE(f.scalar(QString("SELECT \"%1\" FROM IDE").arg(field)).toString(), QString("سارا احمدی"));
    }

    void blankTextsAreRefusedLikeEmptyOnes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("blank");
        QTest::addColumn<QString>("notice");
        QTest::newRow("name of spaces") << "Text6"
                                        << "   "
                                        << "نام آزمودني را وارد کنيد";
        // Neither character is an ASCII space, so a check that looks only for those would let this
        // name through.
        QTest::newRow("family name of a no-break and a thin space")
            << "Text4" << QString(QChar(0x00A0)) + QChar(0x2009) << "نام خانوادگي آزمودني را وارد کنيد";
        QTest::newRow("education of a pasted line break") << "Text7"
                                                          << "\n"
                                                          << "ميزان تحصيلات آزمودني را وارد کنيد";
    }
    void blankTextsAreRefusedLikeEmptyOnes()
    {
        QFETCH(QString, name);
        QFETCH(QString, blank);
        QFETCH(QString, notice);
        DataFolderFixture f;
        auto* w = open(f);
        fill(w, "7");
        QLineEdit* edit = box(w, name.toLatin1().constData());
        pasteInto(edit, blank);
        w->findChild<QPushButton*>("Command8")->click();
        // The other boxes hold good values, so exactly one notice may appear, the one for the box
        // under test.
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{notice});
        QCOMPARE(w->focusWidget(), edit);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 0);
        QVERIFY(w->panel("Frame10")->isVisible());
    }

    void failedWriteLeavesNoHalfRegisteredSubject()
    {
        DataFolderFixture f;
        // The trigger makes every insert into Answer fail while IDE still accepts rows. IDE
        // staying empty shows that the two inserts stand or fall together.
        f.exec("CREATE TRIGGER no_answers BEFORE INSERT ON Answer BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
        auto* w = open(f);
        fill(w, "1");
        w->findChild<QPushButton*>("Command8")->click();
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 0);
        QCOMPARE(shell::testing::shownTexts("message").size(), 1);
        // The panel stays open with its entries, so the second click below can save without
        // filling the boxes again.
        QVERIFY(w->panel("Frame10")->isVisible());
        f.exec("DROP TRIGGER no_answers");
        w->findChild<QPushButton*>("Command8")->click(); // the operator tries again
        // One row in each table: the failed attempt left nothing behind that would make code 1
        // count as taken.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 1);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM Answer").toInt(), 1);
    }

    void codeInPersianDigitsIsTheSameCode()
    {
        DataFolderFixture f;
        auto* w = open(f);
        fill(w, "۱۲");
        box(w, "Text5")->setText("۳۴");
        w->findChild<QPushButton*>("Command8")->click();
        // stored in ASCII digits, shown values too
        QCOMPARE(f.column("SELECT Code FROM IDE"), QStringList{"12"});
        QCOMPARE(f.column("SELECT Code FROM Answer"), QStringList{"12"});
        QCOMPARE(f.scalar("SELECT Sen FROM IDE").toString(), QString("34"));
        // The pattern allows ASCII digits only, so a date stored in the Persian digits shown on
        // screen would fail here, as would a month or day without its leading zero.
        QVERIFY(QRegularExpression("^[0-9]{4}/[0-9]{2}/[0-9]{2}$")
                    .match(f.scalar("SELECT Date FROM IDE").toString())
                    .hasMatch());
        QVERIFY(QRegularExpression("^[0-9:]+$").match(f.scalar("SELECT Time FROM IDE").toString()).hasMatch());

        // "12" exists now: "۱۲" and the Arabic-Indic "١٢" are refused as the same code
        for (const QString& again : {QString("۱۲"), QString("١٢"), QString("12")}) {
            shell::testing::clear();
            // Each spelling gets a registration of its own: opened here, refused on saving, then
            // cancelled at the end of the pass.
            w->command("Command1")->click();
            fill(w, again);
            w->findChild<QPushButton*>("Command8")->click();
            QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"فردديگري با اين کد ثبت شده"});
            QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 1);
            w->findChild<QPushButton*>("Command10")->click();
        }
    }

    void ageBoxTakesDigitsOnly()
    {
        DataFolderFixture f;
        auto* w = open(f);
        QLineEdit* age = box(w, "Text5");
        age->setFocus();
        // The 4 is accepted; the x is kept out of the box and answered with one notice.
        QTest::keyClicks(age, "4x");
        QCOMPARE(age->text(), base::displayDigits("4"));
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"شما بايد عدد وارد كنيد"});
        // The first 9 turns 4 into 49, and the second finds the box full.
        QTest::keyClicks(age, "99");
        QCOMPARE(age->text(), base::displayDigits("49")); // at most two characters
    }
};

QTEST_MAIN(TestRegistration)
#include "test_registration.moc"
