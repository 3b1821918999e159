// The progress window's chart without Qt Charts (the Windows build): the printed sheet's own
// drawing of it, painted at the widget's size on a white card, so that it reads the same on
// screen as on paper in every theme.
#include "progresschart.h"

#include "progressplot.h"
#include "report.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace darvel::scoring {

namespace {

class ProgressPicture final : public QWidget {
public:
    explicit ProgressPicture(QWidget* parent) : QWidget(parent) {}

    void setEntries(const QVector<record::HistoryEntry>& entries)
    {
        m_entries = entries;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        {
            QPainter card(this);
            card.setRenderHint(QPainter::Antialiasing);
            QPainterPath ground;
            ground.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            card.fillPath(ground, Qt::white);
        }
        if (m_entries.isEmpty() || width() < 10 || height() < 10)
            return;
        // The sheet lays the chart out in its own units; the widget shows that layout whole.
        const int layoutWidth = 10000;
        const int layoutHeight = layoutWidth * height() / width();
        score::ReportPainter painter(this, layoutWidth, layoutHeight);
        painter.paintPage(score::progressItems(m_entries, QRect(0, 150, layoutWidth, layoutHeight - 300)));
        painter.end();
    }

private:
    QVector<record::HistoryEntry> m_entries;
};

} // namespace

QWidget* newProgressView(QWidget* parent)
{
    auto* view = new ProgressPicture(parent);
    view->setObjectName(QStringLiteral("ChartRavand"));
    // The chart reads right to left by itself; mirrored by the window it would run backwards.
    view->setLayoutDirection(Qt::LeftToRight);
    return view;
}

void showProgress(QWidget* view, const QVector<record::HistoryEntry>& entries, bool)
{
    static_cast<ProgressPicture*>(view)->setEntries(entries);
}

} // namespace darvel::scoring
