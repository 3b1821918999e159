// Writes pictures of the whole screen with each window shown as a user meets it, under a
// real display and window manager: desktop_screens FOLDER THEME [latin]
#include "about.h"
#include "application.h"
#include "bands.h"
#include "clinicpassword.h"
#include "darvelapp.h"
#include "database.h"
#include "exitpro.h"
#include "frm1.h"
#include "frmbackup.h"
#include "frmclinicpassword.h"
#include "frmcode.h"
#include "frmklid.h"
#include "frmlock.h"
#include "frmpicture.h"
#include "frmravansanji.h"
#include "frmskin.h"
#include "frmtest.h"
#include "frmupdate.h"
#include "history.h"
#include "itembank.h"
#include "passwordpanel.h"
#include "persian.h"
#include "progress.h"
#include "report.h"
#include "seed.h"
#include "ui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace darvel;

namespace {
QDir g_out;
QString g_suffix;

// Keeps the event loop running for at least ms milliseconds instead of sleeping, so that windows
// get mapped and painted meanwhile. Pending timers fire in here too, including the single shots
// armed below.
void settle(int ms = 350)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Settles first, since a window just shown may not be painted yet. Window 0 stands for the whole
// screen, so anything left open from an earlier step is in the picture as well.
void shot(const QString& name)
{
    settle();
    QGuiApplication::primaryScreen()->grabWindow(0).save(g_out.filePath(name + g_suffix + QStringLiteral(".png")));
}

// Shoots the next modal window once it is up, then closes it.
void shootModal(const QString& name, std::function<void(QWidget*)> before = {})
{
    // Has to be called before the action that opens the dialog: that action blocks in the dialog's
    // own event loop, and the timer fires from inside it. The name and callback are captured by
    // value because this function has long returned by then.
    QTimer::singleShot(400, [name, before] {
        QWidget* w = QApplication::activeModalWidget();
        if (before && w)
            before(w);
        shot(name);
        // The modal window is looked up again because the callback may have opened or closed
        // others. Rejecting it ends its event loop, which lets the blocked caller go on.
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shell::setUpApplication(QStringLiteral("Darvel"));
    g_out = QDir(argc > 1 ? argv[1] : ".");
    const QString theme = argc > 2 ? argv[2] : QStringLiteral("1");
    const bool latin = argc > 3 && QString(argv[3]) == QLatin1String("latin");
    base::setLatinDigits(latin);
    // Keeps the runs for different themes and digits apart in one folder: theme 1 with latin
    // digits turns 01-main into 01-main-t1-latin.png.
    g_suffix = QStringLiteral("-t%1-%2").arg(theme, latin ? QStringLiteral("latin") : QStringLiteral("persian"));
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    for (store::Db db : {store::Db::Main, store::Db::Flags, store::Db::Logo})
        store::openDatabase(db, dir.path(), nullptr, itembank::qusRows());
    seedSubjects(3, nullptr);
    {
        QSqlQuery q(store::database(store::Db::Main));
        q.prepare(QStringLiteral("UPDATE Theme SET TH = ?, Name = ?, Adress = ?"));
        q.addBindValue(theme);
        q.addBindValue(QStringLiteral("کلینیک روان‌شناسی مهر"));
        q.addBindValue(QStringLiteral("تهران، خیابان آزادی، پلاک 12 (طبقه 3)"));
        q.exec();
        QSqlQuery(store::database(store::Db::Main))
            .exec(QStringLiteral("UPDATE IDE SET FName = 'مریم', LName = 'احمدی'"));
    }
    {
        // Subject 2 was scored five times before, three of them on one day, and now answers the
        // self-harm item with 2: the scoring window warns and the sheet has its progress page.
        QSqlQuery(store::database(store::Db::Main))
            .exec(QStringLiteral("UPDATE Answer SET \"7\" = '2' WHERE Code = '2'"));
        const QDateTime now = QDateTime::currentDateTime();
        const struct {
            int daysAgo, minutes, total;
        } earlier[] = {{92, 0, 24}, {61, 0, 19}, {30, 0, 15}, {30, 25, 17}, {30, 50, 15}};
        store::Transaction t(store::Db::Main);
        for (const auto& e : earlier) {
            record::ItemScores items;
            int sum = 0;
            for (int i = 0; i < 13; ++i) {
                // Spreads the total evenly over 13 items, the first ones taking the remainder: 24
                // gives 24 / 13 = 1 and a remainder of 11, so eleven items get 2 and two get 1. No
                // item goes above 3.
                items[i] = qMin(3, e.total / 13 + (i < e.total % 13 ? 1 : 0));
                sum += *items[i];
            }
            // The sum is added up from the items, not taken from the table, so the stored total
            // and its band sentence agree with the answers even if the cap of 3 were to cut some.
            record::appendScoring(QStringLiteral("2"), items, sum, score::bandSentence(sum),
                                  now.addDays(-e.daysAgo).addSecs(e.minutes * 60));
        }
        t.commit();
    }
    // From here on the program's prompts take the answers queued with queueAnswer. It is switched
    // off around the steps that are meant to picture a real prompt or file dialog, and has to be
    // switched on again after them.
    shell::testing::setScripted(true);
    app::installHooks();

    auto* main = mainwindow::showMainWindow();
    shot("01-main");
    {
        // Delivers the hover event directly, so the hint appears without moving the real pointer.
        // sendEvent returns after the event is handled, which is why it can live on the stack.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(main->command("Command1"), &enter);
        shot("02-main-hint");
    }
    main->command("Command1")->click();
    shot("03-registration");
    if (auto* sex = main->findChild<QComboBox*>("Combo2")) {
        sex->showPopup();
        shot("03b-registration-sex-list");
        sex->hidePopup();
    }
    main->command("Command9")->click();
    shot("04-settings");
    {
        // every check box ticked, the first with the keyboard focus
        auto* flag = main->findChild<QCheckBox*>("Check1");
        auto* digits = main->findChild<QCheckBox*>("CheckDigits");
        // The box's state is kept and put back after the pictures, so that ticking it here does
        // not carry over into the later screens.
        const bool latinBefore = digits->isChecked();
        flag->setChecked(true);
        digits->setChecked(true);
        flag->setFocus(Qt::TabFocusReason);
        shot("04b-settings-ticked");
        flag->setChecked(false);
        digits->setFocus(Qt::TabFocusReason);
        shot("04c-settings-focus");
        digits->setChecked(latinBefore);
    }
    main->findChild<QPushButton*>("Command67")->click();
    shot("05-clinic");
    // Back to the settings before the next of their pages is opened; the same click comes before
    // each of the following buttons.
    main->command("Command9")->click();
    main->findChild<QPushButton*>("Command68")->click();
    shot("06-themelist");
    main->command("Command9")->click();
    main->findChild<QPushButton*>("Command66")->click();
    shot("07-itemeditor");
    main->command("Command9")->click();
    {
        // Shown without blocking, so no timer is needed. The block's end destroys the window and
        // clears it off the screen before the next picture; the other windows built on the stack
        // below rely on the same.
        privacy::FrmClinicPassword password(main);
        password.show();
        shot("07b-clinic-password");
    }
    main->ClosePanels();

    // the test window: instructions, an item, then the next subject's opening
    for (const char* code : {"1", "2"}) {
        // The answer is queued before the click on Command2 that asks for the subject's code, so
        // the prompt finds it waiting.
        shell::testing::queueAnswer(QString::fromLatin1(code));
        const bool first = QString::fromLatin1(code) == QLatin1String("1");
        // Armed ahead of the click below so that these steps can run while the click is still
        // being handled. They need the test window to exist after 400 ms, as its instance is used
        // without a check.
        QTimer::singleShot(400, [first] {
            auto* t = questionnaire::FrmTest::instance();
            shot(first ? "08-test-instructions" : "10-test-next-subject");
            t->findChild<QPushButton*>("Command1")->click();
            t->findChild<QRadioButton*>("Option2")->click();
            shot(first ? "09-test-item" : "11-test-next-item");
            if (first) {
                // answered by keyboard: Enter goes on, and the focus is on the next item's statements
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                shot("09b-test-keyboard-next");
            }
            t->findChild<QPushButton*>("Command5")->click();
        });
        main->command("Command2")->click();
    }
    {
        subjects::FrmCode list(main);
        list.show();
        shot("12-subjectlist");
    }
    {
        mainwindow::About about(main);
        about.show();
        // These 1.5 seconds come on top of shot's own 350 ms, giving the window more time than the
        // others before its picture.
        settle(1500);
        shot("13-about");
    }
    {
        mainwindow::Frmravansanji intro(main);
        intro.show();
        shot("14-introduction");
    }
    {
        update::FrmUpdate check(main);
        check.show();
        shot("15-update");
    }
    // Takes the main window away before the scoring pictures. The pointer must not be used after
    // this; the message boxes further down get a new window from showMainWindow.
    delete main;
    {
        auto* k = new scoring::FrmkLID;
        k->show();
        // the code prompt as it really opens
        shell::testing::setScripted(false);
        // With scripting off the click opens the real prompt, and the armed timer pictures and
        // rejects it. Subject 2 is then chosen with a queued answer, because that one has the
        // earlier scorings the progress window needs.
        shootModal("16a-scoring-code-prompt");
        k->findChild<QPushButton*>("Command1")->click();
        shell::testing::setScripted(true);
        shell::testing::queueAnswer(QStringLiteral("2"));
        k->selectSubject();
        shot("16-scoring");
        shootModal("16b-scoring-progress");
        k->findChild<QPushButton*>("CommandRavand")->click();
        k->findChild<QPushButton*>("Command5")->click();
        shot("17-scoring-help");
        k->findChild<QPushButton*>("Command7")->click();
        // The callback runs before the picture named here is taken. 18-preview-sheet therefore
        // comes last, after the zooming and the print dialog, while the untouched sheet is in
        // 18-preview-sheet-whole.
        shootModal("18-preview-sheet", [](QWidget* preview) {
            // zoomed in on the details, then the print dialog as it opens from there
            shot("18-preview-sheet-whole");
            // The button may be missing or hidden, and then there is no second page to picture.
            // Otherwise the preview goes back a page, so that the zoomed pictures show the first
            // one.
            if (auto* next = preview->findChild<QPushButton*>("SheetNext"); next && next->isVisible()) {
                next->click();
                shot("18e-preview-sheet-progress");
                preview->findChild<QPushButton*>("SheetPrevious")->click();
            }
            for (int i = 0; i < 4; ++i)
                preview->findChild<QPushButton*>("SheetZoomIn")->click();
            shot("18a-preview-sheet-zoomed");
            // the same sheet saved as PDF from the preview, to look at with pdftoppm
            shell::testing::queueAnswer(g_out.filePath("18c-sheet" + g_suffix + ".pdf"));
            preview->findChild<QPushButton*>("SheetSave")->click();
            // Armed before SheetPrint is clicked, since that click holds until the print dialog
            // closes. This is one event loop inside another: unless the dialog is rejected here,
            // the preview's callback cannot finish and the preview stays open.
            QTimer::singleShot(600, [] {
                shot("18b-print-dialog");
                QWidget* dialog = QApplication::activeModalWidget();
                // and with its options open
                for (auto* b : dialog ? dialog->findChildren<QPushButton*>() : QList<QPushButton*>())
                    if (b->text().contains(QLatin1String("<<")) || b->text().contains(QLatin1String(">>")))
                        b->click();
                shot("18d-print-dialog-options");
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    d->reject();
            });
            preview->findChild<QPushButton*>("SheetPrint")->click();
        });
        k->findChild<QPushButton*>("Command6")->click();
        // the table of all subjects opens beside the scoring window, as a PDF
        k->findChild<QPushButton*>("Command3")->click();
        // This preview does not block, so no timer pictures it; the wait gives the table time to
        // be laid out and drawn.
        settle(3000);
        shot("19-preview-table");
        if (auto* table = k->findChild<QDialog*>("ReportPreview")) {
            // zoomed in: the right edge stays in view
            for (int i = 0; i < 3; ++i)
                table->findChild<QPushButton*>("ReportZoomIn")->click();
            shot("19a-preview-table-zoomed");
            // the table saved as PDF, to look at with pdftoppm
            shell::testing::queueAnswer(g_out.filePath("19b-table" + g_suffix + ".pdf"));
            table->findChild<QPushButton*>("ReportSave")->click();
            // the print dialog's printer properties, as they open from it
            shell::testing::setScripted(false);
            QTimer::singleShot(600, [] {
                QWidget* dialog = QApplication::activeModalWidget();
                // The second timer has to be running before the properties button is clicked,
                // because that click blocks in turn. It fires 800 ms later, with the properties on
                // top, and still knows the print dialog through the captured pointer.
                QTimer::singleShot(800, [dialog] {
                    QWidget* properties = QApplication::activeModalWidget();
                    shot("19c-printer-properties");
                    // Starts at 1 because the picture just taken shows the dialog as it opened;
                    // the second tab becomes 19c-printer-properties-1.
                    if (auto* tabs = properties ? properties->findChild<QTabWidget*>() : nullptr)
                        for (int i = 1; i < tabs->count(); ++i) {
                            tabs->setCurrentIndex(i);
                            shot(QStringLiteral("19c-printer-properties-%1").arg(i));
                        }
                    // The properties close before the print dialog under them, so the nested event
                    // loops end from the inside out.
                    if (auto* d = qobject_cast<QDialog*>(properties))
                        d->reject();
                    if (auto* d = qobject_cast<QDialog*>(dialog))
                        d->reject();
                });
                if (auto* button = dialog ? dialog->findChild<QPushButton*>("properties") : nullptr)
                    button->click();
            });
            table->findChild<QPushButton*>("ReportPrint")->click();
            shell::testing::setScripted(true);
        }
        // Clears the screen of whatever the scoring steps left open, such as the table preview.
        // The scoring window and any Frm1 are spared, as both are deleted explicitly just below.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != k && w->isWindow() && !qobject_cast<mainwindow::Frm1*>(w))
                w->close();
        // With delete-on-close off, the explicit delete is what frees the window, and no second
        // deletion can be scheduled for it.
        k->setAttribute(Qt::WA_DeleteOnClose, false);
        k->hide();
        delete k;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<mainwindow::Frm1*>(w))
                delete w;
    }
    {
        settings::Frmskin skin;
        skin.show();
        shot("20-frmskin");
    }
    {
        auto* exit = backup::exitpro::instance();
        exit->show();
        shot("21-exit");
        auto* backupBox = exit->findChild<QCheckBox*>("Check1");
        backupBox->setChecked(true);
        backupBox->setFocus(Qt::TabFocusReason);
        shot("21b-exit-ticked");
        // Hidden rather than deleted, as it comes from instance() and is not owned here.
        exit->hide();
        backup::Frmbackup window;
        window.show();
        shot("22-backup");
        // both rows filled as the dialogs leave them, with a path longer than the box
        window.findChild<QLineEdit*>("Text1")->setText(
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("Back/در تاريخ1405.9.27 ساعت)10.15).mdbB"))));
        window.findChild<QLineEdit*>("Text2")->setText(QStringLiteral("/media/usb/Backups/clinic-2026-12-18.mdbB"));
        shot("22b-backup-paths");
        window.findChild<QPushButton*>("Command3")->click();
        shot("23-backup-help");
        window.findChild<QPushButton*>("Command2")->click();
        // the two file dialogs as the buttons open them, with a backup already made
        QDir().mkpath(dir.filePath("Back"));
        QFile::copy(dir.filePath("DBDarvel/DBDarvel.mdb"),
                    dir.filePath(QStringLiteral("Back/در تاريخ1405.9.27 ساعت)10.15).mdbB")));
        shell::testing::setScripted(false);
        shootModal("23a-backup-save-dialog");
        window.findChild<QPushButton*>("b1")->click();
        shootModal("23b-restore-open-dialog", [](QWidget* d) {
            // Selects the first entry of the folder on view, so the picture shows the dialog with
            // a backup chosen. The row is taken under the list's root index, since the model holds
            // the whole folder tree.
            if (auto* list = d->findChild<QAbstractItemView*>("listView"))
                list->setCurrentIndex(list->model()->index(0, 0, list->rootIndex()));
        });
        window.findChild<QPushButton*>("b2")->click();
        shell::testing::setScripted(true);
        // a restore half-way, while the whole backup is checked: the bar and its step
        {
            QSqlQuery q(store::database(store::Db::Main));
            q.exec(QStringLiteral("CREATE TABLE Filler (Text TEXT)"));
            // Makes the backup big enough for its check to last until it can be pictured: 400000
            // rows of 300 characters are about 120 MB, and the index on the same column stores the
            // text again.
            q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
                                  "INSERT INTO Filler SELECT printf('%0300d', i) FROM n"));
            q.exec(QStringLiteral("CREATE INDEX Filler_Text ON Filler (Text)"));
        }
        const QString large = dir.filePath("Back/large.mdbB");
        QFile::copy(dir.filePath("DBDarvel/DBDarvel.mdb"), large);
        window.findChild<QLineEdit*>("Text2")->setText(QDir::toNativeSeparators(large));
        // An empty handler stands in for ending the program, so that the remaining pictures are
        // still taken after the restore. The queued true answers the question asked before it.
        shell::testing::setEndProgramHandler([] {});
        shell::testing::queueAnswer(true);
        bool shotTaken = false;
        QTimer watch;
        // Polls every 10 ms while the restore's click is still running, and waits for the step's
        // text to begin with the word for checking. The captured locals outlive it, as the timer
        // is stopped right after the click.
        QObject::connect(&watch, &QTimer::timeout, &window, [&] {
            auto* step = window.findChild<QLabel*>("restoreStep");
            if (shotTaken || !step->isVisible() || !step->text().startsWith(QStringLiteral("بررسی")))
                return;
            // Set before events are processed, because the loop below can fire this same timer
            // again and would otherwise start a second picture.
            shotTaken = true;
            // Used in place of shot, whose settling lasts at least 350 ms and could let the step
            // pass. Ten rounds of up to 20 ms are about 200 ms at the longest, enough to repaint
            // the bar.
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                g_out.filePath(QStringLiteral("23c-backup-restoring") + g_suffix + QStringLiteral(".png")));
        });
        watch.start(10);
        window.findChild<QPushButton*>("VisualButtonEx3")->click();
        watch.stop();
    }
    {
        updater::Progress progress;
        // The window lives on the stack, so closing it must not make Qt delete it.
        progress.setAttribute(Qt::WA_DeleteOnClose, false);
        progress.show();
        shot("24-updater");
    }
    {
        logotool::Frmpicture tool;
        tool.show();
        shot("25-logotool");
        shell::testing::setScripted(false);
        shootModal("25a-logotool-open-dialog");
        tool.findChild<QPushButton*>("cmdselectlogo")->click();
        shell::testing::setScripted(true);
    }
    if (theme == QLatin1String("1") || theme == QLatin1String("7")) {
        // Qt's own boxes, for real, in a light and a dark theme
        shell::testing::setScripted(false);
        auto* owner = mainwindow::showMainWindow();
        // Each box below is armed first and opened second; the call returns once the timer has
        // rejected the box, and its result is not needed.
        shootModal("26-message");
        shell::message(owner,
                       QStringLiteral("نسخه‌ی پشتیبان در «%1» ذخیره شد.")
                           .arg(dir.filePath("Back/x.mdbB")),
                       shell::programTitle(), shell::Icon::Information);
        shootModal("27-question");
        shell::askYesNo(owner, QStringLiteral("آيا براي حذف کردن مطمئن هستيد؟"), shell::programTitle());
        shootModal("28-input");
        shell::inputBox(owner, QStringLiteral(" Plese Insert Code "), QStringLiteral("Enter Code "));
        shootModal("29-filedialog");
        shell::saveFileName(owner, QStringLiteral("Back up ...  Reastor"), dir.filePath("Back/x.mdbB"),
                            QStringLiteral("Backup (*.mdbB)|*.mdbB"));
        delete owner;
    }
    {
        // the lock screen as it greets the clinician, after a wrong password, and while it makes them wait
        QString error;
        // Set before locking, so that there is a password for the wrong entries to be compared
        // with.
        password::setPassword(QStringLiteral("رمز"), &error);
        privacy::FrmLock::lockNow();
        if (auto* lock = privacy::FrmLock::instance()) {
            shot("30-lock");
            // The first wrong entry brings up the error, pictured at once. Two more follow without
            // pictures, and the state after the third is the waiting one, taken after the loop.
            for (int wrong = 1; wrong <= 3; ++wrong) {
                lock->panel()->box()->setText(QStringLiteral("نادرست"));
                lock->panel()->submit();
                if (wrong == 1)
                    shot("30a-lock-wrong");
            }
            shot("30b-lock-wait");
        }
    }
    return 0;
}
