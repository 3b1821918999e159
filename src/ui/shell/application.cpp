#include "application.h"

#include "fontstart.h"
#include "persian.h"
#include "ui.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

namespace darvel::shell {

namespace {
class IconAfterFirstPaint final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Not before the event loop is about to wait: by then the painted window has been
            // handed to the display.
            connect(
                QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] {
                    QTimer::singleShot(0, this, [this] {
                        QIcon icon;
                        icon.addFile(QStringLiteral(":/icons/darvel.svg"));
                        QApplication::setWindowIcon(icon);
                        deleteLater();
                    });
                },
                Qt::SingleShotConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};
} // namespace

QString desktopId()
{
    return QStringLiteral("ir.darvelsoft.Darvel");
}

void setUpApplication(const QString& displayName, FontSetUp fonts)
{
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Darvel"));
    // Not Qt's application display name: the desktop would add it to every window's caption
    // (" — Darvel") and cut the input boxes' titles.
    setProgramTitle(displayName);
    QGuiApplication::setDesktopFileName(desktopId());
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The icon is read by the SVG icon engine, a plugin with a library of its own: it is set
    // once the first window has been painted, so loading it never holds up that window, which
    // then takes it like every window after it.
    qApp->installEventFilter(new IconAfterFirstPaint(qApp));
    if (fonts == FontSetUp::Background)
        beginInstallingFonts();
    else
        installFonts();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        installConventions(app);
}

} // namespace darvel::shell
