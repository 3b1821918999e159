/*
 * Sets the title, right-to-left layout, fonts and conventions before the window is built, then
 * runs Qt's event loop until the program exits.
 */
#include "progress.h"
#include "persian.h"
#include "ui.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    darvel::shell::setProgramTitle(QStringLiteral("Darvelshupdate"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    darvel::shell::installFonts();
    darvel::shell::installConventions(&app);
    auto* window = new darvel::updater::Progress;
    window->show();
    return app.exec();
}
