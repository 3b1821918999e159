// Writes pictures of the windows as a user sees them: screens FOLDER
#include "darvelapp.h"
#include "database.h"
#include "exitpro.h"
#include "frm1.h"
#include "frmbackup.h"
#include "frmcode.h"
#include "frmklid.h"
#include "frmpicture.h"
#include "frmskin.h"
#include "frmtest.h"
#include "frmupdate.h"
#include "logostorage.h"
#include "progress.h"
#include "reportpreview.h"
#include "seed.h"
#include "ui.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

using namespace darvel;

// Windows are brought into the wanted state by clicking their own buttons, then grabbed. grab()
// renders a widget on demand, so main never starts the application's event loop.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    shell::installFonts();
    const QDir out(argc > 1 ? argv[1] : ".");
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    for (store::Db db : {store::Db::Main, store::Db::Flags, store::Db::Logo})
        store::openDatabase(db, dir.path(), nullptr);
    seedSubjects(3, nullptr);
    shell::testing::setScripted(true);
    shell::testing::setNoticeDelayFactor(0);
    app::installHooks();
    // TH is written before the window is created, so that each pass opens it on the new number.
    // The UPDATE has no WHERE and changes every row of Theme.
    for (int theme = 1; theme <= 11; ++theme) {
        QSqlQuery q(store::database(store::Db::Main));
        q.prepare(QStringLiteral("UPDATE Theme SET TH = ?, Name = ?"));
        q.addBindValue(QString::number(theme));
        q.addBindValue(QStringLiteral("کلینیک روان‌شناسی مهر"));
        q.exec();
        auto* w = mainwindow::showMainWindow();
        // Clicked before the picture is taken, so main-theme1.png shows the window after Command1,
        // unlike the other themes.
        if (theme == 1)
            w->command("Command1")->click();
        // These clicks follow one another in the same window, each picture showing the state left
        // by the clicks so far. The main picture of themes 4 and 9 is taken after all three.
        if (theme == 4 || theme == 9) {
            w->command("Command9")->click();
            w->grab().save(out.filePath(QStringLiteral("settings-theme%1.png").arg(theme)));
            w->findChild<QPushButton*>("Command67")->click();
            w->grab().save(out.filePath(QStringLiteral("clinic-theme%1.png").arg(theme)));
            w->findChild<QPushButton*>("Command68")->click();
            w->grab().save(out.filePath(QStringLiteral("themelist-theme%1.png").arg(theme)));
            settings::Frmskin skin;
            skin.show();
            skin.grab().save(out.filePath(QStringLiteral("frmskin-theme%1.png").arg(theme)));
        }
        w->grab().save(out.filePath(QStringLiteral("main-theme%1.png").arg(theme)));
        // Deleted in each pass, so no window of one theme is left when the next is set.
        delete w;
    }
    // The last pass left TH at 11, and it stays so until the update window's pictures below. This
    // window lives on as the parent handed to the subject list.
    auto* main = mainwindow::showMainWindow();
    // Code 2 exists because three subjects were seeded. The answer has to be queued before the
    // click that asks for it.
    shell::testing::queueAnswer("2");
    // Set before the click on Command2, because the timer can fire only in an event loop that the
    // click itself runs. The final reject() closes the questionnaire, which lets the click return.
    QTimer::singleShot(0, [&] {
        auto* t = questionnaire::FrmTest::instance();
        t->grab().save(out.filePath("test-instructions.png"));
        t->findChild<QPushButton*>("Command1")->click();
        t->findChild<QRadioButton*>("Option2")->click();
        t->grab().save(out.filePath("test-item.png"));
        t->reject();
    });
    main->command("Command2")->click();
    subjects::FrmCode list(main);
    list.show();
    list.grab().save(out.filePath("subject-list.png"));
    {
        // Both reports with the clinic's logo, as printed once the logo tool stored one.
        QImage logo(240, 120, QImage::Format_RGB32);
        logo.fill(QColor(30, 90, 160));
        QPainter paint(&logo);
        paint.setPen(Qt::white);
        paint.setFont(QFont(QStringLiteral("Sans"), 28, QFont::Bold));
        paint.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("LOGO"));
        // Ended by hand because the painter would otherwise still be active on the image when it
        // is saved below.
        paint.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "BMP");
        logo::saveLogo(bytes, nullptr);
        // This Theme table is in the Flags database, apart from the one in Main that holds TH. It
        // is set before the reports are made.
        QSqlQuery(store::database(store::Db::Flags)).exec(QStringLiteral("UPDATE Theme SET check1 = 1"));
    }
    scoring::FrmkLID k;
    shell::testing::queueAnswer("2");
    k.selectSubject();
    k.show();
    k.grab().save(out.filePath("scoring.png"));
    int printed = 0;
    // Takes the place of the preview and must be installed before the clicks. The counter rises
    // before the name is built, so the first report becomes report1.pdf and the next report2.pdf.
    scoring::testing::setPreviewHandler([&](const score::Report& report) {
        scoring::savePdf(report, out.filePath(QStringLiteral("report%1.pdf").arg(++printed)));
    });
    k.findChild<QPushButton*>("Command6")->click();
    k.findChild<QPushButton*>("Command3")->click();
    {
        // 0 lies outside the 1 to 11 used for the main window, so this also shows the update
        // window with a number that loop never sets.
        for (const char* theme : {"7", "2", "0"}) {
            QSqlQuery q(store::database(store::Db::Main));
            q.prepare(QStringLiteral("UPDATE Theme SET TH = ?"));
            q.addBindValue(QString::fromLatin1(theme));
            q.exec();
            update::FrmUpdate check;
            check.show();
            check.grab().save(out.filePath(QStringLiteral("update-theme%1.png").arg(QString::fromLatin1(theme))));
        }
        updater::Progress progress;
        // The window is a local variable, so closing it must not delete it; it is destroyed at the
        // end of this block.
        progress.setAttribute(Qt::WA_DeleteOnClose, false);
        progress.show();
        // A value part of the way along, so that the picture shows a partly filled bar.
        progress.findChild<QProgressBar*>("ProgressBar")->setValue(42);
        progress.grab().save(out.filePath("updater.png"));
    }
    {
        backup::exitpro exit;
        exit.show();
        exit.grab().save(out.filePath("exitpro.png"));
        backup::Frmbackup window;
        window.show();
        window.grab().save(out.filePath("backup.png"));
        window.findChild<QPushButton*>("Command3")->click();
        window.grab().save(out.filePath("backup-help.png"));
        window.findChild<QPushButton*>("Command2")->click();
    }
    {
        QImage picture(300, 120, QImage::Format_RGB32);
        picture.fill(QColor(30, 90, 160));
        // The file must exist before choose() is called, since its path is the queued answer.
        picture.save(dir.filePath("logo.bmp"));
        logotool::Frmpicture tool;
        tool.show();
        shell::testing::queueAnswer(dir.filePath("logo.bmp"));
        tool.choose();
        tool.grab().save(out.filePath("logostore.png"));
    }
    return 0;
}
