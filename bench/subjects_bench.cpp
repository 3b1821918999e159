// Times the subject windows on a database of 100 000 subjects (or the count given).
#include "darvelapp.h"
#include "database.h"
#include "frm1.h"
#include "frmcode.h"
#include "seed.h"
#include "ui.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace darvel;

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    shell::testing::setScripted(true);
    shell::testing::setNoticeDelayFactor(0);
    QString error;
    for (store::Db db : {store::Db::Main, store::Db::Flags, store::Db::Logo})
        store::openDatabase(db, dir.path(), &error);
    if (!seedSubjects(n, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    app::installHooks();
    auto* main = shell::showMainWindow();
    QElapsedTimer t;
    auto report = [&](const char* what) { printf("%-40s %6.1f ms\n", what, t.nsecsElapsed() / 1e6); };

    t.start();
    main->command("Command1")->click();
    report("open registration (code proposal)");
    const QString proposed = main->findChild<QLineEdit*>("Text11")->text();
    main->findChild<QLineEdit*>("Text6")->setText("نام");
    main->findChild<QLineEdit*>("Text4")->setText("خانواده");
    main->findChild<QComboBox*>("Combo2")->setCurrentIndex(0);
    main->findChild<QLineEdit*>("Text5")->setText("30");
    main->findChild<QComboBox*>("Combo1")->setCurrentIndex(0);
    main->findChild<QComboBox*>("Combo3")->setCurrentIndex(0);
    main->findChild<QLineEdit*>("Text7")->setText("دیپلم");
    t.start();
    main->findChild<QPushButton*>("Command8")->click();
    report("save a registration");

    t.start();
    auto* list = new subjects::FrmCode(main);
    report("open the subject list");
    t.start();
    list->findChild<QComboBox*>("Combo3")->setCurrentIndex(2);
    report("narrow by group");
    shell::testing::queueAnswer(true);
    list->findChild<QLineEdit*>("Text5")->setText(proposed);
    t.start();
    list->findChild<QPushButton*>("Command2")->click();
    report("delete one subject");
    printf("subjects: %d, proposed code %s\n", n, qPrintable(proposed));
    delete list;
    delete main;
    store::closeAll();
    return 0;
}
