#include "tableview.h"

#include "serverconnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <limits>

namespace darvel::store {

namespace {

// A write on its own is one transaction; when the server refused it only because it met
// another workstation's write, it is run once more.
bool execWrite(Db db, QSqlQuery& q)
{
    if (q.exec())
        return true;
    return !inTransaction(db) && isSerializationFailure(q.lastError()) && q.exec();
}

} // namespace

TableView::TableView(Db db, const QString& table) : m_db(db), m_table(canonicalTable(db, table))
{
    Q_ASSERT_X(!m_table.isEmpty(), "TableView", "unknown table");
    refresh();
}

// While the records are on a server, the theme stays each workstation's own.
bool TableView::isWorkstationField(const QString& canonical) const
{
    return m_db == Db::Main && m_table == QLatin1String("Theme") && canonical == QLatin1String("TH")
           && isOnServer(Db::Main);
}

QString TableView::field(const QString& name) const
{
    return canonicalField(m_db, m_table, name);
}

// A view neither counts nor reads its rows when it is opened, filtered or refreshed: it
// finds its first row by key, so these cost the same on a table of any size.
bool TableView::select(const QString& where, const QVariant& value)
{
    m_rowIds.clear();
    m_idsLoaded = false;
    m_where = where;
    m_whereValue = value;
    m_condition = where.isEmpty() ? QString() : where.mid(QStringLiteral(" WHERE ").size());
    m_values.clear();
    m_dirty.clear();
    m_adding = false;
    m_current = -1;
    m_currentId = -1;
    m_count = -1;
    QSqlQuery q(database(m_db));
    bool ok =
        q.prepare(QStringLiteral("SELECT rowid FROM %1%2 ORDER BY rowid LIMIT 1").arg(quoted(m_db, m_table), where));
    if (ok && !where.isEmpty())
        bindWhere(q, value);
    ok = ok && q.exec();
    if (!ok) {
        m_lastSqlError = q.lastError();
        m_lastError = q.lastError().text();
        noteFailedStatement(m_db, m_lastSqlError);
        m_count = 0;
        return false;
    }
    if (q.next()) {
        m_currentId = q.value(0).toLongLong();
        m_current = 0;
    } else {
        m_count = 0;
    }
    loadCurrent();
    return true;
}

int TableView::rowCount() const
{
    if (m_count < 0) {
        QSqlQuery q(database(m_db));
        q.prepare(QStringLiteral("SELECT count(*) FROM %1%2").arg(quoted(m_db, m_table), m_where));
        if (!m_where.isEmpty())
            bindWhere(q, m_whereValue);
        m_count = q.exec() && q.next() ? q.value(0).toInt() : 0;
    }
    return m_count;
}

int TableView::currentIndex() const
{
    if (m_current == -2) {
        QSqlQuery q(database(m_db));
        q.prepare(QStringLiteral("SELECT count(*) FROM %1%2%3 rowid < ?")
                      .arg(quoted(m_db, m_table), m_where,
                           m_where.isEmpty() ? QStringLiteral(" WHERE") : QStringLiteral(" AND")));
        if (!m_where.isEmpty())
            bindWhere(q, m_whereValue);
        q.addBindValue(m_currentId);
        m_current = q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    return m_current;
}

const QVector<qint64>& TableView::rowIds() const
{
    if (!m_idsLoaded) {
        m_rowIds.clear();
        QSqlQuery q(database(m_db));
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT rowid FROM %1%2 ORDER BY rowid").arg(quoted(m_db, m_table), m_where));
        if (!m_where.isEmpty())
            bindWhere(q, m_whereValue);
        if (q.exec())
            while (q.next())
                m_rowIds.append(q.value(0).toLongLong());
        m_idsLoaded = true;
        m_count = m_rowIds.size();
    }
    return m_rowIds;
}

qint64 TableView::rowIdAt(int index) const
{
    if (m_idsLoaded)
        return m_rowIds.value(index, -1);
    QSqlQuery q(database(m_db));
    q.prepare(
        QStringLiteral("SELECT rowid FROM %1%2 ORDER BY rowid LIMIT 1 OFFSET ?").arg(quoted(m_db, m_table), m_where));
    if (!m_where.isEmpty())
        bindWhere(q, m_whereValue);
    q.addBindValue(index);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

qint64 TableView::neighbour(qint64 id, bool forward) const
{
    QSqlQuery q(database(m_db));
    q.prepare(QStringLiteral("SELECT rowid FROM %1%2%3 rowid %4 ? ORDER BY rowid %5 LIMIT 1")
                  .arg(quoted(m_db, m_table), m_where,
                       m_where.isEmpty() ? QStringLiteral(" WHERE") : QStringLiteral(" AND"),
                       forward ? QStringLiteral(">") : QStringLiteral("<"),
                       forward ? QStringLiteral("ASC") : QStringLiteral("DESC")));
    if (!m_where.isEmpty())
        bindWhere(q, m_whereValue);
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

TableView::Page TableView::fetchAfter(qint64 afterId, int count, const QStringList& fields) const
{
    QStringList cols{QStringLiteral("rowid")};
    for (const QString& f : fields)
        cols << quoted(m_db, field(f));
    Page page;
    QSqlQuery q(database(m_db));
    q.setForwardOnly(true);
    // One row more than asked tells whether another page follows.
    q.prepare(QStringLiteral("SELECT %1 FROM %2%3%4 rowid > ? ORDER BY rowid LIMIT ?")
                  .arg(cols.join(", "), quoted(m_db, m_table), m_where,
                       m_where.isEmpty() ? QStringLiteral(" WHERE") : QStringLiteral(" AND")));
    if (!m_where.isEmpty())
        bindWhere(q, m_whereValue);
    q.addBindValue(afterId);
    q.addBindValue(count + 1);
    if (!q.exec())
        return page;
    while (q.next()) {
        if (page.ids.size() == count) {
            page.atEnd = false;
            break;
        }
        page.ids << q.value(0).toLongLong();
        QStringList row;
        for (int c = 0; c < fields.size(); ++c)
            row << q.value(c + 1).toString();
        page.rows << row;
    }
    return page;
}

TableView::Page TableView::fetchFrom(qint64 anchorId, bool forward, int skip, int count,
                                     const QStringList& fields) const
{
    QStringList cols{QStringLiteral("rowid")};
    for (const QString& f : fields)
        cols << quoted(m_db, field(f));
    Page page;
    QSqlQuery q(database(m_db));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM %2%3%4 rowid %5 ? ORDER BY rowid %6 LIMIT ? OFFSET ?")
                  .arg(cols.join(", "), quoted(m_db, m_table), m_where,
                       m_where.isEmpty() ? QStringLiteral(" WHERE") : QStringLiteral(" AND"),
                       forward ? QStringLiteral(">") : QStringLiteral("<"),
                       forward ? QStringLiteral("ASC") : QStringLiteral("DESC")));
    if (!m_where.isEmpty())
        bindWhere(q, m_whereValue);
    q.addBindValue(anchorId);
    q.addBindValue(count + 1);
    q.addBindValue(qMax(0, skip));
    if (!q.exec()) {
        noteFailedStatement(m_db, q.lastError());
        return page;
    }
    while (q.next()) {
        if (page.ids.size() == count) {
            page.atEnd = false;
            break;
        }
        page.ids << q.value(0).toLongLong();
        QStringList row;
        for (int c = 0; c < fields.size(); ++c)
            row << q.value(c + 1).toString();
        page.rows << row;
    }
    if (!forward) {
        std::reverse(page.ids.begin(), page.ids.end());
        std::reverse(page.rows.begin(), page.rows.end());
    }
    return page;
}

// A filter on one of several values binds each of them.
void TableView::bindWhere(QSqlQuery& q, const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant& v : value.toList())
            q.addBindValue(v);
    } else {
        q.addBindValue(value);
    }
}

bool TableView::filterByAnyOf(const QString& name, const QStringList& values)
{
    const QString f = field(name);
    if (f.isEmpty() || values.isEmpty()) {
        m_lastError = QStringLiteral("unknown field %1").arg(name);
        return false;
    }
    QVariantList bound;
    for (const QString& v : values)
        bound << v;
    QStringList marks;
    marks.fill(QStringLiteral("?"), values.size());
    m_filtered = true;
    return select(QStringLiteral(" WHERE %1 IN (%2)").arg(quoted(m_db, f), marks.join(QStringLiteral(", "))), bound);
}

bool TableView::refresh()
{
    m_filtered = false;
    return select(QString(), QVariant());
}

bool TableView::filterByField(const QString& name, const QVariant& value)
{
    const QString f = field(name);
    if (f.isEmpty()) {
        m_lastError = QStringLiteral("unknown field %1").arg(name);
        return false;
    }
    return filterWhere(QStringLiteral("%1 = ?").arg(quoted(m_db, f)), value);
}

bool TableView::filterWhere(const QString& condition, const QVariant& value)
{
    m_filtered = true;
    return select(QStringLiteral(" WHERE ") + condition, value);
}

void TableView::setCurrentIndex(int index)
{
    m_adding = false;
    m_dirty.clear();
    m_currentId = index >= 0 ? rowIdAt(index) : -1;
    m_current = m_currentId >= 0 ? index : -1;
    loadCurrent();
}

void TableView::moveLast()
{
    m_adding = false;
    m_dirty.clear();
    m_currentId = neighbour(std::numeric_limits<qint64>::max(), false);
    m_current = m_currentId >= 0 ? -2 : -1;
    loadCurrent();
}

void TableView::loadCurrent()
{
    m_values.clear();
    if (m_currentId < 0)
        return;
    QSqlQuery q(database(m_db));
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoted(m_db, m_table)));
    q.addBindValue(m_currentId);
    if (q.exec() && q.next()) {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            if (const QString f = field(r.fieldName(i)); !f.isEmpty()) // not the server's key column
                m_values.insert(f, r.value(i));
        if (isWorkstationField(QStringLiteral("TH")))
            if (const QVariant own = workstationValue(QStringLiteral("display/theme")); own.isValid())
                m_values.insert(QStringLiteral("TH"), own.toString());
    }
}

