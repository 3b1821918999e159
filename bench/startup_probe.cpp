// The two programs startup_bench starts: Darvel itself (STARTUP_PROBE_DARVEL) and a bare Qt
// Widgets window, a QApplication with one QLabel, built with the same compiler and Qt. Each
// prints the monotonic clock once its first window has been painted, and ends there.
// The time taken to end is not counted.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <ctime>

#ifdef STARTUP_PROBE_DARVEL
#include "darvelapp.h"
#endif

namespace {

class FirstPaint final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !m_seen) {
            auto* w = static_cast<QWidget*>(watched);
#ifdef STARTUP_PROBE_DARVEL
            if (w->window()->objectName() != QLatin1String("Frm1"))
                return false;
#endif
            Q_UNUSED(w);
            m_seen = true;
            // The time is taken once the whole window has been painted and handed over.
            QTimer::singleShot(0, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("painted %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                // An ordinary end, so the data folder's lock is given back as after any run.
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

void watchFirstPaint()
{
    qApp->installEventFilter(new FirstPaint);
}
Q_COREAPP_STARTUP_FUNCTION(watchFirstPaint)

} // namespace

int main(int argc, char* argv[])
{
#ifdef STARTUP_PROBE_DARVEL
    return darvel::app::runDarvel(argc, argv);
#else
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Darvel"));
    label.show();
    return app.exec();
#endif
}
