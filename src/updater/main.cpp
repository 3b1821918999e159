#include "progress.h"
#include "ui.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Darvelshupdate"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    darvel::shell::installFonts();
    auto* window = new darvel::updater::Progress;
    window->show();
    return app.exec();
}
