/*
 * Drives the logo tool's window through its own buttons and checks what ends up in the logo
 * database and on the screen. A test makes a data folder, opens the tool on it, queues the path
 * the scripted file dialog will answer with, clicks choose and store, then reads the messages
 * shown and the stored row back. Queued answers and recorded messages are state shared by the
 * whole process, so an answer must be queued before the click that uses it. The remaining tests
 * cover the theme, the digits and the real file dialog's buttons.
 */
#include "database.h"
#include "fixture.h"
#include "frmpicture.h"
#include "logostorage.h"
#include "logotheme.h"
#include "persian.h"
#include "persiantext.h"
#include "theme.h"
#include "ui.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QSettings>
#include <QTimer>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>

using namespace darvel;

namespace {

// A picture file of the given format; wide, so the preview box distorts it.
QString picture(const DataFolderFixture& f, const QString& name, const char* format, QColor colour = Qt::red)
{
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = f.file(name);
    // A picture that cannot be written ends the whole run: going on would make later comparisons
    // fail for a reason that has nothing to do with the tool.
    if (!image.save(path, format))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A file that cannot be opened reads as empty, the same as an empty file, so callers compare it
// with bytes they know are not empty.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int logoRows(const DataFolderFixture& f)
{
    return f.scalar("SELECT count(*) FROM test", {}, store::Db::Logo).toInt();
}
QByteArray storedLogoOf(const DataFolderFixture& f)
{
    // Reads the row with the lowest rowid only; a logo wrongly added as a second row shows up in
    // logoRows, which is why the tests check both.
    return f.scalar("SELECT Establishment_Logo FROM test ORDER BY rowid LIMIT 1", {}, store::Db::Logo).toByteArray();
}

// The start function reports only success or failure, so the window is looked up among the
// top-level widgets. The first match is returned: a test that starts the tool twice closes the
// first window in between. Null means the start succeeded without such a window.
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

// The button's slots run before this returns, so a test can check the outcome on the next line.
// The name must belong to a push button inside w.
void click(QWidget* w, const char* name)
{
    w->findChild<QPushButton*>(name)->click();
}

// Dialog buttons with pictures, as the X11 desktops give them; the offscreen platform gives none.
class ButtonPictures : public QProxyStyle {
public:
    // The proxy style takes ownership of the Fusion style it wraps. Naming the style keeps the
    // drawing independent of the platform's default.
    ButtonPictures() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The settings object writes its file when it is destroyed, so the value is on disk once this
// returns. The part of the key before the slash becomes the section: "display/theme" is theme
// under [display].
void writeIni(const DataFolderFixture& f, const QString& name, const QString& key, const QVariant& value)
{
    QSettings ini(f.file(name), QSettings::IniFormat);
    ini.setValue(key, value);
}

// Where the picture and text of a button are drawn: the first and last columns inside its
// frame whose colour stands out from the button's own ground in the middle rows.
QPair<int, int> inkColumns(const QImage& image)
{
    const int frame = 4;
    // Starting values beyond both ends let qMin and qMax narrow them from the first hit. If no
    // column stands out, the pair stays {width, -1}.
    int first = image.width(), last = -1;
    // Only the middle third is scanned, away from the top and bottom frame: in a button 30 pixels
    // high, rows 10 to 19.
    for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y) {
        // The ground is sampled anew in each row, so a button shaded from top to bottom does not
        // count as ink.
        const int ground = qGray(image.pixel(frame, y));
        // The grey must differ by more than 70 of 255: on a ground of 240, a pixel of 169 counts
        // and one of 170 does not. Faint shading is passed over.
        for (int x = frame; x < image.width() - frame; ++x)
            if (qAbs(qGray(image.pixel(x, y)) - ground) > 70) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
    }
    return {first, last};
}

} // namespace

class TestLogoTool : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, even a failed one, so
    // openTool does not find a window left by an earlier test.
    void cleanup() { closeAllWindows(); }

