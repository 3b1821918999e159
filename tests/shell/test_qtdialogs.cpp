/*
 * Opens real modal boxes and a save dialog through shell and measures them while they are on
 * screen. A call that shows a box blocks until the box closes, so each test first arms a
 * single-shot timer. Its lambda runs inside the box's own event loop, copies what it sees into
 * locals captured by reference, and closes the box. The checks on those locals come after the call
 * has returned.
 */
#include "persian.h"
#include "ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace darvel;

namespace {
// The width the window manager needs for a title: the text in a bold title font, its icon
// and a button or two.
int neededWidth(const QString& title)
{
    // The result is in pixels: a title 200 wide in this font needs a box at least 290 wide.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + 90;
}

// The columns of a picture that carry ink, darker than its background.
QPair<int, int> inkColumns(const QImage& image)
{
    // The background colour is read near the top edge, above the band scanned for text.
    const QRgb ground = image.pixel(image.width() / 2, 2);
    // With no ink found the result is {width, -1}; that first column is too large for the caller's
    // check, so an empty box cannot pass.
    int first = image.width(), last = -1;
    // Only the middle half of the height is scanned, less 4 columns at either side, which keeps
    // the frame out. A picture 24 high is read from row 6 to row 17.
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            if (qGray(image.pixel(x, y)) < qGray(ground) - 80) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
    return {first, last};
}
} // namespace

// Qt's own boxes and dialogs as the user meets them: titles whole, file names readable.
class TestQtDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        shell::installFonts();
        shell::installConventions(qApp);
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }

    void init()
    {
        // Runs before each test function and each data row. The tests look for an active modal
        // widget, so boxes must really open.
        shell::testing::clear();
        shell::testing::setScripted(false);
    }

    void boxesShowTheirWholeTitle_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        // The spaces around these titles are part of the data, since the title is compared
        // exactly.
        QTest::newRow("scoring code") << "input"
                                      << " Enter Number "
                                      << " کد آزمودني را وارد کنيد";
        QTest::newRow("test code") << "input"
                                   << " Plese Insert Code "
                                   << "Enter Code ";
        QTest::newRow("backup password") << "password"
                                         << "این فایل پشتیبان رمز دارد. رمز آن را وارد کنید:"
                                         << "Darvel";
        QTest::newRow("message with a long title")
            << "message"
            << "خطا"
            << "رمز ورود به برنامه‌ی مرکز مشاوره و روان‌شناسی";
    }
    void boxesShowTheirWholeTitle()
    {
        QFETCH(QString, kind);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QWidget owner;
        int width = 0;
        QString seenTitle;
        // Must be armed before the box call. If no box is up after 200 ms, QVERIFY leaves only the
        // lambda; seenTitle then stays empty and the comparison below fails.
        QTimer::singleShot(200, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            seenTitle = box->windowTitle();
            width = box->width();
            // Rejecting ends the dialog's event loop, which lets the blocked call return.
            if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->reject();
        });
        if (kind == "input")
            shell::inputBox(&owner, prompt, title);
        else if (kind == "password")
            shell::passwordBox(&owner, prompt, title);
        else
            shell::message(&owner, prompt, title);
        QCOMPARE(seenTitle, title);
        QVERIFY2(width >= neededWidth(title), qPrintable(QStringLiteral("%1 < %2").arg(width).arg(neededWidth(title))));
    }

    // A proposed backup name reads left to right in the name box of a right-to-left dialog,
    // and comes back exactly as proposed.
    void fileDialogShowsTheNameLeftToRight()
    {
        QTemporaryDir dir;
        const QString name = QStringLiteral("در تاريخ1405.9.27 ساعت)10.15).mdbB");
        QWidget owner;
        owner.setLayoutDirection(Qt::RightToLeft);
        // These start values fail the checks below if the lambda leaves early.
        QPair<int, int> ink{-1, -1};
        int boxWidth = 0;
        bool rightToLeft = false;
        QTimer::singleShot(300, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            rightToLeft = dialog->layoutDirection() == Qt::RightToLeft;
            // Qt gives this object name to the name box of its own file dialog; a native dialog
            // would have no such child.
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(edit);
            QCOMPARE(edit->text(), name);
            // A selection or a text cursor would count as ink. Position 0 also scrolls a long name
            // back to its start.
            edit->deselect();
            edit->setCursorPosition(0);
            edit->clearFocus();
            boxWidth = edit->width();
            ink = inkColumns(edit->grab().toImage());
            // Called by name because accept is protected in QFileDialog, and queued so that it
            // runs after this lambda has ended.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        const QString chosen = shell::saveFileName(&owner, QStringLiteral("Back up ...  Reastor"), dir.filePath(name),
                                                   QStringLiteral("Database Backup |*.mdbB"));
        QVERIFY(rightToLeft); // the dialog itself stays Persian and right to left
        // Text laid out from the left starts near the left edge: in a box 400 wide the first ink
        // must lie before column 80.
        QVERIFY2(ink.first >= 0 && ink.first < boxWidth / 5,
                 qPrintable(QStringLiteral("ink %1…%2 of %3").arg(ink.first).arg(ink.second).arg(boxWidth)));
        QCOMPARE(QFileInfo(chosen).fileName(), name);
    }
};

QTEST_MAIN(TestQtDialogs)
#include "test_qtdialogs.moc"
