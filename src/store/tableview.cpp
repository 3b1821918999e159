/*
 * Keeps a cursor over one table: a list of rowids gathered by a query, plus the values of the
 * current row alone. select() fills the list, setCurrentIndex() chooses a position and
 * loadCurrent() reads that row. addRow() and setValue() change only memory, and m_dirty records
 * which fields commit() has to write. Moving, filtering or refreshing drops edits that were not
 * committed. fetch() stands apart: it reads many rows by rowid and leaves the cursor alone.
 */
#include "tableview.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace darvel::store {

TableView::TableView(Db db, const QString& table) : m_db(db), m_table(canonicalTable(db, table))
{
    Q_ASSERT_X(!m_table.isEmpty(), "TableView", "unknown table");
    refresh();
}

QString TableView::field(const QString& name) const
{
    return canonicalField(m_db, m_table, name);
}

// The where text goes into the SQL as it stands, so it must hold a quoted field and one
// placeholder for value, or be empty. The state is cleared before the query runs, so a failure
// leaves no rows rather than the old ones.
bool TableView::select(const QString& where, const QVariant& value)
{
    m_rowIds.clear();
    m_values.clear();
    m_dirty.clear();
    m_adding = false;
    m_current = -1;
    QSqlQuery q(database(m_db));
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT rowid FROM %1%2 ORDER BY rowid").arg(quoted(m_table), where);
    bool ok = q.prepare(sql);
    if (ok && !where.isEmpty())
        q.addBindValue(value);
    ok = ok && q.exec();
    if (!ok) {
        m_lastError = q.lastError().text();
        return false;
    }
    while (q.next())
        m_rowIds.append(q.value(0).toLongLong());
    // With no rows found, index 0 is out of range and the view ends without a current row.
    setCurrentIndex(0);
    return true;
}

bool TableView::refresh()
{
    m_filtered = false;
    return select(QString(), QVariant());
}

bool TableView::filterByField(const QString& name, const QVariant& value)
{
    // An unknown field returns before select(), so the rows and the filter stay as they were.
    const QString f = field(name);
    if (f.isEmpty()) {
        m_lastError = QStringLiteral("unknown field %1").arg(name);
        return false;
    }
    m_filtered = true;
    return select(QStringLiteral(" WHERE %1 = ?").arg(quoted(f)), value);
}

void TableView::setCurrentIndex(int index)
{
    m_adding = false;
    m_dirty.clear();
    // An index outside the list means no current row: with 3 rows, 0 to 2 are kept and 3 becomes
    // -1.
    m_current = (index >= 0 && index < m_rowIds.size()) ? index : -1;
    loadCurrent();
}

void TableView::loadCurrent()
{
    m_values.clear();
    if (m_current < 0)
        return;
    QSqlQuery q(database(m_db));
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoted(m_table)));
    q.addBindValue(m_rowIds.at(m_current));
    if (q.exec() && q.next()) {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            m_values.insert(field(r.fieldName(i)), r.value(i));
    }
}

QVariant TableView::value(const QString& name) const
{
    return m_values.value(field(name));
}

// m_current keeps its old position while the new row is pending; commit() moves it.
void TableView::addRow()
{
    m_adding = true;
    m_values.clear();
    m_dirty.clear();
}

bool TableView::setValue(const QString& name, const QVariant& value)
{
    const QString f = field(name);
    if (f.isEmpty() || !hasCurrent())
        return false;
    m_values.insert(f, value);
    m_dirty.insert(f);
    return true;
}

// Having no row or no changes counts as success. After a failed write m_adding and m_dirty are
// kept, so the same edit can be committed again.
bool TableView::commit(QString* error)
{
    auto fail = [&](const QSqlQuery& q) {
        m_lastError = q.lastError().text();
        if (error)
            *error = m_lastError;
        return false;
    };
    if (!hasCurrent())
        return true;
    QSqlQuery q(database(m_db));
    if (m_adding) {
        QStringList names, marks;
        for (const QString& f : m_dirty) {
            names << quoted(f);
            marks << QStringLiteral("?");
        }
        // An insert with no fields set needs DEFAULT VALUES, because an empty column list is not
        // valid SQL.
        const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table))
                                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                  .arg(quoted(m_table), names.join(", "), marks.join(", "));
        if (!q.prepare(sql))
            return fail(q);
        // Values are bound in the order m_dirty is iterated, the order that named the columns
        // above, so the set must not change between the two loops.
        for (const QString& f : m_dirty)
            q.addBindValue(m_values.value(f));
        if (!q.exec())
            return fail(q);
        // The new row goes to the end of the list even when a filter is on, whether or not it
        // matches.
        m_rowIds.append(q.lastInsertId().toLongLong());
        m_current = int(m_rowIds.size()) - 1;
        m_adding = false;
        m_dirty.clear();
        return true;
    }
    if (m_dirty.isEmpty())
        return true;
    QStringList sets;
    for (const QString& f : m_dirty)
        sets << quoted(f) + QStringLiteral(" = ?");
    if (!q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(m_table), sets.join(", "))))
        return fail(q);
    for (const QString& f : m_dirty)
        q.addBindValue(m_values.value(f));
    // The rowid is the last placeholder of the statement, so it is bound after the fields.
    q.addBindValue(m_rowIds.at(m_current));
    if (!q.exec())
        return fail(q);
    m_dirty.clear();
    return true;
}

bool TableView::deleteCurrentRow(QString* error)
{
    if (m_adding || m_current < 0) {
        m_lastError = QStringLiteral("No current record.");
        if (error)
            *error = m_lastError;
        return false;
    }
    QSqlQuery q(database(m_db));
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(m_table)));
    q.addBindValue(m_rowIds.at(m_current));
    if (!q.exec()) {
        m_lastError = q.lastError().text();
        if (error)
            *error = m_lastError;
        return false;
    }
    m_rowIds.remove(m_current);
    // The next row slides into the deleted one's index. Deleting index 4 of 5 rows gives min(4, 3)
    // = 3, the new last row; deleting the only row gives -1.
    setCurrentIndex(qMin(m_current, int(m_rowIds.size()) - 1));
    return true;
}

// The result matches ids position by position. A rowid that is not found, or whose batch fails,
// leaves an empty list there. The ids should be distinct, as the hash keeps one position for each.
QVector<QStringList> TableView::fetch(const QVector<qint64>& ids, const QStringList& fields) const
{
    QVector<QStringList> out(ids.size(), QStringList());
    if (ids.isEmpty())
        return out;
    QStringList cols;
    for (const QString& f : fields)
        cols << quoted(field(f));
    QHash<qint64, int> where;
    for (int i = 0; i < ids.size(); ++i)
        where.insert(ids.at(i), i);
    // Batches bound the number of placeholders in one statement: 1200 ids run as 500, 500 and 200.
    constexpr int batch = 500;
    for (int start = 0; start < ids.size(); start += batch) {
        const int n = qMin(batch, int(ids.size()) - start);
        QStringList marks(n, QStringLiteral("?"));
        QSqlQuery q(database(m_db));
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                      .arg(cols.join(", "), quoted(m_table), marks.join(",")));
        for (int i = 0; i < n; ++i)
            q.addBindValue(ids.at(start + i));
        if (!q.exec())
            continue;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < fields.size(); ++c)
                row << q.value(c + 1).toString();
            // IN promises no order, so column 0, the rowid, finds the place; the requested fields
            // start at column 1.
            out[where.value(q.value(0).toLongLong())] = row;
        }
    }
    return out;
}

} // namespace darvel::store
