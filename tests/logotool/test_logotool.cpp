/*
 * Drives the logo tool through its real window and checks what ends up in the logo database. A
 * typical test makes a data folder, opens the tool, queues a path as the answer to the file
 * dialog, clicks the buttons by name, then compares the recorded messages and the stored bytes.
 * The answer must be queued before the click on cmdselectlogo, because a dialog that finds no
 * answer counts as cancelled.
 */
#include "database.h"
#include "fixture.h"
#include "frmpicture.h"
#include "logostorage.h"
#include "ui.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace darvel;

namespace {

// A picture file of the given format; wide, so the preview box distorts it.
QString picture(const DataFolderFixture& f, const QString& name, const char* format, QColor colour = Qt::red)
{
    // The shape is 4:1, while the preview box of 2805 by 2205 twips is about 1.27:1.
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = f.file(name);
    // The format is passed explicitly, so the file extension does not decide it. QVERIFY cannot be
    // used here, as it leaves with a bare return and this function has a result.
    if (!image.save(path, format))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tells a logo edited in place (still 1 row) from one added beside the old one (2 rows).
int logoRows(const DataFolderFixture& f)
{
    return f.scalar("SELECT count(*) FROM test", {}, store::Db::Logo).toInt();
}
QByteArray logo(const DataFolderFixture& f)
{
    // The lowest rowid is taken, so a newer row added by mistake would not hide an old logo left
    // in the first.
    return f.scalar("SELECT Establishment_Logo FROM test ORDER BY rowid LIMIT 1", {}, store::Db::Logo).toByteArray();
}

// startLogoTool() hands back no window, so it is looked up among the top-level widgets. The first
// match wins, so no other Frmpicture may be left over when this is called.
logotool::Frmpicture* openTool()
{
    QString error;
    if (!logotool::startLogoTool(&error))
        qFatal("%s", qPrintable(error));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tool = qobject_cast<logotool::Frmpicture*>(w))
            return tool;
    return nullptr;
}

// The name must be that of a push button inside w, as the lookup is not checked. The button's
// handlers have run by the time this returns, so results can be compared at once.
void click(QWidget* w, const char* name)
{
    w->findChild<QPushButton*>(name)->click();
}

} // namespace

