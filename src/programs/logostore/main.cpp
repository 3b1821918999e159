/*
 * Starts the logo tool on a chosen data folder, after the command-line options have had their
 * chance to end the program without a window.
 */
#include "application.h"
#include "commandline.h"
#include "datafolder.h"
#include "frmpicture.h"
#include "ui.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    using namespace darvel;
    cli::Program program{QStringLiteral("logostore"), QStringLiteral("Stores the clinic's logo for Darvel's reports."),
                         cli::commonOptions()};
    const cli::Parsed parsed = cli::parse(cli::arguments(argc, argv), program.options);
    if (const auto code = cli::answerWithoutStarting(parsed, program))
        return *code;

    QApplication app(argc, argv);
    shell::setUpApplication(QStringLiteral("logostore"));
    QString error;
    // The order matters: the tool starts only once the data folder has been entered. Either
    // failure fills the same error text and exits with 1.
    if (!store::chooseAndEnterDataFolder(parsed.value(QStringLiteral("data")), &error)
        || !logotool::startLogoTool(&error)) {
        shell::message(nullptr, error, shell::programTitle(), shell::Icon::Error);
        return 1;
    }
    return app.exec();
}
