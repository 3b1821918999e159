#include "darvelapp.h"

#include "application.h"
#include "database.h"
#include "datafolder.h"
#include "exitpro.h"
#include "exportcommand.h"
#include "fontstart.h"
#include "frm1.h"
#include "frmcode.h"
#include "frmlock.h"
#include "frmpassword.h"
#include "frmtest.h"
#include "inifile.h"
#include "itembank.h"
#include "itemeditor.h"
#include "logging.h"
#include "persian.h"
#include "recovery.h"
#include "registration.h"
#include "reportsmodule.h"
#include "restore.h"
#include "serverconnection.h"
#include "servercopy.h"
#include "settingspanels.h"
#include "singleinstance.h"
#include "ui.h"
#include "workfolder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

namespace darvel::app {

void installHooks()
{
    // A server that went away is told once per failed reconnect, over whichever window is in front.
    store::setServerTroubleHandler([](const QString& text) {
        shell::message(QApplication::activeWindow(), text, QStringLiteral("خطا"), shell::Icon::Warning);
    });
    mainwindow::MainWindowHooks hooks;
    hooks.build = subjects::buildRegistration;
    hooks.settings = [](mainwindow::Frm1* w) { settings::buildSettings(w, questionnaire::openItemEditor); };
    hooks.runTest = questionnaire::FrmTest::runTest;
    hooks.scoring = [](mainwindow::Frm1* w) { return reports::openScoringWindow(w); };
    hooks.subjectList = [](mainwindow::Frm1* w) {
        subjects::FrmCode list(w);
        list.exec();
    };
    hooks.update = [](mainwindow::Frm1* w) { reports::showUpdateWindow(w); };
    hooks.exitWindow = []() -> QWidget* { return backup::exitpro::instance(); };
    mainwindow::Frm1::setHooks(hooks);
}

bool startDarvel(QString* error)
{
    const QString dir = store::dataFolder();
    if (!store::dataFolderWritable(dir, error))
        return false;
    // A restore that was cut off is never taken for a first start.
    QString notice;
    QString why;
    if (!store::putBackKeptCopy(dir, &notice, &why) && !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    // Copies of the records that a crash left in the middle of a restore or a backup go
    // before anything else reads the folder.
    datacopy::removeLeftovers(dir);
    for (store::Db db : {store::Db::Main, store::Db::Flags, store::Db::Logo}) {
        if (!store::openDatabase(db, dir, error, itembank::qusRows())) {
            store::closeAll();
            return false;
        }
    }
    // Whenever it is missing, not only at a first start: one cut off once the database had
    // its name never made it.
    store::makePrivateFolder(QDir(dir).filePath(QStringLiteral("Back")));
    base::setLatinDigits(store::IniSettings::load(dir).latinDigits);
    // With a clinic password set, no window that shows a record opens before it is given.
    if (!privacy::askAtStart()) {
        store::closeAll();
        if (error)
            error->clear();
        return false;
    }
    installHooks();
    mainwindow::showMainWindow();
    privacy::IdleLock::install();
    // What a killed export or report left in the system's temporary folder, once the window is up.
    QTimer::singleShot(2000, qApp, [] { base::removeLeftoverWorkFolders(); });
    if (!notice.isEmpty())
        shell::message(nullptr, notice, shell::programTitle(), shell::Icon::Warning);
    return true;
}

cli::Program darvelProgram()
{
    cli::Program program;
    program.name = QStringLiteral("Darvel");
    program.summary =
        QStringLiteral("Administers and scores the 13-item depression questionnaire; keeps subjects and answers.");
    program.options = cli::commonOptions() + exportOptions();
    program.options << cli::Option{QStringLiteral("copy-to-server"), QString(),
                                   QStringLiteral("Copy the data folder's records and logo into the empty server "
                                                  "database darvel.ini names, then end.")}
                    << cli::Option{QStringLiteral("copy-from-server"), QString(),
                                   QStringLiteral("Copy the records and logo of the server darvel.ini names into "
                                                  "the data folder, which must hold no databases yet, then end.")};
    return program;
}

namespace {

// Moving a clinic between its own files and a server: no window, the outcome on the terminal.
int copyClinic(const cli::Parsed& parsed, int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const store::DataFolderChoice choice = store::resolveDataFolder(parsed.value(QStringLiteral("data")));
    QString summary, error;
    const bool toServer = parsed.isSet(QStringLiteral("copy-to-server"));
    const bool ok = toServer ? store::copyToServer(choice.path, &summary, &error)
                             : store::copyFromServer(choice.path, &summary, &error);
    QTextStream out(ok ? stdout : stderr);
    if (ok)
        out << (toServer ? QStringLiteral("رونوشت به سرور انجام شد: ") : QStringLiteral("رونوشت از سرور انجام شد: "))
            << summary << '\n';
    else
        out << QStringLiteral("رونوشت انجام نشد: ") << error << '\n';
    return ok ? 0 : 1;
}

// A box shown before the main window reads in the program's font, like every other.
void startFailed(const QString& error)
{
    shell::finishInstallingFonts();
    shell::message(nullptr, error, QStringLiteral("Darvel"), shell::Icon::Error);
}

} // namespace

int runDarvel(int argc, char* argv[])
{
    const cli::Program program = darvelProgram();
    const cli::Parsed parsed = cli::parse(cli::arguments(argc, argv), program.options);
    if (const auto code = cli::answerWithoutStarting(parsed, program))
        return *code;
    if (parsed.isSet(QStringLiteral("copy-to-server")) && parsed.isSet(QStringLiteral("copy-from-server"))) {
        QTextStream(stderr) << "Darvel: --copy-to-server and --copy-from-server cannot be given together\n";
        return 2;
    }
    if (parsed.isSet(QStringLiteral("copy-to-server")) || parsed.isSet(QStringLiteral("copy-from-server")))
        return copyClinic(parsed, argc, argv);
    if (const auto code = runExportCommand(argc, argv, parsed))
        return *code;

    shell::beginReadingFontConfiguration();
    QApplication application(argc, argv);
    shell::setUpApplication(QStringLiteral("Darvel"), shell::FontSetUp::Background);
    const mainwindow::MainWindowPreparation preparation;
    QApplication::setQuitOnLastWindowClosed(false);

    const store::DataFolderChoice choice = store::resolveDataFolder(parsed.value(QStringLiteral("data")));
    static const char* const sources[] = {"--data", "DARVEL_DATA", "the working folder", "the per-user location"};
    qCInfo(base::log::app) << "data folder chosen:" << choice.path << "from" << sources[int(choice.source)];
    QString error;
    // A folder that has to be created cannot be held by another Darvel; one that exists
    // is left exactly as it is until its lock is held.
    if (!store::prepareDataFolder(choice.path, &error)) {
        startFailed(error);
        return 1;
    }
    SingleInstance instance;
    switch (instance.acquire(choice.path, &error)) {
    case SingleInstance::Outcome::First:
        break;
    case SingleInstance::Outcome::AlreadyRunning:
        shell::finishInstallingFonts();
        shell::showNotice(
            nullptr,
            QStringLiteral(
                "دارول با همین پوشه‌ی داده‌ها هم‌اکنون باز است؛ پنجره‌ی آن جلو آورده شد."),
            2000);
        return 0;
    case SingleInstance::Outcome::Failed:
        startFailed(error);
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &application, &bringWindowToFront);
    if (!store::enterDataFolder(choice.path, &error) || !startDarvel(&error)) {
        if (error.isEmpty())
            return 0; // the user left at the password question
        startFailed(error);
        return 1;
    }
    qCInfo(base::log::app) << "main window shown; companion programs in" << QCoreApplication::applicationDirPath();
    return application.exec();
}

} // namespace darvel::app
