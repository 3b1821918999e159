#include "application.h"

#include "ui.h"

#include <QApplication>
#include <QIcon>

namespace darvel::shell {

QString desktopId()
{
    return QStringLiteral("ir.darvelsoft.Darvel");
}

void setUpApplication(const QString& displayName)
{
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Darvel"));
    QApplication::setApplicationDisplayName(displayName);
    QGuiApplication::setDesktopFileName(desktopId());
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/darvel.svg"));
    QApplication::setWindowIcon(icon);
    installFonts();
}

} // namespace darvel::shell
