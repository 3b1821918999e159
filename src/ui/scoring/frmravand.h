#pragma once

#include "history.h"

#include <QColor>
#include <QDialog>

class QLabel;
class QTableWidget;

namespace darvel::scoring {

// The progress window: a subject's totals over time as a chart over the bands, and below it
// a table of the entries with the change from the previous and from the first entry.
class FrmRavand final : public QDialog {
    Q_OBJECT
public:
    explicit FrmRavand(const QString& code, QWidget* parent = nullptr);

    const QVector<record::HistoryEntry>& entries() const { return m_entries; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillTable(const QColor& ground);
    void fitRows();

    QVector<record::HistoryEntry> m_entries;
    QWidget* m_chart = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_notice = nullptr;
};

} // namespace darvel::scoring
