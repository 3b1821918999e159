#pragma once

#include "tableview.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVector>

class QThread;

namespace darvel::store {

// The rows of a view by their place, for a grid that shows every row at once: the count is
// known from the start, and any row, the last as soon as the first, is read with its page
// by key from the nearest place already known (the first row, the last, a page held, a
// marker). Only a bounded number of pages is held, the least recently used given up first,
// so memory stays the same however far the grid is scrolled.
class PagedRows final {
public:
    struct Sizes {
        int pageRows = 256;   // rows read at once
        int keptPages = 48;   // pages held at most
        int markerPages = 16; // pages between two markers
    };
    PagedRows(const TableView* view, const QStringList& fields, Sizes sizes);
    PagedRows(const TableView* view, const QStringList& fields) : PagedRows(view, fields, Sizes()) {}

    // Forgets every page and marker and reads the first page. A view no longer than a page
    // is then counted; a longer one is counted here and now when countNow is set, else its
    // count stays a page until setCount() gives the whole (see RowCounter). Returns whether
    // the count is whole.
    bool reset(bool countNow = true);
    void setCount(int rows);
    int count() const { return m_count; }
    // The row at the place, read with its page when it is not held; empty past the end, or
    // when the table lost the row since it was counted.
    QStringList row(int index);
    // Finds further markers, one at least and more for as long as the given milliseconds: with them a place deep in
    // the table is reached from a marker a few pages before it, not from either end. Returns
    // whether any remain to be found.
    bool findMarkers(int budgetMs);
    bool markersComplete() const { return m_markersDone; }
    int heldPages() const { return int(m_pages.size()); }

private:
    struct Held {
        TableView::Page page;
        quint64 used = 0;
    };
    const Held& load(int page);
    void keepWithinBound();

    const TableView* m_view;
    QStringList m_fields;
    Sizes m_sizes;
    int m_count = 0;
    QHash<int, Held> m_pages;
    quint64 m_clock = 0;
    // The id of the row at place k × markerPages × pageRows.
    QVector<qint64> m_markers;
    bool m_markersDone = false;
};

// Counts the rows of a view, as it is filtered when asked, on a thread and a read-only
// connection of its own, so that a window on a table of millions shows its first rows without
// waiting for the count. Only for a database file: on a server the count is its own
// statement there anyway.
class RowCounter final : public QObject {
    Q_OBJECT
public:
    explicit RowCounter(QObject* parent = nullptr);
    ~RowCounter() override; // waits for counts under way
    // Starts a count; a count started before it no longer reports.
    void start(const TableView& view);

signals:
    // The rows counted by the latest start(); -1 when the count failed.
    void counted(int rows);

private:
    QVector<QThread*> m_running;
    quint64 m_generation = 0;
};

} // namespace darvel::store
