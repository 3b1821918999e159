#pragma once

#include "pagedrows.h"
#include "tableview.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableView;
class QTimer;

namespace darvel::subjects {

// The grid's rows: every row of the view from the start, so the scroll bar spans them all,
// each read with its page by key only when the grid shows it, and only a bounded number of
// pages held whatever is scrolled.
class SubjectGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SubjectGridModel(store::TableView* view, QObject* parent = nullptr);
    void reload();
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    int heldPages() const { return m_rows.heldPages(); }
    // Counts the rows here and now when their count is still on its way.
    void settleCount();

private:
    void counted(int rows);

    store::TableView* m_view;
    mutable store::PagedRows m_rows;
    store::RowCounter* m_counter = nullptr;
    QTimer* m_markers = nullptr;
    bool m_counting = false;
};

// The subject list: narrowing by group, first or last name, and deletion by code.
class FrmCode final : public QDialog {
    Q_OBJECT
public:
    explicit FrmCode(QWidget* parent = nullptr);
    ~FrmCode() override;
    store::TableView& listView() { return *m_listView; }
    int gridRows() const;
    SubjectGridModel* gridModel() const { return m_model; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void narrow(const QString& field, QComboBox* source);
    void fillNameLists();
    void rebind();
    void showFirstRow();
    void deleteSubject();
    void refreshAll();
    void narrowToFlagged(bool on);
    void exportList();

    std::unique_ptr<store::TableView> m_themeView;
    std::unique_ptr<store::TableView> m_listView;
    std::unique_ptr<store::TableView> m_lookupView;
    std::unique_ptr<store::TableView> m_answerView;
    SubjectGridModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QComboBox* m_first = nullptr;
    QComboBox* m_last = nullptr;
    QComboBox* m_group = nullptr;
    QLineEdit* m_code = nullptr;
    QCheckBox* m_flagged = nullptr;
    QCheckBox* m_history = nullptr;
    bool m_bookkeeping = false;
};

} // namespace darvel::subjects