// Qt Test runs each test slot in turn. A slot ending in _data fills the table for the slot of the
// same name without that ending.
class TestLogoTool : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test and every data row, failed ones included, so openTool() does not meet
    // the previous window.
    void cleanup() { closeAllWindows(); }

    void windowAndDialog()
    {
        DataFolderFixture f(false);
        auto* tool = openTool();
        QVERIFY(tool);
        QCOMPARE(tool->size(), QSize(shell::twips(4785), shell::twips(3225)));
        QVERIFY(!(tool->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(tool->findChild<QLabel*>("Image1")->size(), QSize(shell::twips(2805), shell::twips(2205)));
        QCOMPARE(tool->findChild<QPushButton*>("cmdselectlogo")->text(), QString("انتخاب آرم"));
        QCOMPARE(tool->findChild<QPushButton*>("cmdstore")->text(), QString("ذخيره"));
        QCOMPARE(tool->findChild<QPushButton*>("cmdexit")->text(), QString("خروج"));

        // No answer is queued, so the dialog is only recorded and then cancelled.
        click(tool, "cmdselectlogo");
        const auto shown = shell::testing::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, QString("open"));
        QVERIFY(shown[0].text.endsWith("|Pictures (*.bmp;*.ico;*.jpg;*.gif)|*.bmp;*.ico;*.jpg;*.gif|"));

        click(tool, "cmdexit");
        // Under test the exit is counted instead of carried out, so the run goes on.
        QCOMPARE(shell::testing::endProgramCalls(), 1);
    }

    // GIF is left to gifDecodes(), since picture() needs a format that QImage can save.
    void previewDecodesTheFourFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("bmp") << "logo.bmp" << QByteArray("BMP");
        QTest::newRow("jpg") << "logo.jpg" << QByteArray("JPG");
        QTest::newRow("ico") << "logo.ico" << QByteArray("ICO");
    }
    void previewDecodesTheFourFormats()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        DataFolderFixture f(false);
        auto* tool = openTool();
        const QString path = picture(f, name, format.constData());
        shell::testing::queueAnswer(path);
        click(tool, "cmdselectlogo");
        QVERIFY(tool->showsPicture());
        // Stretched to fill the box, whatever the picture's shape.
        const QImage shown = tool->findChild<QLabel*>("Image1")->grab().toImage();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() - 5).red() > 200, true);
        click(tool, "cmdstore");
        // The file's own bytes are stored. Encoding the decoded picture again, for example as JPG,
        // could give different ones.
        QCOMPARE(logo(f), bytesOf(path));
    }

    void gifDecodes()
    {
        // The GIF reader is an optional Qt plugin, so its absence skips the test instead of
        // failing it.
        if (!QImageReader::supportedImageFormats().contains("gif"))
            QSKIP("no GIF reader in this Qt");
        // A 1×1 GIF written by hand: Qt reads GIF but does not write it.
        const QByteArray gif = QByteArray::fromHex(
            "47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b");
        DataFolderFixture f(false);
        auto* tool = openTool();
        QFile file(f.file("logo.gif"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(gif);
        // Closing flushes the buffered bytes; the tool might otherwise read a file that is still
        // empty.
        file.close();
        shell::testing::queueAnswer(file.fileName());
        click(tool, "cmdselectlogo");
        QVERIFY(tool->showsPicture());
    }

    void storedBytesAreTheFileFirstAddedThenEditedInPlace()
    {
        DataFolderFixture f(false);
        auto* tool = openTool();
        // The table is there from the start but holds no row, so the first store has to add one.
        QCOMPARE(logoRows(f), 0);
        const QString first = picture(f, "a.bmp", "BMP", Qt::blue);
        shell::testing::queueAnswer(first);
        click(tool, "cmdselectlogo");
        click(tool, "cmdstore");
        QCOMPARE(shell::testing::shownTexts("message"), QStringList{"آرم با موفقيت ذخيره شد"});
        QCOMPARE(shell::testing::shown().last().title, shell::programTitle());
        QCOMPARE(shell::testing::shown().last().icon, shell::Icon::None);
        QCOMPARE(logoRows(f), 1);
        QCOMPARE(logo(f), bytesOf(first));

        const QString second = picture(f, "b.jpg", "JPG", Qt::green);
        // Different sizes make sure the second comparison cannot pass on the first logo's bytes.
        QVERIFY(bytesOf(second).size() != bytesOf(first).size());
        shell::testing::queueAnswer(second);
        click(tool, "cmdselectlogo");
        click(tool, "cmdstore");
        QCOMPARE(logoRows(f), 1);
        QCOMPARE(logo(f), bytesOf(second));

        // Each store reads the file as it is now on disk.
        const QString changed = picture(f, "b.jpg", "JPG", Qt::yellow);
        // No new choice is made: the tool works from the remembered path, so the yellow picture
        // replaces the green one.
        click(tool, "cmdstore");
        QCOMPARE(logo(f), bytesOf(changed));
        QCOMPARE(logoRows(f), 1);
    }

    void cancellingTheDialog()
    {
        DataFolderFixture f(false);
        auto* tool = openTool();
        click(tool, "cmdselectlogo"); // cancelled before any choice
        QVERIFY(!tool->showsPicture());
        click(tool, "cmdstore");
        QCOMPARE(shell::testing::shownTexts("message"), QStringList{"يک تصوير انتخاب کنيد"});
        QCOMPARE(logoRows(f), 0);

        const QString path = picture(f, "logo.bmp", "BMP");
        // One answer serves two clicks: the first dialog uses it up, and the second finds none and
        // is cancelled. The earlier choice must survive that.
        shell::testing::queueAnswer(path);
        click(tool, "cmdselectlogo");
        click(tool, "cmdselectlogo"); // cancelled after a choice: the same file again
        QVERIFY(tool->showsPicture());
        QCOMPARE(tool->chosenFile(), path);
    }

    void filesThatAreNoPicture_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("text") << QByteArray("not a picture\n") << "";
        // The length is given because the data holds zero bytes; without it the array would end
        // after 3 bytes instead of 6.
        QTest::newRow("truncated bmp") << QByteArray("BM\x10\x00\x00\x00", 6) << "";
    }
    void filesThatAreNoPicture()
    {
        QFETCH(QByteArray, content);
        DataFolderFixture f(false);
        auto* tool = openTool();
        QFile file(f.file("bad.bmp"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        shell::testing::queueAnswer(file.fileName());
        click(tool, "cmdselectlogo");
        // A file that cannot be decoded must not become the choice. The tool names it in one
        // message, and a later store behaves as if nothing had been picked.
        QVERIFY(!tool->showsPicture());
        QCOMPARE(shell::testing::shownTexts("message").size(), 1);
        QVERIFY(shell::testing::shownTexts("message")[0].contains("bad.bmp"));
        click(tool, "cmdstore");
        // By now there are two messages, the one about the bad file and this one, hence last().
        QCOMPARE(shell::testing::shownTexts("message").last(), QString("يک تصوير انتخاب کنيد"));
        QCOMPARE(logoRows(f), 0);
    }

    void fileEmptiedAfterChoosing()
    {
        DataFolderFixture f(false);
        auto* tool = openTool();
        const QString path = picture(f, "logo.bmp", "BMP");
        shell::testing::queueAnswer(path);
        click(tool, "cmdselectlogo");
        // The file is emptied after a good preview, so only a check made while storing can notice
        // it.
        QFile(path).resize(0);
        click(tool, "cmdstore");
        QCOMPARE(shell::testing::shownTexts("message"), QStringList{"لطفا يک تصوير انتخاب کنيد"});
        QCOMPARE(logoRows(f), 0);

        QFile::remove(path);
        click(tool, "cmdstore");
        // Messages pile up within a test, so the one about the missing file is the second, at
        // index 1.
        QCOMPARE(shell::testing::shownTexts("message").size(), 2);
        QVERIFY(shell::testing::shownTexts("message")[1].contains("logo.bmp"));
        QCOMPARE(logoRows(f), 0);
    }

    void missingTableIsCreated()
    {
        DataFolderFixture f(false);
        auto* tool = openTool();
        // The table goes after the tool has started, so the store itself must bring it back.
        f.exec("DROP TABLE test", {}, store::Db::Logo);
        const QString path = picture(f, "logo.bmp", "BMP");
        shell::testing::queueAnswer(path);
        click(tool, "cmdselectlogo");
        click(tool, "cmdstore");
        QCOMPARE(shell::testing::shownTexts("message"), QStringList{"آرم با موفقيت ذخيره شد"});
        QCOMPARE(logo(f), bytesOf(path));
    }

    void foreignLogoDatabaseIsRefusedUntouched()
    {
        DataFolderFixture f(false);
        QFile file(f.file("sample.mdb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Standard Jet DB");
        file.close();
        QString error;
        // Called directly, because openTool() ends the whole run when the start fails.
        QVERIFY(!logotool::startLogoTool(&error));
        QVERIFY(error.contains("sample.mdb"));
        // The refusal has to come before anything is written to the file.
        QCOMPARE(bytesOf(f.file("sample.mdb")), QByteArray("Standard Jet DB"));
    }
};

// Creates the QApplication that widgets need. The class is defined in a .cpp file, so its moc
// output is included below.
QTEST_MAIN(TestLogoTool)
#include "test_logotool.moc"
