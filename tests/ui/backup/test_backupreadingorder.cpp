#include "backupwindowhelpers.h"
#include "frmbackup.h"
#include "pathbox.h"
#include "persiantext.h"
#include "pictures.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace darvel;
using namespace backuptest;

namespace {

// How far from the box's left edge its text begins: the first column, inside the frame,
// with a pixel far from the box's most common colour.
int textStart(const QImage& image)
{
    const QRect inside = image.rect().adjusted(3, 3, -3, -3);
    const QRgb ground = mostCommonColour(image, inside);
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            if (qAbs(qGray(image.pixel(x, y)) - qGray(ground)) > 96)
                return x;
    return -1;
}

} // namespace

// The backup window reads from the right, as a Persian form does, and its paths read as written.
class TestBackupReadingOrder : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { closeAllWindows(); }

    void rowsAndTabRunFromTheRight()
    {
        DataFolderFixture f;
        auto* w = openWindow();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const QList<QStringList> rows = {{"Text1", "b1", "VisualButtonEx2"},
                                         {"Text5", "Text6"},
                                         {"Text2", "b2", "VisualButtonEx3"},
                                         {"Command3", "Command1"}};
        QStringList reading;
        for (const QStringList& row : rows) {
            for (int i = 1; i < row.size(); ++i) {
                const QWidget* before = w->findChild<QWidget*>(row[i - 1]);
                const QWidget* after = w->findChild<QWidget*>(row[i]);
                QVERIFY2(before->geometry().left() > after->geometry().right(),
                         qPrintable(row[i - 1] + " should stand right of " + row[i]));
                QCOMPARE(before->y(), after->y());
            }
            reading += row;
        }

        w->findChild<QWidget*>("Text1")->setFocus(Qt::TabFocusReason);
        QStringList forward{QApplication::focusWidget()->objectName()};
        for (int i = 1; i < reading.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(forward, reading);
        QStringList backward{QApplication::focusWidget()->objectName()};
        for (int i = 1; i < reading.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            backward.prepend(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(backward, reading);
    }

    void pathReadsWhole_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fits");
        QTest::newRow("short backup path") << "Text1"
                                           << "/srv/clinic/Back/x.mdbB" << true;
        QTest::newRow("short path, Persian folder") << "Text2"
                                                    << "/home/مریم/Back/x.mdbB" << true;
        QTest::newRow("short path, Persian first") << "Text1"
                                                   << "/پشتیبان/مطب/x.mdbB" << true;
        QTest::newRow("long backup path, Persian name")
            << "Text1"
            << "/home/maryam/.local/share/Darvel/Back/در تاريخ1405.9.27 ساعت)10.15).mdbB" << false;
        QTest::newRow("long restore path")
            << "Text2"
            << "/media/usb/Backups/clinic-backups/2026/december/week-51/monday-evening.mdbB" << false;
    }
    void pathReadsWhole()
    {
        QFETCH(QString, box);
        QFETCH(QString, path);
        QFETCH(bool, fits);
        DataFolderFixture f;
        auto* w = openWindow();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->findChild<QPushButton*>("Command3")->setFocus();
        auto* pathBox = w->findChild<backup::PathBox*>(box);
        QVERIFY(pathBox);
        pathBox->setText(path);

        // The whole path is the tooltip, isolated so that a right-to-left tooltip keeps its order.
        QCOMPARE(pathBox->toolTip(), QChar(0x2066) + path + QChar(0x2069));
        const QString shown = pathBox->shownText();
        if (fits) {
            QCOMPARE(shown, path);
        } else {
            // Cut at the start, never in the file name.
            QVERIFY2(shown.startsWith(QChar(0x2026)), qPrintable(shown));
            QVERIFY2(shown.endsWith(path.section('/', -1)), qPrintable(shown));
            QVERIFY(shown.size() < path.size());
        }
        // A path reads from the left edge of its box, as it is written.
        const int first = textStart(pathBox->grab().toImage());
        QVERIFY2(first >= 0 && first < 12, qPrintable(QString::number(first)));
        // A Persian file or folder name reads in its own direction, its brackets and time unturned.
        const QString name = path.section('/', -1);
        if (name.contains(QRegularExpression("[\\x{0600}-\\x{06FF}]")))
            QVERIFY2(pathBox->paintedText().endsWith(base::isolateAsWritten(name)), qPrintable(pathBox->paintedText()));
        else
            QVERIFY(pathBox->paintedText().endsWith(name));
        // What is used is still the whole path.
        QCOMPARE(pathBox->text(), path);
    }
};

QTEST_MAIN(TestBackupReadingOrder)
#include "test_backupreadingorder.moc"
