#include "boxframe.h"
#include "persian.h"
#include "persiantext.h"
#include "qttranslation.h"
#include "ui.h"

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QTreeView>

using namespace darvel;

namespace {
// Runs `act` once a modal window other than `besides` shows: polled, because a fixed delay
// runs too early on a loaded machine and leaves the box open.
void whenModalShows(const std::function<void()>& act, const QWidget* besides = nullptr)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(25);
    QObject::connect(poll, &QTimer::timeout, [poll, act, besides] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown || shown == besides || !shown->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(100, act);
    });
    poll->start();
}

// The width the window manager needs for a title: the text in a bold title font, its icon
// and a button or two.
int neededWidth(const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + 90;
}

// The columns of a picture that carry ink, darker than its background.
QPair<int, int> inkColumns(const QImage& image)
{
    const QRgb ground = image.pixel(image.width() / 2, 2);
    int first = image.width(), last = -1;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            if (qGray(image.pixel(x, y)) < qGray(ground) - 80) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
    return {first, last};
}
// Keeps the text a combo box hands its style to draw as its label.
class LabelRecorder : public QProxyStyle {
public:
    mutable QString label;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ComboBoxLabel)
            if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option))
                label = box->currentText;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Where a text's characters land when laid out in a right-to-left line: the x of each.