QVariant TableView::value(const QString& name) const
{
    return m_values.value(field(name));
}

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

bool TableView::commit(QString* error)
{
    auto fail = [&](const QSqlQuery& q) {
        m_lastSqlError = q.lastError();
        m_lastError = q.lastError().text();
        noteFailedStatement(m_db, m_lastSqlError);
        noteFailedStatement(m_db, m_lastSqlError);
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
            names << quoted(m_db, f);
            marks << QStringLiteral("?");
        }
        // The server says which key it gave the row: its last sequence value may be another
        // column's, in a table with a key of its own.
        const bool onServer = isOnServer(m_db);
        const QString sql =
            (names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_db, m_table))
                             : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoted(m_db, m_table), names.join(", "), marks.join(", ")))
            + (onServer ? QStringLiteral(" RETURNING rowid") : QString());
        if (!q.prepare(sql))
            return fail(q);
        for (const QString& f : m_dirty)
            q.addBindValue(m_values.value(f));
        if (!execWrite(m_db, q))
            return fail(q);
        m_currentId = onServer ? (q.next() ? q.value(0).toLongLong() : -1) : q.lastInsertId().toLongLong();
        if (m_idsLoaded)
            m_rowIds.append(m_currentId);
        if (m_count >= 0)
            m_current = m_count++;
        else
            m_current = -2;
        m_adding = false;
        m_dirty.clear();
        return true;
    }
    for (const QString& f : QSet<QString>(m_dirty))
        if (isWorkstationField(f)) {
            if (!setWorkstationValue(QStringLiteral("display/theme"), m_values.value(f), &m_lastError)) {
                if (error)
                    *error = m_lastError;
                return false;
            }
            m_dirty.remove(f);
        }
    if (m_dirty.isEmpty())
        return true;
    QStringList sets;
    for (const QString& f : m_dirty)
        sets << quoted(m_db, f) + QStringLiteral(" = ?");
    if (!q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(m_db, m_table), sets.join(", "))))
        return fail(q);
    for (const QString& f : m_dirty)
        q.addBindValue(m_values.value(f));
    q.addBindValue(m_currentId);
    if (!execWrite(m_db, q))
        return fail(q);
    if (q.numRowsAffected() == 0) {
        // Another workstation removed the row since this view read it.
        m_lastSqlError = QSqlError();
        m_lastError = QStringLiteral("این رکورد در این میان از جای دیگری حذف شده است؛ چیزی ذخیره نشد.");
        if (error)
            *error = m_lastError;
        return false;
    }
    m_dirty.clear();
    return true;
}

