#include "darvelapp.h"

#include "database.h"
#include "datafolder.h"
#include "frm1.h"

#include <QDir>

namespace darvel::app {

void installHooks()
{
    shell::MainWindowHooks hooks;
    shell::Frm1::setHooks(hooks);
}

bool startDarvel(QString* error)
{
    const QString dir = store::dataFolder();
    if (!store::dataFolderWritable(dir, error))
        return false;
    const bool firstStart = !QFileInfo::exists(store::filePath(store::Db::Main, dir));
    for (store::Db db : {store::Db::Main, store::Db::Flags, store::Db::Logo}) {
        if (!store::openDatabase(db, dir, error)) {
            store::closeAll();
            return false;
        }
    }
    if (firstStart)
        QDir(dir).mkpath(QStringLiteral("Back"));
    installHooks();
    shell::showMainWindow();
    return true;
}

} // namespace darvel::app
