/*
 * Keeps a cursor over one table's rows, in rowid order and optionally filtered, and reads, edits,
 * adds and deletes the row it stands on. Filters and refreshes end in select(), which resets the
 * state and finds the first row; the count, the position and the list of keys are worked out when
 * first asked for and then kept. In m_current, -1 means no row and -2 a row whose position is not
 * counted yet; in m_count, -1 means not counted. Edits stay in memory until commit(), and updates
 * and deletes match the row's subject as well as its key.
 */
#include "tableview.h"

#include "failure.h"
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
// Runs a prepared statement; one whose preparation failed is not run, so that its error (a
// missing table, a lost connection) stays the one the user reads.
bool run(QSqlQuery& q)
{
    return q.lastError().type() == QSqlError::NoError && q.exec();
}

bool execWrite(Db db, QSqlQuery& q)
{
    if (run(q))
        return true;
    // Within a caller's transaction nothing is repeated, since the failure undoes the caller's
    // earlier steps too and only the caller can run them all again. The second try calls exec()
    // directly, because run() would stop at the error still set from the first; the bound values
    // are kept between the two.
    return !inTransaction(db) && isSerializationFailure(q.lastError()) && q.exec();
}

// An empty result means that the table is unknown or has no subject column; the callers then leave
// out the subject check.
QString subjectColumnOf(Db db, const QString& table)
{
    const schema::Table* t = schema::table(db, table);
    return t ? t->subjectColumn : QString();
}

} // namespace

// Const because the reading methods are. m_failed stays set until a later select() succeeds, so a
// failure met in a lazy read such as rowCount() can still be noticed afterwards.
void TableView::readFailed(const QSqlQuery& q) const
{
    m_failed = true;
    m_lastSqlError = q.lastError();
    m_lastError = failureMessage(m_db, m_lastSqlError);
    reportFailure(m_db, m_lastSqlError);
}

// A failed write leaves m_failed alone, as that flag speaks of reads only. The false it returns
// lets callers pass the result straight on.
bool TableView::writeFailed(const QSqlQuery& q, QString* error)
{
    m_lastSqlError = q.lastError();
    m_lastError = failureMessage(m_db, m_lastSqlError);
    if (error)
        *error = m_lastError;
    return false;
}

// For refusals that no database error caused: the SQL error is cleared so that one left from an
// earlier statement is not taken for the reason.
bool TableView::refuse(const QString& why, QString* error)
{
    m_lastSqlError = QSqlError();
    m_lastError = why;
    if (error)
        *error = why;
    return false;
}

// A row is still the one the view read when it has the same key and names the same subject:
// after the server was put back to an earlier state, or a row removed and another added, the
// key alone may now be another subject's.
QString TableView::sameSubject() const
{
    // The clause holds one placeholder, so a caller that gets a non-empty text must bind
    // m_rowSubject right after the rowid. The comparison treats two NULLs as equal; with a plain
    // "=" a row without a subject would never match and could not be written.
    const QString column = subjectColumnOf(m_db, m_table);
    if (column.isEmpty())
        return QString();
    return QStringLiteral(" AND %1 %2 ?")
        .arg(quoted(m_db, column), isOnServer(m_db) ? QStringLiteral("IS NOT DISTINCT FROM") : QStringLiteral("IS"));
}

// Explains a write that matched no row. The key is looked up without the subject: if it is found,
// the row now belongs to another subject. A table without a subject column was matched by key
// alone, so there the row must be gone.
QString TableView::whyNotWritten() const
{
    const QString column = subjectColumnOf(m_db, m_table);
    if (!column.isEmpty()) {
        QSqlQuery q(database(m_db));
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(quoted(m_db, column), quoted(m_db, m_table)));
        q.addBindValue(m_currentId);
        if (run(q) && q.next())
            return QStringLiteral(
                       "ردیف آزمودنی با کد «\u2068%1\u2069» در این میان در جای دیگری جایگزین شده و اکنون از آن "
                       "آزمودنی دیگری است؛ چیزی ذخیره نشد. پنجره را ببندید و آزمودنی را دوباره باز کنید.")
                .arg(m_rowSubject.toString());
    }
    return QStringLiteral("این رکورد در این میان از جای دیگری حذف شده است؛ چیزی ذخیره نشد.");
}

