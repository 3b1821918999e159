#include "rownumberheader.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QStyle>

#include <memory>

namespace darvel::subjects {

namespace {
// The sizes measured, by context and then by text. A run of the program sees a few
// contexts (one per theme) and a few hundred numbers in each.
using Sizes = QHash<QString, QSize>;
QHash<QString, std::shared_ptr<Sizes>>& measured()
{
    static QHash<QString, std::shared_ptr<Sizes>> sizes;
    return sizes;
}
constexpr int keptContexts = 16, keptTexts = 4096;
} // namespace

RowNumberHeader::RowNumberHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

QSize RowNumberHeader::sectionSizeFromContents(int logicalIndex) const
{
    QAbstractItemModel* m = model();
    // A section with a size, font or picture of its own is measured as it is.
    if (!m || isSortIndicatorShown() || !m->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isNull()
        || !m->headerData(logicalIndex, orientation(), Qt::FontRole).isNull()
        || !m->headerData(logicalIndex, orientation(), Qt::DecorationRole).isNull())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!m_sizes) {
        // The font and style it is drawn in, and every style sheet that reaches the header.
        QFont bold = font();
        bold.setBold(true);
        QString context = bold.key() + QChar(0) + QString::fromLatin1(style()->metaObject()->className()) + QChar(0)
                          + style()->name() + QChar(0) + qApp->styleSheet();
        for (const QWidget* w = this; w; w = w->parentWidget())
            context += QChar(0) + w->styleSheet();
        auto& all = measured();
        if (all.size() >= keptContexts && !all.contains(context))
            all.clear();
        std::shared_ptr<Sizes>& sizes = all[context];
        if (!sizes)
            sizes = std::make_shared<Sizes>();
        m_sizes = sizes;
    }
    Sizes& sizes = *m_sizes;
    const QString text = m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    auto known = sizes.constFind(text);
    if (known != sizes.constEnd())
        return *known;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (sizes.size() >= keptTexts)
        sizes.clear();
    sizes.insert(text, size);
    return size;
}

void RowNumberHeader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ParentChange)
        m_sizes.reset();
    QHeaderView::changeEvent(event);
}

} // namespace darvel::subjects
