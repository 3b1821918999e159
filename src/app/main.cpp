/*
 * Sets title, direction, fonts and conventions before startDarvel shows the first window, then
 * runs the event loop; a failed start shows its error and ends with 1.
 */
#include "darvelapp.h"
#include "persian.h"
#include "ui.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    darvel::shell::setProgramTitle(QStringLiteral("Darvel"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setQuitOnLastWindowClosed(false);
    darvel::shell::installFonts();
    darvel::shell::installConventions(&app);
    QString error;
    if (!darvel::app::startDarvel(&error)) {
        darvel::shell::message(nullptr, error, QStringLiteral("Darvel"), darvel::shell::Icon::Error);
        return 1;
    }
    return app.exec();
}