// The name is brought to its canonical spelling once, since it is later compared with literals
// such as "Theme". The first row, if there is one, is already loaded when the constructor returns.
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
    // An unknown name comes back empty, and the filters and setValue() refuse it on that sign.
    return canonicalField(m_db, m_table, name);
}

// A view neither counts nor reads its rows when it is opened, filtered or refreshed: it
// finds its first row by key, so these cost the same on a table of any size.
bool TableView::select(const QString& where, const QVariant& value)
{
    // The where text is either empty or starts with " WHERE ", because m_condition is cut from it
    // by that length: " WHERE a = ?" leaves "a = ?". Uncommitted edits and a row being added are
    // dropped here.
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
    ok = ok && run(q);
    if (!ok) {
        readFailed(q);
        // A failed select leaves an empty view with a known count of 0, so rowCount() does not
        // send another query.
        m_count = 0;
        return false;
    }
    m_failed = false;
    // The first row's position is 0 without counting. When no row is found the count is known to
    // be 0 as well; otherwise it stays open.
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
        if (run(q) && q.next()) {
            m_count = q.value(0).toInt();
        } else {
            readFailed(q);
            return 0; // counted again when next asked
        }
    }
    return m_count;
}

int TableView::currentIndex() const
{
    // The position is the number of rows in the view with a smaller key: with rowids 3, 7 and 9,
    // the row 9 has two before it and so index 2. The filter's values are bound before the key, in
    // the order of the placeholders.
    if (m_current == -2) {
        QSqlQuery q(database(m_db));
        q.prepare(QStringLiteral("SELECT count(*) FROM %1%2%3 rowid < ?")
                      .arg(quoted(m_db, m_table), m_where,
                           m_where.isEmpty() ? QStringLiteral(" WHERE") : QStringLiteral(" AND")));
        if (!m_where.isEmpty())
            bindWhere(q, m_whereValue);
        q.addBindValue(m_currentId);
        if (run(q) && q.next()) {
            m_current = q.value(0).toInt();
        } else {
            readFailed(q);
            return -1;
        }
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
        if (!run(q)) {
            readFailed(q);
            return m_rowIds; // read again when next asked
        }
        while (q.next())
            m_rowIds.append(q.value(0).toLongLong());
        // next() returns false both at the end and on an error. A list cut short by an error is
        // thrown away, so that it is not kept as the whole view.
        if (q.lastError().isValid()) {
            readFailed(q);
            m_rowIds.clear();
            return m_rowIds;
        }
        m_idsLoaded = true;
        // The full list gives the count too, which spares rowCount() its query.
        m_count = m_rowIds.size();
    }
    return m_rowIds;
}

// An index past the last row gives -1, with or without the loaded list. Without the list the
// database steps over the rows before the index, so a high index costs more.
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
    if (!run(q)) {
        readFailed(q);
        return -1;
    }
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Finds the nearest key strictly after or before id within the filter. The id itself need not
// exist any more, which deleteCurrentRow() relies on. With rowids 3, 7 and 9, going forward from 7
// gives 9 and going back gives 3; -1 stands for no such row and for a failed read.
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
    if (!run(q)) {
        readFailed(q);
        return -1;
    }
    return q.next() ? q.value(0).toLongLong() : -1;
}

TableView::Page TableView::fetchAfter(qint64 afterId, int count, const QStringList& fields) const
{
    return fetchFrom(afterId, true, 0, count, fields);
}

// Pages by key and not by position, so a page far into the table costs no more than the first;
// only skip is stepped over row by row. The rows come back in ascending order in both directions.
// With ids 1 to 10, anchor 8, backward, no skip and a count of 3, the query reads 7, 6, 5 and 4:
// the fourth row only sets atEnd to false, and the page holds 5, 6, 7.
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
    // One row more than asked tells whether another page follows.
    q.addBindValue(count + 1);
    q.addBindValue(qMax(0, skip));
    if (!run(q)) {
        readFailed(q);
        page.failed = true;
        return page;
    }
    while (q.next()) {
        if (page.ids.size() == count) {
            page.atEnd = false;
            break;
        }
        page.ids << q.value(0).toLongLong();
        QStringList row;
        // Column 0 is the rowid, so field c is at c + 1. As text, NULL and an empty value look the
        // same.
        for (int c = 0; c < fields.size(); ++c)
            row << q.value(c + 1).toString();
        page.rows << row;
    }
    // Rows read before the error stay in the page, so callers have to look at failed before they
    // take it as complete.
    if (q.lastError().isValid()) {
        readFailed(q);
        page.failed = true;
    }
    // Going backward, the query returns the rows nearest the anchor first; ids and rows are turned
    // round together so that they still match by index.
    if (!forward) {
        std::reverse(page.ids.begin(), page.ids.end());
        std::reverse(page.rows.begin(), page.rows.end());
    }
    return page;
}

