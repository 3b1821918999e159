/*
 * Starts the updater: command-line answers come first, then the data folder, the settings read
 * from it, and finally the event loop.
 */
#include "application.h"
#include "commandline.h"
#include "datafolder.h"
#include "inifile.h"
#include "persiantext.h"
#include "progress.h"
#include "singleupdater.h"
#include "ui.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    using namespace darvel;
    cli::Program program{QStringLiteral("Darvelshupdate"),
                         QStringLiteral("Downloads Darvel's signed setup program and starts it."),
                         cli::commonOptions()};
    const cli::Parsed parsed = cli::parse(cli::arguments(argc, argv), program.options);
    // Ends here, before QApplication needs a display, when the options already give an exit code.
    if (const auto code = cli::answerWithoutStarting(parsed, program))
        return *code;

    QApplication app(argc, argv);
    shell::setUpApplication(QStringLiteral("Darvelshupdate"));
    QString error;
    // This must come before the settings are loaded, since they are read from the current
    // directory.
    if (!store::chooseAndEnterDataFolder(parsed.value(QStringLiteral("data")), &error)) {
        shell::message(nullptr, error, shell::programTitle(), shell::Icon::Error);
        return 1;
    }
    base::setLatinDigits(store::IniSettings::load(QDir::currentPath()).latinDigits);
    // Lives on main's stack, so it outlasts the event loop.
    download::SingleUpdater single;
    int code = 0;
    if (!updater::startUpdater(&single, &code))
        return code;
    return app.exec();
}