QList<qreal> placesInRightToLeftLine(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(2000);
    layout.endLayout();
    QList<qreal> places;
    for (int i = 0; i < text.size(); ++i)
        places << line.cursorToX(i);
    return places;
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
        shell::testing::clear();
        shell::testing::setScripted(false);
    }

    void boxesShowTheirWholeTitle_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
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
        whenModalShows([&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            seenTitle = box->windowTitle();
            width = box->width();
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

    // Qt's translation marks a shortcut letter with '&', and the underline drawn under it breaks
    // the letter's join with its neighbours; a Persian text loses the marker (a literal "&&" stays
    // one '&') and its "Options >>" arrows point the way a right-to-left dialog grows.
    void qtTranslationReadsJoined_data()
    {
        QTest::addColumn<QString>("translated");
        QTest::addColumn<QString>("shown");
        QTest::newRow("shortcut letter") << QStringLiteral("&ذخیره") << QStringLiteral("ذخیره");
        QTest::newRow("shortcut inside a word")
            << QStringLiteral("وی&ژگی‌ها") << QStringLiteral("ویژگی‌ها");
        QTest::newRow("literal ampersand") << QStringLiteral("چاپ && ذخیره") << QStringLiteral("چاپ & ذخیره");
        QTest::newRow("entity kept") << QStringLiteral("<b>پرونده&nbsp;خروجی</b>")
                                     << QStringLiteral("<b>پرونده&nbsp;خروجی</b>");
        QTest::newRow("more options") << QStringLiteral("&تنظیمات >>") << QStringLiteral("تنظیمات <<");
        QTest::newRow("fewer options") << QStringLiteral("&تنظیمات <<") << QStringLiteral("تنظیمات >>");
        QTest::newRow("Latin text untouched") << QStringLiteral("&Options >>") << QStringLiteral("&Options >>");
        QTest::newRow("open spelt apart") << QStringLiteral("&بازکردن") << QStringLiteral("باز کردن");
    }
    void qtTranslationReadsJoined()
    {
        QFETCH(QString, translated);
        QFETCH(QString, shown);
        QCOMPARE(shell::readableTranslation(translated), shown);
    }

    // Texts Qt's Persian translation lacks come from our own, in the real print dialog too.
    void printDialogHasNoEnglishLeft()
    {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        auto* pages = dialog.findChild<QRadioButton*>("pagesRadioButton");
        QVERIFY(pages);
        QCOMPARE(pages->text(), QStringLiteral("صفحه‌های"));
        auto* ranges = dialog.findChild<QLineEdit*>("pagesLineEdit");
        QVERIFY(ranges);
        QVERIFY2(ranges->toolTip().startsWith(QStringLiteral("صفحه‌ها")), qPrintable(ranges->toolTip()));
        // and its number boxes count in the reader's digits
        shell::giveRoom(&dialog);
        auto* copies = dialog.findChild<QSpinBox*>("copies");
        QVERIFY(copies);
        QCOMPARE(copies->text(), base::displayDigits("1"));
        QCOMPARE(copies->text(), QStringLiteral("۱"));
    }

    // The printer's properties, opened from the print dialog as the user opens them: every tab
    // named in Persian, every number in the reader's digits, a unit apart from its number.
    void printerPropertiesReadPersian_data()
    {
        QTest::addColumn<bool>("latin");
        QTest::newRow("Persian digits") << false;
        QTest::newRow("Latin digits") << true;
    }
    void printerPropertiesReadPersian()
    {
        QFETCH(bool, latin);
        base::setLatinDigits(latin);
        auto restore = qScopeGuard([] { base::setLatinDigits(false); });
        QPrinter printer;
        QPrintDialog dialog(&printer);
        shell::giveRoom(&dialog);
        auto* properties = dialog.findChild<QPushButton*>("properties");
        QVERIFY(properties);
        if (!properties->isEnabled())
            QSKIP("this printer has no properties to show");
        QStringList tabs, numbers;
        QString locale;
        whenModalShows([&] {
            whenModalShows(
                [&] {
                    QWidget* window = QApplication::activeModalWidget();
                    if (!window || !window->inherits("QPrintPropertiesDialog"))
                        return;
                    for (auto* t : window->findChildren<QTabWidget*>())
                        for (int i = 0; i < t->count(); ++i)
                            tabs << t->tabText(i);
                    locale = window->locale().name();
                    for (auto* box : window->findChildren<QAbstractSpinBox*>())
                        numbers << box->text();
                    window->close();
                    dialog.reject();
                },
                &dialog);
            properties->click();
        });
        dialog.exec();
        QVERIFY2(!tabs.isEmpty(), "the properties did not open");
        for (const QString& tab : std::as_const(tabs))
            QVERIFY2(!tab.contains(QRegularExpression("[A-Za-z]")), qPrintable(tab));
        QVERIFY(tabs.contains(QStringLiteral("پیشرفته")));
        QCOMPARE(locale == QLatin1String("fa_IR"), !latin);
        QVERIFY(!numbers.isEmpty());
        const QRegularExpression otherDigits(latin ? "[۰-۹]" : "[0-9]");
        bool unitSeen = false;
        for (const QString& n : std::as_const(numbers)) {
            QVERIFY2(!n.contains(otherDigits), qPrintable(n));
            if (n.contains(QStringLiteral("متر"))) {
                unitSeen = true;
                QVERIFY2(n.contains(QStringLiteral(" میلی‌متر")), qPrintable(n));
            }
        }
        QVERIFY(unitSeen);
    }

    void qtFileDialogButtonsReadJoined()
    {
        QTemporaryDir dir;
        QWidget owner;
        QString saveText, nameText;
        whenModalShows([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            if (auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox"))
                if (QPushButton* save = box->button(QDialogButtonBox::Save))
                    saveText = save->text();
            if (auto* label = dialog->findChild<QLabel*>("fileNameLabel"))
                nameText = label->text();
            dialog->reject();
        });
        shell::saveFileName(&owner, QStringLiteral("Back up ...  Reastor"), dir.filePath("x.mdbB"),
                            QStringLiteral("Database Backup |*.mdbB"));
        QCOMPARE(saveText, QStringLiteral("ذخیره"));
        QCOMPARE(nameText, QStringLiteral("نام پرونده:"));
    }

    // The folder box shows the folder's path as it is written, its leading slash at the left,
    // while the dialog stays right to left; the folder itself is untouched.
    void lookInBoxShowsThePathAsWritten()
    {
        // A folder name of the test's own choosing: a random one can hold letters the face joins
        // into one glyph ("ff", "fi"), whose cursor places the line reports wrongly.
        const QString base = QDir::temp().filePath(QStringLiteral("lookin-%1").arg(QCoreApplication::applicationPid()));
        const QString folder = base + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(folder));
        const auto removeBase = qScopeGuard([&] { QDir(base).removeRecursively(); });
        QWidget owner;
        owner.setLayoutDirection(Qt::RightToLeft);
        LabelRecorder recorder;
        QString drawn, shown, directory;
        QFont font;
        whenModalShows([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* box = dialog->findChild<QComboBox*>("lookInCombo");
            QVERIFY(box);
            box->setStyle(&recorder);
            box->repaint();
            drawn = recorder.label;
            shown = box->currentText();
            font = box->font();
            directory = dialog->directory().absolutePath();
            box->setStyle(nullptr);
            dialog->reject();
        });
        shell::openFileName(&owner, QStringLiteral("Reastor"), folder, QStringLiteral("Database Backup |*.mdbB"));
        QCOMPARE(directory, folder);
        QCOMPARE(shown, QDir::toNativeSeparators(folder));
        QVERIFY2(drawn.contains(folder), qPrintable(drawn));
        // In the line the box lays out, the cursor just after the leading slash stands left of
        // every later cursor in the path: the path reads left to right from its slash.
        const int slash = drawn.indexOf(folder);
        const QList<qreal> places = placesInRightToLeftLine(drawn, font);
        for (int i = slash + 2; i < slash + folder.size(); ++i)
            QVERIFY2(places[slash + 1] < places[i],
                     qPrintable(QStringLiteral("after the slash at %1, before '%2' at %3 in «%4» (%5)")
                                    .arg(places[slash + 1])
                                    .arg(drawn[i])
                                    .arg(places[i])
                                    .arg(drawn, font.family())));
    }

    // A right-to-left button with a picture keeps its picture and text together in its middle:
    // Qt alone puts the text against the button's left edge.
    void messageButtonsHaveRoomAroundTheirText()
    {
        QWidget owner;
        QPair<int, int> ink{-1, -1};
        int width = 0;
        QString text;
        whenModalShows([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            QVERIFY(ok);
            text = ok->text();
            if (ok->icon().isNull()) // a style without pictures on buttons centres the text itself
                ok->setIcon(box->style()->standardIcon(QStyle::SP_DialogOkButton));
            ok->clearFocus();
            width = ok->width();
            ink = inkColumns(ok->grab().toImage());
            box->accept();
        });
        shell::message(&owner, QStringLiteral("در پوشه‌ی داده‌ها نمی‌توان نوشت."),
                       QStringLiteral("Darvel"), shell::Icon::Error);
        QVERIFY2(!text.contains('&'), qPrintable(text));
        const int left = ink.first, right = width - 1 - ink.second;
        QVERIFY2(ink.second > 0 && left >= 10 && right >= 10 && qAbs(left - right) <= 4,
                 qPrintable(QStringLiteral("ink %1…%2 of %3").arg(ink.first).arg(ink.second).arg(width)));
    }

    // Each kind of box shows the program's own picture in its own colour, and its buttons carry
    // words alone.
    void messagesShowTheProgramsPictures_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QColor>("ground");
        QTest::newRow("information") << int(shell::Icon::Information) << QColor(0x1f, 0x6f, 0xbf);
        QTest::newRow("warning") << int(shell::Icon::Warning) << QColor(0xe8, 0xa3, 0x17);
        QTest::newRow("error") << int(shell::Icon::Error) << QColor(0xc6, 0x28, 0x28);
        QTest::newRow("question") << int(shell::Icon::Question) << QColor(0x1f, 0x6f, 0xbf);
    }
    void messagesShowTheProgramsPictures()
    {
        QFETCH(int, icon);
        QFETCH(QColor, ground);
        QWidget owner;
        QImage picture;
        QStringList buttonsWithPictures;
        whenModalShows([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            picture = box->iconPixmap().toImage();
            for (QAbstractButton* button : box->buttons())
                if (!button->icon().isNull())
                    buttonsWithPictures << button->text();
            box->accept();
        });
        if (icon == int(shell::Icon::Question))
            shell::askYesNo(&owner, QStringLiteral("ذخیره شود؟"), QStringLiteral("Darvel"), shell::Icon::Question);
        else
            shell::message(&owner, QStringLiteral("پیام"), QStringLiteral("Darvel"), shell::Icon(icon));
        QVERIFY(!picture.isNull());
        QVERIFY2(buttonsWithPictures.isEmpty(), qPrintable(buttonsWithPictures.join(u' ')));
        // Most of the picture's coloured pixels are its ground colour.
        int near = 0, coloured = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.alpha() < 250)
                    continue;
                ++coloured;
                if (qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) + qAbs(c.blue() - ground.blue())
                    < 30)
                    ++near;
            }
        QVERIFY2(coloured > 0 && near * 2 > coloured, qPrintable(QStringLiteral("%1 of %2").arg(near).arg(coloured)));
    }

    void fileListsReadInTheReadersWords_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");
        const QChar lri(0x2066), fsi(0x2068), pdi(0x2069);
        QTest::newRow("name read in its own direction") << "x.mdbB" << 0 << fsi + QStringLiteral("x.mdbB") + pdi;
        QTest::newRow("size in kilobytes") << "x.mdbB" << 1 << QStringLiteral("۵۲ کیلوبایت");
        QTest::newRow("small size in bytes") << "notes" << 1 << QStringLiteral("۵۰۰ بایت");
        QTest::newRow("backup type") << "x.mdbB" << 2 << QStringLiteral("پرونده‌ی ") + lri + "mdbB" + pdi;
        QTest::newRow("file without a suffix") << "notes" << 2 << QStringLiteral("پرونده");
        QTest::newRow("folder") << "Back" << 2 << QStringLiteral("پوشه");
        // right to left: the date at the right, the time at its left
        QTest::newRow("date by the Solar Hijri calendar")
            << "x.mdbB" << 3 << QChar(0x2067) + QStringLiteral("۱۴۰۵/۰۱/۰۱ ۱۰:۰۵") + pdi;
    }
    void fileListsReadInTheReadersWords()
    {
        QFETCH(QString, file);
        QFETCH(int, column);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("Back");
        for (const auto& [name, size] : {qMakePair(QString("x.mdbB"), 53248), qMakePair(QString("notes"), 500)}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'a'));
            f.setFileTime(QDateTime(QDate(2026, 3, 21), QTime(10, 5)), QFileDevice::FileModificationTime);
        }
        QCOMPARE(shell::fileListText(QFileInfo(dir.filePath(file)), column, file), shown);
    }

    // The detail list reads name, size, type and date from the right, under Persian headings, and a
    // date shows its day before its time.
    void fileListColumnsReadFromTheRight()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("x.mdbB"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a");
        f.close();
        QWidget owner;
        owner.setLayoutDirection(Qt::RightToLeft);
        QStringList headings;
        QList<int> order;
        whenModalShows([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* list = dialog->findChild<QTreeView*>("treeView");
            QVERIFY(list && list->isVisible());
            QHeaderView* header = list->header();
            // from the right edge of the list to the left
            for (int x = header->width() - 1; x >= 0; --x) {
                const int section = header->logicalIndexAt(x);
                if (section >= 0 && !header->isSectionHidden(section) && !order.contains(section)) {
                    order << section;
                    headings << header->model()->headerData(section, Qt::Horizontal).toString();
                }
            }
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
        shell::openFileName(&owner, QStringLiteral("Back up ...  Reastor"), dir.path(),
                            QStringLiteral("Database Backup |*.mdbB"));
        QCOMPARE(order, QList<int>({0, 1, 2, 3}));
        QCOMPARE(headings.size(), 4);
        for (const QString& heading : headings) {
            const bool persian = std::any_of(heading.cbegin(), heading.cend(),
                                             [](QChar c) { return c.script() == QChar::Script_Arabic; });
            const bool latin = std::any_of(heading.cbegin(), heading.cend(),
                                           [](QChar c) { return c.script() == QChar::Script_Latin; });
            QVERIFY2(persian && !latin, qPrintable(heading));
        }
    }

    // A proposed name reads in the direction of its first letter in the name box of a
    // right-to-left dialog (a Latin name from the left edge, the Persian backup name from the
    // right), and comes back exactly as proposed.
    void fileDialogShowsTheNameAsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromTheRight");
        QTest::newRow("Persian backup name") << QStringLiteral("در تاريخ1405.9.27 ساعت)10.15).mdbB") << true;
        QTest::newRow("Latin name") << QStringLiteral("clinic-backup.mdbB") << false;
    }
    void fileDialogShowsTheNameAsWritten()
    {
        QFETCH(QString, name);
        QFETCH(bool, fromTheRight);
        QTemporaryDir dir;
        QWidget owner;
        owner.setLayoutDirection(Qt::RightToLeft);
        QPair<int, int> ink{-1, -1};
        int boxWidth = 0;
        bool rightToLeft = false;
        whenModalShows([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            rightToLeft = dialog->layoutDirection() == Qt::RightToLeft;
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(edit);
            QCOMPARE(edit->text(), name);
            edit->deselect();
            edit->setCursorPosition(0);
            edit->clearFocus();
            boxWidth = edit->width();
            ink = inkColumns(edit->grab().toImage());
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        const QString chosen = shell::saveFileName(&owner, QStringLiteral("Back up ...  Reastor"), dir.filePath(name),
                                                   QStringLiteral("Database Backup |*.mdbB"));
        QVERIFY(rightToLeft); // the dialog itself stays Persian and right to left
        const bool inkFromTheRight = ink.second > boxWidth * 4 / 5;
        const bool inkFromTheLeft = ink.first >= 0 && ink.first < boxWidth / 5;
        QVERIFY2(fromTheRight ? inkFromTheRight && !inkFromTheLeft : inkFromTheLeft && !inkFromTheRight,
                 qPrintable(QStringLiteral("ink %1…%2 of %3").arg(ink.first).arg(ink.second).arg(boxWidth)));
        QCOMPARE(QFileInfo(chosen).fileName(), name);
    }
};

QTEST_MAIN(TestQtDialogs)
#include "test_qtdialogs.moc"