// A filter on one of several values binds each of them.
void TableView::bindWhere(QSqlQuery& q, const QVariant& value)
{
    // Binding is positional: the list must hold one value for each placeholder in the filter, and
    // callers bind it before their own values because the filter stands first in the statement.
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
        m_lastError = QStringLiteral("ستون «%1» در جدول %2 نیست.").arg(name, m_table);
        return false;
    }
    QVariantList bound;
    for (const QString& v : values)
        bound << v;
    // Three values give "IN (?, ?, ?)", and bindWhere() fills the marks from the list in the same
    // order.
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
    // An unknown column returns before select(), so the rows, the filter and the current row stay
    // as they were.
    if (f.isEmpty()) {
        m_lastError = QStringLiteral("ستون «%1» در جدول %2 نیست.").arg(name, m_table);
        return false;
    }
    return filterWhere(QStringLiteral("%1 = ?").arg(quoted(m_db, f)), value);
}

// The condition goes into the SQL as it is, with value for its placeholders. Other queries add "
// AND rowid ..." behind it, so a condition that joins its parts with OR needs its own parentheses.
bool TableView::filterWhere(const QString& condition, const QVariant& value)
{
    m_filtered = true;
    return select(QStringLiteral(" WHERE ") + condition, value);
}

// Moving drops edits that were not committed. An index outside the view leaves no current row.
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
    // Searching backward from the largest possible key finds the last row without a count; the -2
    // below leaves its position to currentIndex().
    m_currentId = neighbour(std::numeric_limits<qint64>::max(), false);
    m_current = m_currentId >= 0 ? -2 : -1;
    loadCurrent();
}

// Takes a fresh copy of the row named by m_currentId. If the read fails or the row is gone, the
// values and the remembered subject stay empty.
void TableView::loadCurrent()
{
    m_values.clear();
    m_rowSubject = QVariant();
    if (m_currentId < 0)
        return;
    QSqlQuery q(database(m_db));
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoted(m_db, m_table)));
    q.addBindValue(m_currentId);
    if (!run(q)) {
        readFailed(q);
        return;
    }
    if (q.next()) {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            if (const QString f = field(r.fieldName(i)); !f.isEmpty()) // not the server's key column
                m_values.insert(f, r.value(i));
        // The subject as stored is kept apart from m_values, because setValue() may change the
        // subject in memory while the next write must still match the stored one.
        if (const QString column = subjectColumnOf(m_db, m_table); !column.isEmpty())
            m_rowSubject = m_values.value(column);
        // The workstation's own theme covers the one read from the server; without its own, the
        // server's value is shown.
        if (isWorkstationField(QStringLiteral("TH")))
            if (const QVariant own = workstationValue(QStringLiteral("display/theme")); own.isValid())
                m_values.insert(QStringLiteral("TH"), own.toString());
    }
}

// Includes edits not committed yet. An unknown field, or no loaded row, gives an invalid QVariant.
QVariant TableView::value(const QString& name) const
{
    return m_values.value(field(name));
}

// Only memory changes here; the row is inserted, and gets its key, in commit().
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
    // The field is marked even when the new value equals the old one, so commit() writes it all
    // the same.
    m_values.insert(f, value);
    m_dirty.insert(f);
    return true;
}

