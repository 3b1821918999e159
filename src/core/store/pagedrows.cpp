/*
 * Serves rows of a table view by index while holding only a few pages, and counts rows in the
 * background. reset() must come first: it reads page one and may leave a provisional count, which
 * setCount() replaces. row() goes through load(), which reads a page not held by the shortest way
 * and drops the page longest unused. findMarkers() notes row ids at even distances, in slices of
 * time, so that distant pages need little skipping. RowCounter works in a thread of its own and
 * emits only the result of its latest start().
 */
#include "pagedrows.h"

#include "database.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <limits>

namespace darvel::store {

namespace {
// Anchors are exclusive: reading starts next to the anchor, so these two stand outside the rows at
// either end.
constexpr qint64 BeforeFirst = std::numeric_limits<qint64>::min();
constexpr qint64 AfterLast = std::numeric_limits<qint64>::max();
} // namespace

PagedRows::PagedRows(const TableView* view, const QStringList& fields, Sizes sizes)
    : m_view(view), m_fields(fields), m_sizes(sizes)
{
    // The minimum of one for page and marker sizes keeps the divisions in row() and load() from
    // dividing by zero.
    m_sizes.pageRows = qMax(1, m_sizes.pageRows);
    m_sizes.keptPages = qMax(2, m_sizes.keptPages);
    m_sizes.markerPages = qMax(1, m_sizes.markerPages);
}

bool PagedRows::reset(bool countNow)
{
    m_pages.clear();
    m_markers.clear();
    // The first page is read in any case: the grid shows it first.
    Held& first = m_pages[0];
    first.page = m_view->fetchFrom(BeforeFirst, true, 0, m_sizes.pageRows, m_fields);
    first.used = ++m_clock;
    const bool whole = first.page.atEnd || countNow;
    // With pages of 100, a table of 30 rows counts 30 and returns true. One of 5000 without
    // countNow counts 100 for now and returns false.
    m_count = first.page.atEnd ? int(first.page.ids.size()) : countNow ? m_view->rowCount() : m_sizes.pageRows;
    m_markersDone = m_count == 0;
    return whole;
}

void PagedRows::setCount(int rows)
{
    m_count = qMax(0, rows);
    // Three markers with 10 pages of 100 rows each cover 3000 rows: enough for a count of 3000,
    // while 3001 needs a fourth.
    m_markersDone =
        m_count == 0
        || (!m_markers.isEmpty() && qint64(m_markers.size()) * m_sizes.markerPages * m_sizes.pageRows >= m_count);
}

QStringList PagedRows::row(int index)
{
    if (index < 0 || index >= m_count)
        return {};
    const Held& held = load(index / m_sizes.pageRows);
    // value() gives an empty row when the page came back shorter than the count promised.
    return held.page.rows.value(index % m_sizes.pageRows);
}

const PagedRows::Held& PagedRows::load(int page)
{
    if (auto it = m_pages.find(page); it != m_pages.end()) {
        it->used = ++m_clock;
        return *it;
    }
    const int pageRows = m_sizes.pageRows, markerRows = m_sizes.markerPages * pageRows;
    const int first = page * pageRows;
    // The last page may be short: with 250 rows and pages of 100, page 2 runs from 200 to 250.
    const int end = qMin(m_count, first + pageRows);
    // The way in that passes over the fewest rows: from the first row, from the last, from
    // the marker at or before the page, or from a whole page held on either side.
    struct Way {
        qint64 anchor;
        bool forward;
        int skip;
    } best{BeforeFirst, true, first};
    auto consider = [&best](qint64 anchor, bool forward, int skip) {
        // A negative skip means the way starts past the page's near edge and cannot reach all of
        // it.
        if (skip >= 0 && skip < best.skip)
            best = {anchor, forward, skip};
    };
    consider(AfterLast, false, m_count - end);
    if (!m_markers.isEmpty()) {
        // With markers 1000 rows apart, row 3400 uses marker 3 and skips 400; if only two are
        // found so far, it uses marker 1 and skips 2400.
        const int k = qMin(first / markerRows, int(m_markers.size()) - 1);
        // One less than the marker's id, so that the marker's own row is included.
        consider(m_markers.at(k) - 1, true, first - k * markerRows);
    }
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        const TableView::Page& held = it->page;
        const int heldFirst = it.key() * pageRows;
        if (held.ids.size() != qMin(m_count, heldFirst + pageRows) - heldFirst)
            continue; // short: the table changed under it, so its place is not sure
        // For page 6 of 100 rows, held page 4 or held page 8 each leaves 100 rows to skip; a
        // direct neighbour leaves none.
        if (it.key() < page)
            consider(held.ids.last(), true, first - (heldFirst + int(held.ids.size())));
        else
            consider(held.ids.first(), false, heldFirst - end);
    }
    Held& held = m_pages[page];
    held.page = m_view->fetchFrom(best.anchor, best.forward, best.skip, end - first, m_fields);
    held.used = ++m_clock;
    keepWithinBound();
    // Looked up again because erasing may have invalidated the reference. The new page has the
    // highest clock value, so it is not the one dropped.
    return m_pages[page];
}

