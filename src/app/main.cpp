#include "darvelapp.h"
#include "ui.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Darvel"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setQuitOnLastWindowClosed(false);
    darvel::shell::installFonts();
    QString error;
    if (!darvel::app::startDarvel(&error)) {
        if (error.isEmpty())
            return 0;
        darvel::shell::message(nullptr, error, QStringLiteral("Darvel"), darvel::shell::Icon::Error);
        return 1;
    }
    return app.exec();
}
