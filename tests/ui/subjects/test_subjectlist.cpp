/*
 * Drives the subject window through its named child widgets and compares what the grid shows with
 * the rows in the database. A test first creates a DataFolderFixture, then adds subjects, and only
 * then builds FrmCode, so the window opens on data that is already there. Typing in a box narrows
 * the grid, and Command2 deletes the subject whose code stands in Text5. The grid is read through
 * its model, and the tables are queried beside it to show that screen and storage agree.
 */
#include "darvelapp.h"
#include "database.h"
#include "fixture.h"
#include "frmcode.h"
#include "persiantext.h"
#include "ui.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using namespace darvel;
using subjects::FrmCode;

class TestSubjectList : public QObject {
    Q_OBJECT
private:
    // Reads column 0 of the model, not the painted cells, so rows scrolled out of view count too.
    // Digits become ASCII to match codes read by SQL, while a leading space such as that of " 4"
    // is kept.
    static QStringList gridCodes(FrmCode& w)
    {
        auto* grid = w.findChild<QTableView*>("DataGrid1");
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << base::asciiDigits(grid->model()->index(r, 0).data().toString()); // shown in the reader's digits
        return out;
    }
    // The rows are chosen for their edges: one last name occurs twice, O'Neil carries a quote that
    // must survive in a query, and " 4" begins with a space that must not be trimmed. Groups C, A,
    // C, B make a narrowing to C give 1 and 3. A DataFolderFixture must exist before this is
    // called.
    static void seed()
    {
        DataFolderFixture::addSubject("1", "علی", "کریمی", "C");
        DataFolderFixture::addSubject("2", "سارا", "کریمی", "A");
        DataFolderFixture::addSubject("3", "O'Neil", "Smith", "C");
        DataFolderFixture::addSubject(" 4", "رضا", "نوری", "B");
    }

private slots:
    void gridShowsEveryRowInTableOrder()
    {
        DataFolderFixture f;
        seed();
        FrmCode w;
        QCOMPARE(gridCodes(w), QStringList({"1", "2", "3", " 4"}));
        auto* grid = w.findChild<QTableView*>("DataGrid1");
        QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), QString("نام خانوادگي"));
        QCOMPARE(grid->model()->index(1, 3).data().toString(), QString("A"));
        auto* names = w.findChild<QComboBox*>("DataCombo1");
        // The list is opened before it is counted, so the test holds whether the names are loaded
        // with the window or on opening.
        names->showPopup();
        // each name once, in the order of its first appearance
        QCOMPARE(names->count(), 3);
        QCOMPARE(names->itemText(0), QString("کریمی"));
        QCOMPARE(names->itemText(1), QString("Smith"));
        // typing offers the names that begin so, whatever their case
        QVERIFY(names->completer());
        names->completer()->setCompletionPrefix("smi");
        QCOMPARE(names->completer()->currentCompletion(), QString("Smith"));
        names->hidePopup();
    }

    // The row numbers' sizes are kept from one opening to the next; each opening must still
    // give the grid the width a header measuring every number itself would.
    void rowNumbersAreAsWideAsTheirOwnTexts_data()
    {
        // The order of the rows matters, because they share one process and thus the kept sizes.
        // The third row opens theme 7 with nothing changed, and the later ones change digits, font
        // or theme, where a size kept from before would be wrong.
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("latinDigits");
        QTest::addColumn<int>("larger"); // points added to the program's font
        QTest::newRow("theme 1") << "1" << false << 0;
        QTest::newRow("theme 7") << "7" << false << 0;
        QTest::newRow("theme 7, opened again") << "7" << false << 0;
        QTest::newRow("theme 7, Latin digits") << "7" << true << 0;
        QTest::newRow("theme 7, a larger font") << "7" << false << 6;
        QTest::newRow("theme 1 again") << "1" << false << 0;
    }
    void rowNumbersAreAsWideAsTheirOwnTexts()
    {
        QFETCH(QString, theme);
        QFETCH(bool, latinDigits);
        QFETCH(int, larger);
        DataFolderFixture f;
        {
            store::Transaction t(store::Db::Main);
            // 300 rows give row numbers of one, two and three digits, so the widest text is not
            // that of the first rows. One transaction spares a commit for each insert.
            for (int i = 1; i <= 300; ++i)
                DataFolderFixture::addSubject(QString::number(i), "a", "b", "C");
            QVERIFY(t.commit());
        }
        f.exec("UPDATE Theme SET TH = ?", {theme});
        // Digits and font are set for the whole program, and before the window is built, so that
        // its first measurement already uses them.
        base::setLatinDigits(latinDigits);
        const QFont font = QApplication::font();
        QFont changed = font;
        changed.setPointSizeF(font.pointSizeF() + larger);
        QApplication::setFont(changed);
        FrmCode w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* grid = w.findChild<QTableView*>("DataGrid1");
        // Being a child of the grid, this header takes on the grid's style sheet and font, so the
        // two differ only in how they measure. It is declared after w and therefore destroyed
        // first, which takes it out of the grid before the grid deletes its children.
        QHeaderView plain(Qt::Vertical, grid);
        plain.setModel(grid->model());
        const QSize own = grid->verticalHeader()->sizeHint(), measured = plain.sizeHint();
        // The program-wide settings go back before the comparison, because a failing QCOMPARE
        // leaves the function at once and the next row would inherit them.
        base::setLatinDigits(false);
        QApplication::setFont(font);
        QCOMPARE(own, measured);
    }

    void narrowingTreatsArabicAndPersianYehKehAsOne_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes");
        // Typed and stored names differ in the form of yeh, and must still match. The last row
        // types a longer name that begins like subject 11's: the whole name has to be equal, so
        // nothing is found.
        QTest::newRow("Persian yeh finds Arabic yeh") << "علی" << QStringList{"11"};
        QTest::newRow("Arabic yeh finds Persian yeh") << "مريم" << QStringList{"12"};
        QTest::newRow("both letters mixed") << "كیان" << QStringList{"13"};
        QTest::newRow("a different name") << "علیرضا" << QStringList{};
    }
    void narrowingTreatsArabicAndPersianYehKehAsOne()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        DataFolderFixture f;
        DataFolderFixture::addSubject("11", "علي", "کریمی", "C");  // Arabic ي
        DataFolderFixture::addSubject("12", "مریم", "کریمی", "C"); // Persian ی
        DataFolderFixture::addSubject("13", "کيان", "کریمی", "C"); // Persian ک, Arabic ي
        FrmCode w;
        // Setting the text is enough to narrow; no entry is picked and no key pressed. The grid is
        // read straight afterwards, so the narrowing must be done when this call returns.
        w.findChild<QComboBox*>("DataCombo6")->setEditText(typed);
        QCOMPARE(gridCodes(w), codes);
        // what is stored stays as it was typed
        QCOMPARE(f.scalar("SELECT FName FROM IDE WHERE Code = '11'").toString(), QString("علي"));
    }

    void gridSpansEveryRowAndReachesItsEndInOneKey_data()
    {
        QTest::addColumn<QString>("group"); // empty: no narrowing
        QTest::newRow("whole table") << "";
        QTest::newRow("one group") << "C";
    }
    void gridSpansEveryRowAndReachesItsEndInOneKey()
    {
        QFETCH(QString, group);
        DataFolderFixture f;
        {
            store::Transaction t(store::Db::Main);
            // Codes run downwards from 4999 to 3700, so a grid sorted by code instead of table
            // order would fail. The group follows i % 3, and C falls to i = 2, 5, ... 1298, which
            // makes 433 subjects with codes from 4998 to 3702.
            for (int i = 1; i <= 1300; ++i)
                DataFolderFixture::addSubject(QString::number(5000 - i), "n", "m", QString(QChar('A' + i % 3)));
            QVERIFY(t.commit());
        }
        FrmCode w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* grid = w.findChild<QTableView*>("DataGrid1");
        QAbstractItemModel* model = grid->model();
        if (!group.isEmpty())
            w.findChild<QComboBox*>("Combo3")->setEditText(group);
        // Group is an SQL keyword, hence the quoted column name. The literal C suffices because it
        // is the one group the data rows use.
        const QString where = group.isEmpty() ? QString() : QStringLiteral(" WHERE \"Group\" = 'C'");
        QStringList expected = f.column("SELECT Code FROM IDE" + where + " ORDER BY rowid");
        // the scroll bar spans every row as soon as they are counted
        QTRY_COMPARE(model->rowCount(), expected.size());
        QScrollBar* bar = grid->verticalScrollBar();
        // The bar counts in rows, and its maximum is the row at the top when scrolled to the end.
        // With 20 rows to a page, 1300 rows give a maximum of 1280, and the sum is the row count
        // again.
        QTRY_COMPARE(bar->maximum() + bar->pageStep(), int(expected.size()));

        // Ctrl+End shows the last subject at once, and so does the thumb at the bottom
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        // Compared without waiting, unlike the counts above: a single key press must arrive at the
        // last row, not at the end of a part loaded so far.
        QCOMPARE(grid->currentIndex().row(), expected.size() - 1);
        QCOMPARE(base::asciiDigits(grid->currentIndex().siblingAtColumn(0).data().toString()), expected.last());
        // The cell must lie wholly inside the viewport; a last row cut off at the bottom edge
        // would fail.
        QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);
        bar->setValue(bar->maximum());
        // Two pixels above the lower edge there must be a row. Empty space below the last one
        // would give an invalid index with row -1.
        const QModelIndex bottom = grid->indexAt(QPoint(1, grid->viewport()->height() - 2));
        QCOMPARE(bottom.row(), expected.size() - 1);
        QCOMPARE(base::asciiDigits(bottom.siblingAtColumn(0).data().toString()), expected.last());
        // the row numbers run to the last row
        QCOMPARE(model->headerData(bottom.row(), Qt::Vertical).toString(), base::displayNumber(expected.size()));

        // a deletion half-way leaves every place right
        shell::testing::queueAnswer(true);
        // For the whole table this is index 650, code 4349; for group C it is index 216, code
        // 4350. The answer is queued beforehand because the click asks its question before it
        // returns.
        const int gone = expected.size() / 2;
        w.findChild<QLineEdit*>("Text5")->setText(expected.at(gone));
        w.findChild<QPushButton*>("Command2")->click();
        if (!group.isEmpty()) { // the deletion shows every subject again; narrow anew
            // Emptying the box first makes the next call a real change. Setting a text that is
            // already there sends no change signal, and the grid would stay as it is.
            w.findChild<QComboBox*>("Combo3")->setEditText(QString());
            w.findChild<QComboBox*>("Combo3")->setEditText(group);
        }
        expected.removeAt(gone);
        QTRY_COMPARE(model->rowCount(), expected.size());
        QCOMPARE(gridCodes(w), expected);
    }

    void narrowingReplacesTheLastOne()
    {
        DataFolderFixture f;
        seed();
        FrmCode w;
        auto* group = w.findChild<QComboBox*>("Combo3");
        auto* last = w.findChild<QComboBox*>("DataCombo1");
        auto* first = w.findChild<QComboBox*>("DataCombo6");
        group->setCurrentIndex(2); // C
        QCOMPARE(gridCodes(w), QStringList({"1", "3"}));
        // The new narrowing takes the place of the group and is not combined with it: subject 2 is
        // in group A and still appears, where both conditions together would leave only 1. The
        // group box is emptied to show this.
        last->setEditText("کریمی");
        QCOMPARE(gridCodes(w), QStringList({"1", "2"}));
        QCOMPARE(group->currentText(), QString());
        first->setEditText("O'Neil");
        QCOMPARE(gridCodes(w), QStringList({"3"}));
        QCOMPARE(last->currentText(), QString());
        // A name short of one letter matches nobody, so the narrowing compares whole names and not
        // beginnings.
        first->setEditText("O'Nei");
        QCOMPARE(gridCodes(w), QStringList());
        // Emptying the box does not bring the whole table back; the grid stays empty.
        first->setEditText("");
        QCOMPARE(gridCodes(w), QStringList());
    }

    void deletion_data()
    {
        QTest::addColumn<QString>("code");
        // An invalid QVariant means that no question is expected, so none is answered in advance.
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("empty code") << "" << QVariant() << "شما بايد شماره آزمودني مورد نظر را وارد كنيد"
                                    << QStringList({"1", "2", "3", " 4"});
        QTest::newRow("unknown") << "9" << QVariant() << "فردي با اين کد وجود ندارد"
                                 << QStringList({"1", "2", "3", " 4"});
        QTest::newRow("trimmed is not found")
            << "4" << QVariant() << "فردي با اين کد وجود ندارد" << QStringList({"1", "2", "3", " 4"});
        QTest::newRow("answered no") << "2" << QVariant(false) << "" << QStringList({"1", "2", "3", " 4"});
        QTest::newRow("answered yes") << "2" << QVariant(true) << "حذف با موفقيت انجام گرفت"
                                      << QStringList({"1", "3", " 4"});
        QTest::newRow("leading space, exact")
            << " 4" << QVariant(true) << "حذف با موفقيت انجام گرفت" << QStringList({"1", "2", "3"});
    }
    void deletion()
    {
        QFETCH(QString, code);
        QFETCH(QVariant, answer);
        QFETCH(QString, notice);
        QFETCH(QStringList, left);
        DataFolderFixture f;
        seed();
        FrmCode w;
        // The grid starts narrowed to C, showing 1 and 3. Subject 2 is outside that view and can
        // be deleted all the same, since the code is looked up in the table.
        w.findChild<QComboBox*>("Combo3")->setCurrentIndex(2);
        if (answer.isValid())
            shell::testing::queueAnswer(answer);
        w.findChild<QLineEdit*>("Text5")->setText(code);
        w.findChild<QPushButton*>("Command2")->click();
        QCOMPARE(shell::testing::shownTexts("notice"), notice.isEmpty() ? QStringList() : QStringList{notice});
        QCOMPARE(f.column("SELECT Code FROM IDE ORDER BY rowid"), left);
        // Both tables must hold the same codes, so a deletion that forgot one of them fails here.
        QCOMPARE(f.column("SELECT Code FROM Answer ORDER BY rowid"), left);
        // This covers the answer no as well: nothing is deleted, yet the grid goes from the two
        // subjects of group C to all four.
        if (answer.isValid())
            QCOMPARE(gridCodes(w), left); // unfiltered again
    }

    void subjectWithoutAnswerRowIsRemovedWhole()
    {
        DataFolderFixture f;
        // The final false leaves out the subject's row in Answer. The deletion must not depend on
        // finding one there.
        f.addSubject("7", "x", "y", "A", {}, false);
        f.addSubject("8");
        FrmCode w;
        shell::testing::queueAnswer(true);
        w.findChild<QLineEdit*>("Text5")->setText("7");
        w.findChild<QPushButton*>("Command2")->click();
        QCOMPARE(f.column("SELECT Code FROM IDE"), QStringList{"8"});
        QCOMPARE(gridCodes(w), QStringList{"8"});
        // deleting the last subject leaves an empty grid
        shell::testing::queueAnswer(true);
        w.findChild<QLineEdit*>("Text5")->setText("8");
        w.findChild<QPushButton*>("Command2")->click();
        QCOMPARE(gridCodes(w), QStringList());
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM Answer").toInt(), 0);
    }
};

// The widgets need the QApplication that this macro creates. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSubjectList)
#include "test_subjectlist.moc"
