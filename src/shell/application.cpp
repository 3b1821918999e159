#include "application.h"

#include "persian.h"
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
    // Not Qt's application display name: the desktop would add it to every window's caption
    // (" — Darvel") and cut the input boxes' titles.
    setProgramTitle(displayName);
    QGuiApplication::setDesktopFileName(desktopId());
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/darvel.svg"));
    QApplication::setWindowIcon(icon);
    installFonts();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        installConventions(app);
}

} // namespace darvel::shell