    void windowAndDialog()
    {
        // With false the fixture makes no main database; the tool has to start without one.
        DataFolderFixture f(false);
        auto* tool = openTool();
        QVERIFY(tool);
        QCOMPARE(tool->size(), QSize(shell::twips(4785), shell::twips(3225)));
        QVERIFY(!(tool->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(tool->findChild<QLabel*>("Image1")->size(), QSize(shell::twips(2805), shell::twips(2205)));
        QCOMPARE(tool->findChild<QPushButton*>("cmdselectlogo")->text(), QString("انتخاب آرم"));
        QCOMPARE(tool->findChild<QPushButton*>("cmdstore")->text(), QString("ذخيره"));
        QCOMPARE(tool->findChild<QPushButton*>("cmdexit")->text(), QString("خروج"));

        // No answer is queued, so the dialog counts as cancelled, yet it is still recorded and its
        // filter can be read.
        click(tool, "cmdselectlogo");
        const auto shown = shell::testing::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, QString("open"));
        QVERIFY(shown[0].text.endsWith("|Pictures (*.bmp;*.ico;*.jpg;*.gif)|*.bmp;*.ico;*.jpg;*.gif|"));

        click(tool, "cmdexit");
        // Under test the request to end the program is counted instead of carried out, so the run
        // goes on.
        QCOMPARE(shell::testing::endProgramCalls(), 1);
    }

    // The tool wears the theme the user chose in Darvel, read from the main database without
    // creating or changing it; what cannot be read gives a new data folder's theme.
    void themeFollowsDarvel_data()
    {
        QTest::addColumn<QString>("stored"); // "-" no main database, "junk" not a database
        QTest::addColumn<QString>("skin");
        QTest::newRow("theme 1") << "1"
                                 << "chizh.skn";
        QTest::newRow("theme 7 dark") << "7"
                                      << "O-Universe.skn";
        QTest::newRow("theme 9") << "9"
                                 << "Paper.skn";
        QTest::newRow("no theme: plain") << "12"
                                         << "";
        QTest::newRow("no main database") << "-"
                                          << "chizh.skn";
        QTest::newRow("main database unreadable") << "junk"
                                                  << "chizh.skn";
    }
    void themeFollowsDarvel()
    {
        QFETCH(QString, stored);
        QFETCH(QString, skin);
        // The junk case also starts without a main database, because the test puts its own file in
        // that place.
        DataFolderFixture f(stored != "-" && stored != "junk");
        const QString mainFile = store::filePath(store::Db::Main, f.path());
        if (stored == "junk") {
            QVERIFY(QDir(f.path()).mkpath("DBDarvel"));
            QFile file(mainFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file object goes out of scope at the end of this block, which flushes and closes
            // it before the tool starts and reads it.
            file.write("Standard Jet DB");
        } else if (stored != "-") {
            QVERIFY(f.exec("UPDATE Theme SET TH = ?", {stored}));
        }
        auto* tool = openTool();
        QVERIFY(tool);
        // The skin's name and the sheet loaded from it are checked apart, so a wrong choice of
        // theme can be told from a skin that was not applied.
        QCOMPARE(tool->property("skin").toString(), skin);
        QCOMPARE(tool->styleSheet(), skin.isEmpty() ? QString() : themes::loadSkin(skin));
        // and it shows: the window's ground is the skin's, or the tool's own light grey
        tool->show();
        const QImage ground = tool->grab().toImage();
        // Four pixels in from the bottom right corner, to sample the window's ground rather than
        // its edge.
        const QColor corner = ground.pixelColor(ground.width() - 4, ground.height() - 4);
        // The skins are judged only as dark (grey under 60) or light (over 150), while the plain
        // ground is a fixed colour and must match exactly.
        if (skin == "O-Universe.skn")
            QVERIFY2(qGray(corner.rgb()) < 60, qPrintable(corner.name()));
        else if (skin.isEmpty())
            QCOMPARE(corner, QColor(0xe0, 0xe0, 0xe0));
        else
            QVERIFY2(qGray(corner.rgb()) > 150, qPrintable(corner.name()));
        if (stored == "-")
            QVERIFY(!QFileInfo::exists(mainFile));
        if (stored == "junk")
            QCOMPARE(bytesOf(mainFile), QByteArray("Standard Jet DB"));
    }

    // While the records are on a server each workstation keeps its own theme.
    void themeOfThisWorkstationWhileOnServer()
    {
        DataFolderFixture f(false);
        writeIni(f, "darvel.ini", "database/driver", "postgresql");
        // Nothing is stored for this workstation yet, so the default "1" comes back. The second
        // call, after workstation.ini is written, shows that the choice is read afresh each time.
        QCOMPARE(logotool::chosenTheme(f.path()), QString("1"));
        writeIni(f, "workstation.ini", "display/theme", "7");
        QCOMPARE(logotool::chosenTheme(f.path()), QString("7"));
    }

    void digitsFollowDarvel()
    {
        DataFolderFixture f(false);
        writeIni(f, "darvel.ini", "display/latinDigits", true);
        QVERIFY(openTool());
        QVERIFY(base::latinDigits());
        // The digit setting belongs to the process, not the window. Starting again with false
        // proves that each start sets it, rather than leaving what the last one chose.
        closeAllWindows();
        writeIni(f, "darvel.ini", "display/latinDigits", false);
        QVERIFY(openTool());
        QVERIFY(!base::latinDigits());
    }

    // The choose dialog's Open and Cancel read whole: each button is as wide as it asks to be
    // and its picture and text sit clear of both edges.
    void chooseDialogButtonsReadWhole_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("plain") << "12";
        QTest::newRow("theme 1") << "1";
        QTest::newRow("theme 7") << "7";
    }
    void chooseDialogButtonsReadWhole()
    {
        QFETCH(QString, theme);
        shell::installConventions(qApp);
        // QApplication takes ownership of the style.
        QApplication::setStyle(new ButtonPictures);
        DataFolderFixture f;
        QVERIFY(f.exec("UPDATE Theme SET TH = ?", {theme}));
        auto* tool = openTool();
        tool->show();
        // The buttons can only be measured on the real dialog, so scripted answers are switched
        // off around the click.
        shell::testing::setScripted(false);
        // Faults are gathered in a list because a QVERIFY inside the timer's lambda would leave
        // only the lambda, with the dialog still open and the click below still waiting.
        QStringList texts, faults;
        // Must be set before the click: the dialog runs its own event loop and the click does not
        // return until it closes. The locals captured by reference are still alive then.
        QTimer::singleShot(300, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                faults << "no file dialog";
                return;
            }
            for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>("buttonBox")->buttons()) {
                auto* button = qobject_cast<QPushButton*>(b);
                texts << button->text();
                if (button->width() < button->sizeHint().width())
                    faults << QString("%1: %2 < %3")
                                  .arg(button->text())
                                  .arg(button->width())
                                  .arg(button->sizeHint().width());
                const auto [first, last] = inkColumns(button->grab().toImage());
                // Half a line of text on each side: with a font height of 16 the margin is 8, so
                // in a button 80 wide the ink must lie within columns 8 to 71.
                const int margin = button->fontMetrics().height() / 2;
                if (first < margin || last > button->width() - 1 - margin)
                    faults << QString("%1: drawn from %2 to %3 of %4")
                                  .arg(button->text())
                                  .arg(first)
                                  .arg(last)
                                  .arg(button->width());
            }
            // Closes the dialog so that the click returns.
            dialog->reject();
        });
        click(tool, "cmdselectlogo");
        // Put back before the checks, since a failing QVERIFY leaves the function at once and
        // later tests would meet real dialogs.
        shell::testing::setScripted(true);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
        // Also fails if the timer never reached the dialog, as the list would then be empty.
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.join(' ').contains(QStringLiteral("انصراف")), qPrintable(texts.join(' ')));
    }

    // GIF, the fourth format, has a test of its own because the helper cannot write such a file.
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
        // Looks five pixels above the bottom edge. A 4:1 picture kept in shape would be about 701
        // twips high in a box of 2805 by 2205, leaving some 752 free below it. The red is only
        // bounded, since JPG does not keep colours exactly.
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() - 5).red() > 200, true);
        click(tool, "cmdstore");
        // The file's own bytes are stored, not the picture encoded again.
        QCOMPARE(storedLogoOf(f), bytesOf(path));
    }

    void gifDecodes()
    {
        // GIF reading comes from an image plugin that a Qt installation may lack.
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
        file.close();
        shell::testing::queueAnswer(file.fileName());
        click(tool, "cmdselectlogo");
        QVERIFY(tool->showsPicture());
    }

    void storedBytesAreTheFileFirstAddedThenEditedInPlace()
    {
        DataFolderFixture f(false);
        auto* tool = openTool();
        // A new logo database has the table but no row, so the first store has to add one.
        QCOMPARE(logoRows(f), 0);
        const QString first = picture(f, "a.bmp", "BMP", Qt::blue);
        shell::testing::queueAnswer(first);
        click(tool, "cmdselectlogo");
        click(tool, "cmdstore");
        QCOMPARE(shell::testing::shownTexts("message"), QStringList{"آرم با موفقيت ذخيره شد"});
        QCOMPARE(shell::testing::shown().last().title, shell::programTitle());
        QCOMPARE(shell::testing::shown().last().icon, shell::Icon::None);
        QCOMPARE(logoRows(f), 1);
        QCOMPARE(storedLogoOf(f), bytesOf(first));

        const QString second = picture(f, "b.jpg", "JPG", Qt::green);
        // Files of different length make sure the second store is seen to replace the whole value,
        // not just part of it.
        QVERIFY(bytesOf(second).size() != bytesOf(first).size());
        shell::testing::queueAnswer(second);
        click(tool, "cmdselectlogo");
        click(tool, "cmdstore");
        QCOMPARE(logoRows(f), 1);
        QCOMPARE(storedLogoOf(f), bytesOf(second));

        // Each store reads the file as it is now on disk.
        const QString changed = picture(f, "b.jpg", "JPG", Qt::yellow);
        // Stored without choosing again: the tool keeps the path, not the bytes it previewed.
        click(tool, "cmdstore");
        QCOMPARE(storedLogoOf(f), bytesOf(changed));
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
        shell::testing::queueAnswer(path);
        click(tool, "cmdselectlogo");
        click(tool, "cmdselectlogo"); // cancelled after a choice: the same file again
        QVERIFY(tool->showsPicture());
        // Cancelling keeps the earlier choice; it does not clear it.
        QCOMPARE(tool->chosenFile(), path);
    }

    void filesThatAreNoPicture_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty file") << QByteArray() << "";
        QTest::newRow("text") << QByteArray("not a picture\n") << "";
        // The length is given because the bytes contain zeros; without it the array would end at
        // the first zero, after three bytes.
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
        // A file that fails to decode is reported by name and does not become the choice, so the
        // store below acts as if nothing had been chosen.
        QVERIFY(!tool->showsPicture());
        QCOMPARE(shell::testing::shownTexts("message").size(), 1);
        QVERIFY(shell::testing::shownTexts("message")[0].contains("bad.bmp"));
        click(tool, "cmdstore");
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
        // The file still exists but holds nothing, which gives a fixed message; once it is
        // removed, the message names the file instead.
        QFile(path).resize(0);
        click(tool, "cmdstore");
        QCOMPARE(shell::testing::shownTexts("message"), QStringList{"لطفا يک تصوير انتخاب کنيد"});
        QCOMPARE(logoRows(f), 0);

        QFile::remove(path);
        click(tool, "cmdstore");
        // Messages pile up within a test, so the new one is the second, at index 1.
        QCOMPARE(shell::testing::shownTexts("message").size(), 2);
        QVERIFY(shell::testing::shownTexts("message")[1].contains("logo.bmp"));
        QCOMPARE(logoRows(f), 0);
    }

    void missingTableIsCreated()
    {
        DataFolderFixture f(false);
        auto* tool = openTool();
        // Dropped only once the tool is open, so it is the store itself that has to make the table
        // again.
        f.exec("DROP TABLE test", {}, store::Db::Logo);
        const QString path = picture(f, "logo.bmp", "BMP");
        shell::testing::queueAnswer(path);
        click(tool, "cmdselectlogo");
        click(tool, "cmdstore");
        QCOMPARE(shell::testing::shownTexts("message"), QStringList{"آرم با موفقيت ذخيره شد"});
        QCOMPARE(storedLogoOf(f), bytesOf(path));
    }

    void foreignLogoDatabaseIsRefusedUntouched()
    {
        DataFolderFixture f(false);
        QFile file(f.file("sample.mdb"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Standard Jet DB");
        file.close();
        QString error;
        // Called directly because openTool ends the run when the start fails, and here the failure
        // is what is expected.
        QVERIFY(!logotool::startLogoTool(&error));
        QVERIFY(error.contains("sample.mdb"));
        QCOMPARE(bytesOf(f.file("sample.mdb")), QByteArray("Standard Jet DB"));
    }
};

// Makes the application object and runs the private slots in the order they are declared. The moc
// file is included below because the Q_OBJECT class lives in this source file, not in a header.
QTEST_MAIN(TestLogoTool)
#include "test_logotool.moc"
