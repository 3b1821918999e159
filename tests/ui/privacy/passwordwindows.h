#pragma once

#include "frmlock.h"
#include "frmpassword.h"

#include <QApplication>
#include <QTimer>

#include <memory>

// Runs the script once a modal window of that name is up (inside its own event loop); deleting
// the timer returned calls it off.
template <typename F> QTimer* onModal(const QString& name, F script)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, name, script]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != name || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        script(modal);
    });
    timer->start();
    return timer;
}

// One of the three windows that ask for the clinic password, shown: "start", "leave" (a locked
// test) or "lock" (the lock screen).
struct PasswordWindow {
    std::unique_ptr<darvel::privacy::FrmPassword> dialog;
    QWidget* window = nullptr;

    explicit PasswordWindow(const QString& kind)
    {
        if (kind == QLatin1String("lock")) {
            darvel::privacy::FrmLock::lockNow();
            window = darvel::privacy::FrmLock::instance();
            return;
        }
        dialog = std::make_unique<darvel::privacy::FrmPassword>(
            nullptr, QStringLiteral("t"), QStringLiteral("p"),
            kind == QLatin1String("start") ? QStringLiteral("خروج از برنامه") : QStringLiteral("بازگشت به آزمون"));
        window = dialog.get();
        window->show();
    }
};