bool TableView::deleteCurrentRow(QString* error)
{
    if (m_adding || m_currentId < 0) {
        m_lastError = QStringLiteral("No current record.");
        if (error)
            *error = m_lastError;
        return false;
    }
    QSqlQuery q(database(m_db));
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(m_db, m_table)));
    q.addBindValue(m_currentId);
    if (!execWrite(m_db, q)) {
        m_lastSqlError = q.lastError();
        m_lastError = q.lastError().text();
        noteFailedStatement(m_db, m_lastSqlError);
        if (error)
            *error = m_lastError;
        return false;
    }
    const qint64 gone = m_currentId;
    const int index = m_idsLoaded ? currentIndex() : m_current;
    if (m_idsLoaded && index >= 0)
        m_rowIds.remove(index);
    if (m_count > 0)
        --m_count;
    // The row after the deleted one becomes current, or the one before when it was the last.
    m_dirty.clear();
    m_currentId = neighbour(gone, true);
    if (m_currentId >= 0) {
        m_current = index;
    } else {
        m_currentId = neighbour(gone, false);
        m_current = m_currentId < 0 ? -1 : (index > 0 ? index - 1 : -2);
    }
    loadCurrent();
    return true;
}

QVector<QStringList> TableView::fetch(const QVector<qint64>& ids, const QStringList& fields) const
{
    QVector<QStringList> out(ids.size(), QStringList());
    if (ids.isEmpty())
        return out;
    QStringList cols;
    for (const QString& f : fields)
        cols << quoted(m_db, field(f));
    QHash<qint64, int> where;
    for (int i = 0; i < ids.size(); ++i)
        where.insert(ids.at(i), i);
    constexpr int batch = 500;
    for (int start = 0; start < ids.size(); start += batch) {
        const int n = qMin(batch, int(ids.size()) - start);
        QStringList marks(n, QStringLiteral("?"));
        QSqlQuery q(database(m_db));
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                      .arg(cols.join(", "), quoted(m_db, m_table), marks.join(",")));
        for (int i = 0; i < n; ++i)
            q.addBindValue(ids.at(start + i));
        if (!q.exec())
            continue;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < fields.size(); ++c)
                row << q.value(c + 1).toString();
            out[where.value(q.value(0).toLongLong())] = row;
        }
    }
    return out;
}

} // namespace darvel::store
