#pragma once

// Times what the user feels: from an input event until the window it changes has painted.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

// Watches every paint of the application. Once armed, the first paint of a widget that the
// predicate accepts ends the measurement: the time is taken when control comes back to the
// event loop after that paint, so the whole repaint of the window is inside it.
class PaintWatch final : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }

    // Sends the input, then runs the event loop until the window has painted. When the
    // input opens a modal window, `inside` runs within that window's own loop once it has
    // painted, and must close it.
    double measure(const std::function<bool(QWidget*)>& match, const std::function<void()>& input,
                   std::function<void()> inside = {})
    {
        // Measurements nest (one inside a modal window's loop): each keeps its own result.
        double result = -1;
        m_match = match;
        m_result = &result;
        m_inside = std::move(inside);
        m_armed = true;
        m_timer.start();
        input();
        QElapsedTimer deadline;
        deadline.start();
        while (result < 0 && deadline.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (result < 0)
            std::fprintf(stderr, "no paint seen within two minutes\n");
        return result;
    }

    static std::function<bool(QWidget*)> inWindow(const QString& objectName)
    {
        return [objectName](QWidget* w) { return w->window()->objectName() == objectName; };
    }
    static std::function<bool(QWidget*)> inWindowOf(QWidget* widget)
    {
        return [widget](QWidget* w) { return w->window() == widget->window(); };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_armed && event->type() == QEvent::Paint && watched->isWidgetType()
            && m_match(static_cast<QWidget*>(watched))) {
            m_armed = false;
            QTimer::singleShot(0, this, [this, target = m_result] {
                *target = m_timer.nsecsElapsed() / 1e6;
                if (m_inside) {
                    auto inside = std::move(m_inside);
                    m_inside = nullptr;
                    inside();
                }
            });
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> m_match;
    std::function<void()> m_inside;
    QElapsedTimer m_timer;
    double* m_result = nullptr;
    bool m_armed = false;
};

// The time of a piece of work, in milliseconds.
inline double timed(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// Runs a query to its last row and returns the milliseconds it took.
inline double floorQuery(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    return timed([&] {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            std::fprintf(stderr, "floor query failed: %s\n", qPrintable(sql));
        while (q.next())
            q.value(0);
    });
}

// The memory the process holds now, in kilobytes.
inline long residentKilobytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

inline double median(QVector<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

// One figure and its anchor, measured alternately round after round.
struct Pair {
    const char* what;
    const char* anchor;
    QVector<double> ours, floor;
};

inline void printPairs(const QVector<Pair>& pairs, int subjects)
{
    std::printf("%-44s %10s %9s   %-44s %10s %7s\n", "interaction (window shown, input to paint)", "median ms",
                "worst ms", "anchor (same run)", "median ms", "ratio");
    for (const Pair& p : pairs) {
        const double o = median(p.ours), f = median(p.floor);
        const double worst = p.ours.isEmpty() ? 0 : *std::max_element(p.ours.begin(), p.ours.end());
        std::printf("%-44s %10.2f %9.2f   %-44s %10.2f %7.1f\n", p.what, o, worst, p.anchor, f, f > 0 ? o / f : 0.0);
    }
    std::printf("subjects: %d, rounds: %d\n", subjects, pairs.isEmpty() ? 0 : int(pairs.first().ours.size()));
}

} // namespace bench