void PagedRows::keepWithinBound()
{
    while (m_pages.size() > m_sizes.keptPages) {
        auto oldest = m_pages.begin();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        m_pages.erase(oldest);
    }
}

bool PagedRows::findMarkers(int budgetMs)
{
    const int markerRows = m_sizes.markerPages * m_sizes.pageRows;
    QElapsedTimer clock;
    clock.start();
    // At least one marker each time, then as many as the time allows.
    while (!m_markersDone) {
        // Starting just before the last marker and skipping markerRows lands exactly that many
        // rows after it: from row 1000 to row 2000. No fields are asked for, as only the id is
        // kept.
        const TableView::Page next = m_markers.isEmpty()
                                         ? m_view->fetchFrom(BeforeFirst, true, 0, 1, {})
                                         : m_view->fetchFrom(m_markers.last() - 1, true, markerRows, 1, {});
        // The table ended sooner than the count said.
        if (next.ids.isEmpty()) {
            m_markersDone = true;
            break;
        }
        m_markers << next.ids.first();
        m_markersDone = qint64(m_markers.size()) * markerRows >= m_count;
        if (clock.elapsed() >= budgetMs)
            break;
    }
    // True asks the caller to come back for more.
    return !m_markersDone;
}

RowCounter::RowCounter(QObject* parent) : QObject(parent) {}

RowCounter::~RowCounter()
{
    // The workers use this object, so it must outlive them; destruction can therefore take as long
    // as a running count.
    for (QThread* t : std::as_const(m_running)) {
        t->wait();
        delete t;
    }
}

void RowCounter::start(const TableView& view)
{
    // A newer start() does not stop an older count; the older result arrives with a stale number
    // and is dropped.
    const quint64 generation = ++m_generation;
    // Read here because a Qt connection belongs to the thread that made it; the worker gets copies
    // and opens its own.
    const QString path = database(view.db()).databaseName();
    const QString sql =
        QStringLiteral("SELECT count(*) FROM %1%2")
            .arg(quoted(view.db(), view.table()),
                 view.filterCondition().isEmpty() ? QString() : QStringLiteral(" WHERE ") + view.filterCondition());
    const QVariantList values = view.filterValue().typeId() == QMetaType::QVariantList ? view.filterValue().toList()
                                : view.filterCondition().isEmpty()                     ? QVariantList()
                                                                   : QVariantList{view.filterValue()};
    QThread* thread = QThread::create([this, generation, path, sql, values] {
        // Counts may overlap, so each needs its own connection name.
        static QAtomicInteger<int> serial;
        const QString name = QStringLiteral("darvel-count-%1").arg(serial.fetchAndAddRelaxed(1));
        // Stays -1 when opening or counting fails, and is reported as such.
        int rows = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(sql);
                for (const QVariant& v : values)
                    q.addBindValue(v);
                if (q.exec() && q.next())
                    rows = q.value(0).toInt();
            }
            db.close();
        }
        // Must follow the inner block: Qt requires the connection's handle and query to be gone
        // before removal.
        QSqlDatabase::removeDatabase(name);
        // Runs in this object's thread, where start() also changes m_generation, so no lock is
        // needed.
        QMetaObject::invokeMethod(
            this,
            [this, generation, rows] {
                if (generation == m_generation)
                    emit counted(rows);
            },
            Qt::QueuedConnection);
    });
    connect(thread, &QThread::finished, this, [this, thread] {
        m_running.removeOne(thread);
        thread->deleteLater();
    });
    m_running << thread;
    thread->start();
}

} // namespace darvel::store
