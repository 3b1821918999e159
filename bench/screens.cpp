// Writes pictures of the windows as a user sees them: screens FOLDER
#include "darvelapp.h"
#include "database.h"
#include "frm1.h"
#include "frmcode.h"
#include "frmklid.h"
#include "frmtest.h"
#include "seed.h"
#include "ui.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

using namespace darvel;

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
    for (int theme = 1; theme <= 11; ++theme) {
        QSqlQuery(store::database(store::Db::Main)).exec(QStringLiteral("UPDATE Theme SET TH = '%1', Name = 'کلینیک روان‌شناسی مهر'").arg(theme));
        auto* w = shell::showMainWindow();
        if (theme == 1)
            w->command("Command1")->click();
        w->grab().save(out.filePath(QStringLiteral("main-theme%1.png").arg(theme)));
        delete w;
    }
    auto* main = shell::showMainWindow();
    shell::testing::queueAnswer("2");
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
    scoring::FrmkLID k;
    shell::testing::queueAnswer("2");
    k.selectSubject();
    k.show();
    k.grab().save(out.filePath("scoring.png"));
    return 0;
}
