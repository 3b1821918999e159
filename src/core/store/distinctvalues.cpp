/*
 * Collects each value with the id of its first row, then sorts by that id and drops texts already
 * seen. Values are found by hopping, one single-row query for each next larger value, until the
 * jump limit hands over to one grouped query. Nulls need their own query because a comparison in
 * SQL does not match them.
 */
#include "distinctvalues.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <utility>

namespace darvel::store {

namespace {
// Beyond this many distinct values, jumping from one to the next costs more than one pass.
constexpr int maxJumps = 4000;
} // namespace

QStringList distinctValues(Db db, const QString& table, const QString& field, QString* error)
{
    const QString t = quoted(db, canonicalTable(db, table));
    const QString f = quoted(db, canonicalField(db, table, field));
    QVector<std::pair<qint64, QString>> firsts; // first row id, value
    QSqlQuery q(database(db));
    q.setForwardOnly(true);
    auto fail = [&] {
        if (error)
            *error = q.lastError().text();
        return QStringList();
    };

    // min() without grouping returns a row even when nothing matches, holding a null, hence the
    // second check.
    if (!q.prepare(QStringLiteral("SELECT min(rowid) FROM %1 WHERE %2 IS NULL").arg(t, f)) || !q.exec())
        return fail();
    if (q.next() && !q.value(0).isNull())
        firsts.append({q.value(0).toLongLong(), QString()});

    bool complete = false;
    QSqlQuery next(database(db));
    next.setForwardOnly(true);
    // Ordering by rowid within a value yields that value's first row.
    if (!q.prepare(QStringLiteral("SELECT %1, rowid FROM %2 WHERE %1 IS NOT NULL ORDER BY %1, rowid LIMIT 1").arg(f, t))
        || !next.prepare(QStringLiteral("SELECT %1, rowid FROM %2 WHERE %1 > ? ORDER BY %1, rowid LIMIT 1").arg(f, t))
        || !q.exec())
        return fail();
    QVariant value;
    if (q.next()) {
        value = q.value(0);
        firsts.append({q.value(1).toLongLong(), value.toString()});
        // 4000 values finish here, the last jump finding the end; with 4001 the end is not seen
        // and the grouped pass runs.
        for (int jumps = 0; jumps < maxJumps; ++jumps) {
            // Bound as the driver returned it, not as text, so that the comparison follows the
            // column's own order.
            next.addBindValue(value);
            if (!next.exec())
                return fail();
            if (!next.next()) {
                complete = true;
                break;
            }
            value = next.value(0);
            firsts.append({next.value(1).toLongLong(), value.toString()});
        }
    } else {
        complete = true;
    }

    if (!complete) {
        // The null's entry goes too, since GROUP BY gives nulls a group of their own.
        firsts.clear();
        if (!q.prepare(QStringLiteral("SELECT %1, min(rowid) FROM %2 GROUP BY %1").arg(f, t)) || !q.exec())
            return fail();
        while (q.next())
            firsts.append({q.value(1).toLongLong(), q.value(0).toString()});
    }
    // For rows B, A, B with ids 1, 2, 3 the hops gather A:2, B:1, and sorting gives B, A.
    std::sort(firsts.begin(), firsts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A null and an empty text, or a text and a picture of the same bytes, read alike.
    QStringList out;
    QSet<QString> seen;
    out.reserve(firsts.size());
    for (const auto& [id, text] : firsts)
        if (!seen.contains(text)) {
            seen.insert(text);
            out << text;
        }
    return out;
}

} // namespace darvel::store
