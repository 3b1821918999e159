#include "fixture.h"

#include "ui.h"

#include <QTest>

using namespace darvel;

DataFolderFixture::DataFolderFixture(bool openDatabases)
{
    m_previous = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    shell::testing::setScripted(true);
    shell::testing::setRecording(true);
    shell::testing::setNoticeDelayFactor(0.02);
    shell::testing::clear();
    shell::testing::setEndProgramHandler([] {});
    shell::testing::setProgramStarter([](const QString&, const QString&) { return true; });
    shell::testing::setAddressOpener([](const QString&) { return true; });
    if (openDatabases) {
        QString error;
        if (!open(&error))
            qFatal("fixture: %s", qPrintable(error));
    }
}

DataFolderFixture::~DataFolderFixture()
{
    // Both steps precede the removal of the folder, which happens when m_dir is destroyed after
    // this body.
    store::closeAll();
    QDir::setCurrent(m_previous);
}

bool DataFolderFixture::open(QString* error)
{
    for (store::Db db : {store::Db::Main, store::Db::Flags, store::Db::Logo})
        if (!store::openDatabase(db, m_dir.path(), error))
            return false;
    return true;
}

#include <QApplication>
#include <QPointer>
#include <QWidget>

void closeAllWindows()
{
    // Deleting one window may delete another, whose QPointer then reads null.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
}
