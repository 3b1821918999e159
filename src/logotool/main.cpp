/*
 * Runs the logo tool as its own program: title, direction, fonts and conventions are set before
 * the tool starts, and a failed start shows its error and exits with 1.
 */
#include "frmpicture.h"
#include "persian.h"
#include "ui.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    darvel::shell::setProgramTitle(QStringLiteral("logostore"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    darvel::shell::installFonts();
    darvel::shell::installConventions(&app);
    QString error;
    if (!darvel::logotool::startLogoTool(&error)) {
        darvel::shell::message(nullptr, error, darvel::shell::programTitle(), darvel::shell::Icon::Error);
        return 1;
    }
    return app.exec();
}
