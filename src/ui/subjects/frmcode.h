#pragma once

#include "tableview.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableView;

namespace darvel::subjects {

// The grid's rows: the rows of a view, read a page at a time by key as the grid scrolls
// down to them, so neither opening nor narrowing counts or reads the whole table.
class SubjectGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SubjectGridModel(store::TableView* view, QObject* parent = nullptr);
    void reload();
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    store::TableView* m_view;
    QVector<QStringList> m_rows;
    qint64 m_lastId = -1;
    bool m_atEnd = true;
};

// The subject list: narrowing by group, first or last name, and deletion by code.
class FrmCode final : public QDialog {
    Q_OBJECT
public:
    explicit FrmCode(QWidget* parent = nullptr);
    store::TableView& listView() { return *m_listView; }
    int gridRows() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void narrow(const QString& field, QComboBox* source);
    void fillNameLists();
    void rebind();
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
