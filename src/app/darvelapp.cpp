/*
 * Brings the program up on its data folder and joins the subsystems to the main window.
 * startDarvel checks the folder, opens the databases, applies the digit setting, installs the
 * hooks and only then shows the window. installHooks hands the shell functions to call, and must
 * run before a main window is created that is to use them.
 */
#include "darvelapp.h"

#include "database.h"
#include "exitpro.h"
#include "datafolder.h"
#include "frm1.h"
#include "frmcode.h"
#include "frmklid.h"
#include "frmtest.h"
#include "frmupdate.h"
#include "inifile.h"
#include "persian.h"
#include "itembank.h"
#include "itemeditor.h"
#include "registration.h"
#include "settingspanels.h"

#include <QDir>
#include <QFileInfo>

namespace darvel::app {

void installHooks()
{
    shell::MainWindowHooks hooks;
    hooks.build = [](shell::Frm1* w) {
        subjects::buildRegistration(w);
        questionnaire::buildItemEditor(w);
        settings::buildSettings(w, questionnaire::openItemEditor);
    };
    hooks.runTest = questionnaire::FrmTest::runTest;
    hooks.scoring = [](shell::Frm1*) -> QWidget* {
        auto* w = new scoring::FrmkLID;
        w->show();
        return w;
    };
    // The list lives on the stack and exec() blocks until it closes, unlike the scoring hook,
    // which returns its window at once.
    hooks.subjectList = [](shell::Frm1* w) {
        subjects::FrmCode list(w);
        list.exec();
    };
    hooks.update = [](shell::Frm1* w) {
        update::FrmUpdate window(w);
        window.exec();
    };
    hooks.exitWindow = []() -> QWidget* { return backup::exitpro::instance(); };
    shell::Frm1::setHooks(hooks);
}

bool startDarvel(QString* error)
{
    const QString dir = store::dataFolder();
    if (!store::dataFolderWritable(dir, error))
        return false;
    // Asked before the loop below, which creates the missing database; afterwards each start would
    // look like a later one.
    const bool firstStart = !QFileInfo::exists(store::filePath(store::Db::Main, dir));
    for (store::Db db : {store::Db::Main, store::Db::Flags, store::Db::Logo}) {
        if (!store::openDatabase(db, dir, error, questionnaire::qusRows())) {
            store::closeAll();
            return false;
        }
    }
    if (firstStart)
        QDir(dir).mkpath(QStringLiteral("Back"));
    shell::setLatinDigits(store::IniSettings::load(dir).latinDigits);
    installHooks();
    shell::showMainWindow();
    return true;
}

} // namespace darvel::app
