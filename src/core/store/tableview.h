#pragma once

#include "database.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVector>

class QSqlQuery;

namespace darvel::store {

// A window's own view of one whole table: the rows it holds (in stored order, or the
// rows matching its filter), a current row, and the current row's pending changes.
// Every value that comes from outside reaches SQL as a bound value.
class TableView final {
public:
    TableView(Db db, const QString& table);

    Db db() const { return m_db; }
    QString table() const { return m_table; }

    // Re-reads the table, drops the filter and any pending change; current row = first.
    bool refresh();
    // Rows whose Code equals the code exactly (no trimming, no pattern).
    bool filterByCode(const QString& code) { return filterByField(QStringLiteral("Code"), code); }
    // Rows whose field equals the value exactly.
    bool filterByField(const QString& field, const QVariant& value);
    // Rows that meet a condition of our own (never text from outside) with one "?" for the value.
    bool filterWhere(const QString& condition, const QVariant& value);
    // Rows whose field equals any of the values (spellings of one name, say).
    bool filterByAnyOf(const QString& field, const QStringList& values);
    bool isFiltered() const { return m_filtered; }
    // The current filter as a condition on the table's rows and its bound value (a list when
    // the condition has several "?"); empty when none.
    QString filterCondition() const { return m_condition; }
    QVariant filterValue() const { return m_whereValue; }

    // The number of rows; counted the first time it is asked for, then kept up to date.
    // Opening, filtering and refreshing never count.
    int rowCount() const;
    bool isEmpty() const { return m_currentId < 0 && !m_adding; }
    bool hasCurrent() const { return m_adding || m_currentId >= 0; }
    int currentIndex() const;
    void setCurrentIndex(int index);
    void moveLast();
    // The ids of the view's rows; read from the database the first time they are asked for.
    const QVector<qint64>& rowIds() const;

    // One page of the view's rows, in stored order, starting after the row with the given id
    // (-1: from the first row). Paging by key reads only the rows it returns, however deep
    // the page lies, and a row deleted between two pages shifts nothing.
    struct Page {
        QVector<qint64> ids;
        QVector<QStringList> rows;
        bool atEnd = true;
        bool failed = false; // the rows could not be read (the user has been told)
    };
    Page fetchAfter(qint64 afterId, int count, const QStringList& fields) const;
    // A page found from an anchor row: forward, the rows after the anchor's id; backward, the
    // rows before it (from the end when the anchor is past the last id), nearest first. The
    // first skip of those rows are passed over; the page holds the next count, in stored
    // order. atEnd: nothing lies beyond the page in that direction.
    Page fetchFrom(qint64 anchorId, bool forward, int skip, int count, const QStringList& fields) const;

    // A field of the current row, with its pending change; null when there is no current row.
    QVariant value(const QString& field) const;
    // The same as text; a null value reads as empty text.
    QString text(const QString& field) const { return value(field).toString(); }

    // Starts a new, empty row; it becomes current and is written at commit.
    void addRow();
    bool isAdding() const { return m_adding; }
    // Changes a field of the current row; written at the next commit.
    bool setValue(const QString& field, const QVariant& value);
    bool hasPendingChanges() const { return m_adding || !m_dirty.isEmpty(); }
    // Writes the current row's pending changes.
    bool commit(QString* error = nullptr);
    // Removes the current row from the database.
    bool deleteCurrentRow(QString* error = nullptr);

    // Whether the view's last read failed: the rows it shows then are not the table's, and the
    // user has been told (a lookup must not take such a view for "not found").
    bool failed() const { return m_failed; }
    // The last failure as the user reads it: a Persian sentence, the engine's words as detail.
    QString lastError() const { return m_lastError; }
    // The driver's own account of the last failure (its code tells a taken key or a lost
    // connection from other failures).
    QSqlError lastSqlError() const { return m_lastSqlError; }

    // Reads the given fields of the given rows, in the order of the ids.
    QVector<QStringList> fetch(const QVector<qint64>& ids, const QStringList& fields) const;

private:
    bool select(const QString& where, const QVariant& value);
    // A read that failed: the view says so, and the user is told once.
    void readFailed(const QSqlQuery& q) const;
    // A write that failed: the caller tells the user.
    bool writeFailed(const QSqlQuery& q, QString* error);
    bool refuse(const QString& why, QString* error);
    // The condition that a row is still the subject's the view read it as.
    QString sameSubject() const;
    // Why an update or deletion by key touched no row: gone, or now another subject's.
    QString whyNotWritten() const;
    static void bindWhere(QSqlQuery& q, const QVariant& value);
    void loadCurrent();
    qint64 rowIdAt(int index) const;
    // The first row id after (or, going back, before) the given one; -1 when there is none.
    qint64 neighbour(qint64 id, bool forward) const;
    QString field(const QString& name) const;
    bool isWorkstationField(const QString& canonical) const;

    Db m_db;
    QString m_table;
    mutable QVector<qint64> m_rowIds;
    mutable bool m_idsLoaded = false;
    QString m_where;
    QString m_condition;
    QVariant m_whereValue;
    mutable int m_count = -1; // -1 until counted
    qint64 m_currentId = -1;
    mutable int m_current = -1; // -2 while the current row's position is not yet known
    bool m_filtered = false;
    bool m_adding = false;
    QHash<QString, QVariant> m_values;
    QSet<QString> m_dirty;
    QVariant m_rowSubject; // the current row's subject code as it was read
    mutable bool m_failed = false;
    mutable QString m_lastError;
    mutable QSqlError m_lastSqlError;
};

} // namespace darvel::store