// Inserts the row begun by addRow(), or updates the changed fields of the current one. When a
// statement fails, the fields still unwritten stay marked, so calling it again tries the same
// values.
bool TableView::commit(QString* error)
{
    auto fail = [&](const QSqlQuery& q) { return writeFailed(q, error); };
    if (!hasCurrent())
        return true;
    QSqlQuery q(database(m_db));
    if (m_adding) {
        QStringList names, marks;
        // The order of the set is arbitrary but stays the same while the set is unchanged. The
        // later loop that binds the values therefore meets the fields in the order of these names,
        // and m_dirty must not change in between.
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
        if (const QString column = subjectColumnOf(m_db, m_table); !column.isEmpty())
            m_rowSubject = m_values.value(column);
        if (m_idsLoaded)
            m_rowIds.append(m_currentId);
        // The new row is placed at the end: a known count of 5 gives it index 5 and makes the
        // count 6. Without a count, its position is left for currentIndex().
        if (m_count >= 0)
            m_current = m_count++;
        else
            m_current = -2;
        m_adding = false;
        m_dirty.clear();
        return true;
    }
    // Workstation fields are stored locally and taken out of m_dirty, so they do not reach the
    // UPDATE; the loop runs over a copy because of that removal. They are stored first, so they
    // stay stored even if the UPDATE then fails.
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
    const QString subject = sameSubject();
    if (!q.prepare(
            QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3").arg(quoted(m_db, m_table), sets.join(", "), subject)))
        return fail(q);
    for (const QString& f : m_dirty)
        q.addBindValue(m_values.value(f));
    // The values follow the placeholders: the SET fields, then the key, then the subject if
    // sameSubject() gave a clause.
    q.addBindValue(m_currentId);
    if (!subject.isEmpty())
        q.addBindValue(m_rowSubject);
    if (!execWrite(m_db, q))
        return fail(q);
    // Another workstation removed the row since this view read it, or the row's key is now
    // another subject's.
    if (q.numRowsAffected() == 0)
        return refuse(whyNotWritten(), error);
    // If this write changed the subject, the new one is now the stored one; with the old one kept,
    // the next commit() would match no row and be refused.
    if (const QString column = subjectColumnOf(m_db, m_table); m_dirty.contains(column))
        m_rowSubject = m_values.value(column);
    m_dirty.clear();
    return true;
}

bool TableView::deleteCurrentRow(QString* error)
{
    // A row begun by addRow() has no stored counterpart yet, so there is nothing to delete.
    if (m_adding || m_currentId < 0)
        return refuse(QStringLiteral("ردیفی برای حذف نیست."), error);
    QSqlQuery q(database(m_db));
    const QString subject = sameSubject();
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?%2").arg(quoted(m_db, m_table), subject));
    q.addBindValue(m_currentId);
    if (!subject.isEmpty())
        q.addBindValue(m_rowSubject);
    if (!execWrite(m_db, q))
        return writeFailed(q, error);
    if (q.numRowsAffected() == 0)
        return refuse(whyNotWritten(), error);
    const qint64 gone = m_currentId;
    // Asking for the position after the delete still gives the right answer, since it counts only
    // smaller keys. Without the loaded list an uncounted position stays -2, which saves a query.
    const int index = m_idsLoaded ? currentIndex() : m_current;
    if (m_idsLoaded && index >= 0)
        m_rowIds.remove(index);
    if (m_count > 0)
        --m_count;
    // The row after the deleted one becomes current, or the one before when it was the last.
    m_dirty.clear();
    m_currentId = neighbour(gone, true);
    // The next row moves up into the freed position. With rowids 3, 7 and 9, deleting 7 at index 1
    // makes 9 current at index 1; deleting 9 at index 2 makes 7 current at index 1.
    if (m_currentId >= 0) {
        m_current = index;
    } else {
        m_currentId = neighbour(gone, false);
        m_current = m_currentId < 0 ? -1 : (index > 0 ? index - 1 : -2);
    }
    loadCurrent();
    return true;
}

// The result has one entry for each id, in the order given; an id whose row no longer exists keeps
// an empty list.
QVector<QStringList> TableView::fetch(const QVector<qint64>& ids, const QStringList& fields) const
{
    QVector<QStringList> out(ids.size(), QStringList());
    if (ids.isEmpty())
        return out;
    QStringList cols;
    for (const QString& f : fields)
        cols << quoted(m_db, field(f));
    // The database may return the rows in another order, so each is put in its place through this
    // map. An id given twice is filled only at its last place.
    QHash<qint64, int> where;
    for (int i = 0; i < ids.size(); ++i)
        where.insert(ids.at(i), i);
    // Batches bound the number of placeholders in one statement: 1200 ids are read as 500, 500 and
    // 200.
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
        // The batches read so far are returned; m_failed tells such a result from one whose rows
        // are merely gone.
        if (!run(q)) {
            readFailed(q);
            return out;
        }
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
