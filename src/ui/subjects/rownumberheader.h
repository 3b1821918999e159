#pragma once

#include <QHash>
#include <QHeaderView>

#include <memory>

namespace darvel::subjects {

// The grid's row numbers. To find its width, a header shapes and measures the text of its
// first and last hundred sections every time it is built: a fifth of the time the subject
// list takes to open. The numbers are the same each time the list opens, so their sizes are
// kept for the program's run, for the font and style sheets they were measured with.
class RowNumberHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit RowNumberHeader(QWidget* parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void changeEvent(QEvent* event) override;

private:
    // The sizes measured in this header's font and style sheets, found when first needed.
    mutable std::shared_ptr<QHash<QString, QSize>> m_sizes;
};

} // namespace darvel::subjects
