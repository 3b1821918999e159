/*
 * Stores scorings as rows of the History table and reads them back as entries and as a table of
 * changes. appendScoring compares the new answers with the subject's newest row, takes the Latest
 * mark off the old row and inserts one that carries it, with a Flag decided by needsAttention.
 * flaggedCodes and flaggedCondition then find subjects by those two columns alone. entries returns
 * rows in rowid order, and changeRows depends on that order when it compares neighbours. The
 * statements all run on the main database's connection, so a transaction opened there covers them.
 */
#include "history.h"

#include "database.h"
#include "itembank.h"
#include "solar.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace darvel::record {

using store::Db;

namespace {
// The result is false so that a bool function can end in "q.exec() || fail(q, error)"; the others
// call it for the message alone. With a null error the message is dropped.
bool fail(const QSqlQuery& q, QString* error)
{
    if (error)
        *error = store::failureMessage(Db::Main, q.lastError());
    return false;
}

// The columns are named by bare numbers, so they must be quoted: an unquoted 1 in SQL is the
// number one, not the column. Readers fetch the items by position and rely on this order.
QString itemColumns()
{
    QStringList cols;
    for (int i = 1; i <= 13; ++i)
        cols << store::quoted(QString::number(i));
    return cols.join(QStringLiteral(", "));
}

// An unanswered item is bound as a null integer, which keeps it apart from an answer that scores 0
// when the row is read back.
QVariant stored(const std::optional<int>& score)
{
    return score ? QVariant(*score) : QVariant(QMetaType(QMetaType::Int));
}

// The bands only ever grow with the total, so a change of band follows the sign of the change
// in points.
QString bandChangeText(const QString& from, const QString& to, int direction)
{
    if (direction == 0)
        return QStringLiteral("بدون تغییر");
    const QString arrow = QStringLiteral("از «%1» به «%2»").arg(from, to);
    return (direction < 0 ? QStringLiteral("بهبود: ") : QStringLiteral("وخامت: ")) + arrow;
}
} // namespace

ItemScores itemScores(const QStringList& answerTexts)
{
    // Items start without a value, so a list shorter than 13 leaves the rest unanswered; texts
    // beyond the thirteenth are ignored.
    ItemScores items;
    for (int i = 0; i < 13 && i < answerTexts.size(); ++i)
        items[i] = itembank::storedScore(answerTexts.at(i));
    return items;
}

bool needsAttention(const ItemScores& items)
{
    const int item = itembank::attentionItem();
    // Guards the index below: items count from 1 and the array from 0, so item 13 is items[12].
    if (item < 1 || item > 13)
        return false;
    const std::optional<int>& s = items[item - 1];
    return s && *s >= itembank::attentionScore();
}

QString attentionHeading()
{
    const int item = itembank::attentionItem();
    return item ? itembank::heading(item) : QString();
}

QString attentionText()
{
    // The heading starts with a Latin letter; isolated right to left, it reads as the test
    // window shows it, letter first.
    return QStringLiteral(
               "توجه: پاسخ آزمودنی به گویه‌ی %1 همین امروز به بررسی درمانگر نیاز "
               "دارد.")
        .arg(QChar(0x2067) + attentionHeading().trimmed() + QChar(0x2069));
}

std::optional<bool> appendScoring(const QString& code, const ItemScores& items, int total, const QString& band,
                                  const QDateTime& moment, QString* error)
{
    QSqlQuery q(store::database(Db::Main));
    if (!q.prepare(
            QStringLiteral("SELECT %1 FROM History WHERE Code = ? ORDER BY rowid DESC LIMIT 1").arg(itemColumns()))) {
        fail(q, error);
        return std::nullopt;
    }
    q.addBindValue(code);
    if (!q.exec()) {
        fail(q, error);
        return std::nullopt;
    }
    if (q.next()) {
        // Only the answers are compared, not the total, band or moment. Unanswered and 0 count as
        // different, so filling in a blank with a zero answer makes a new entry.
        bool same = true;
        for (int i = 0; i < 13 && same; ++i) {
            const QVariant v = q.value(i);
            const std::optional<int> was = v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
            same = was == items[i];
        }
        if (same)
            return false;
    }
    q.finish();

    QSqlQuery older(store::database(Db::Main));
    // Must come before the insert, or it would clear the new row's mark too. If the insert then
    // fails, the subject has no Latest row until the caller's transaction is rolled back.
    if (!older.prepare(QStringLiteral("UPDATE History SET Latest = 0 WHERE Code = ? AND Latest = 1"))) {
        fail(older, error);
        return std::nullopt;
    }
    older.addBindValue(code);
    if (!older.exec()) {
        fail(older, error);
        return std::nullopt;
    }

    // The moment carries its offset, so the entry reads the same wherever it is opened.
    const QDateTime local = moment.toOffsetFromUtc(moment.offsetFromUtc());
    QSqlQuery add(store::database(Db::Main));
    // Twenty values are bound: 4 for code and moment, 13 items, then total, band and flag. Latest
    // is the literal 1. The binds below must keep the order of the column list.
    QStringList marks(20, QStringLiteral("?"));
    if (!add.prepare(QStringLiteral("INSERT INTO History (Code, Moment, SolarDate, SolarTime, %1, Total, Band, Flag, "
                                    "Latest) VALUES (%2, 1)")
                         .arg(itemColumns(), marks.join(QStringLiteral(", "))))) {
        fail(add, error);
        return std::nullopt;
    }
    add.addBindValue(code);
    add.addBindValue(local.toString(Qt::ISODate));
    add.addBindValue(calendar::SolarDate(moment, 0));
    add.addBindValue(moment.time().toString(QStringLiteral("HH:mm:ss")));
    for (const std::optional<int>& s : items)
        add.addBindValue(stored(s));
    add.addBindValue(total);
    add.addBindValue(band.trimmed());
    // The flag is fixed at the time of scoring; a later change to the item bank leaves stored rows
    // as they are.
    add.addBindValue(needsAttention(items) ? 1 : 0);
    if (!add.exec()) {
        fail(add, error);
        return std::nullopt;
    }
    return true;
}

// A failed query gives an empty list, just as a subject without history does; only the error text
// tells them apart.
QVector<HistoryEntry> entries(const QString& code, QString* error)
{
    QVector<HistoryEntry> out;
    QSqlQuery q(store::database(Db::Main));
    q.setForwardOnly(true);
    if (!q.prepare(
            QStringLiteral("SELECT rowid, Code, Moment, SolarDate, SolarTime, %1, Total, Band, Flag FROM History "
                           "WHERE Code = ? ORDER BY rowid")
                .arg(itemColumns()))) {
        fail(q, error);
        return out;
    }
    q.addBindValue(code);
    if (!q.exec()) {
        fail(q, error);
        return out;
    }
    while (q.next()) {
        HistoryEntry e;
        e.id = q.value(0).toLongLong();
        e.code = q.value(1).toString();
        e.moment = QDateTime::fromString(q.value(2).toString(), Qt::ISODate);
        e.solarDate = q.value(3).toString();
        e.solarTime = q.value(4).toString();
        for (int i = 0; i < 13; ++i) {
            // Places 0 to 4 hold rowid to SolarTime, so the items take 5 to 17 and Total follows
            // at 18. A column added to the SELECT shifts these numbers.
            const QVariant v = q.value(5 + i);
            if (!v.isNull())
                e.items[i] = v.toInt();
        }
        e.total = q.value(18).toInt();
        e.band = q.value(19).toString();
        e.flag = q.value(20).toInt() != 0;
        out << e;
    }
    return out;
}

// Succeeds as well when the subject has no rows to delete.
bool deleteHistory(const QString& code, QString* error)
{
    QSqlQuery q(store::database(Db::Main));
    if (!q.prepare(QStringLiteral("DELETE FROM History WHERE Code = ?")))
        return fail(q, error);
    q.addBindValue(code);
    return q.exec() || fail(q, error);
}

// Latest = 1 limits the match to the newest entry, so a flag on an earlier scoring does not keep a
// subject in the list.
QString flaggedCondition()
{
    return QStringLiteral("Code IN (SELECT Code FROM History WHERE Latest = 1 AND Flag = ?)");
}

QSet<QString> flaggedCodes(QString* error)
{
    QSet<QString> out;
    QSqlQuery q(store::database(Db::Main));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Code FROM History WHERE Latest = 1 AND Flag = 1"))) {
        fail(q, error);
        return out;
    }
    while (q.next())
        out.insert(q.value(0).toString());
    return out;
}

// Totals 12, 9, 15 give no changes for the first row, -3 and -3 for the second, and +6 from the
// previous but +3 from the first for the third.
QVector<ChangeRow> changeRows(const QVector<HistoryEntry>& all)
{
    QVector<ChangeRow> rows;
    for (int i = 0; i < all.size(); ++i) {
        const HistoryEntry& e = all.at(i);
        ChangeRow r;
        r.date = e.solarDate;
        r.time = e.solarTime;
        r.total = e.total;
        r.band = e.band;
        r.flag = e.flag;
        if (i > 0) {
            const HistoryEntry& previous = all.at(i - 1);
            r.fromPrevious = e.total - previous.total;
            r.fromFirst = e.total - all.first().total;
            if (e.band != previous.band)
                r.bandDirection = *r.fromPrevious < 0 ? -1 : 1;
            r.bandChange = bandChangeText(previous.band, e.band, r.bandDirection);
        } else {
            r.bandChange = QStringLiteral("نخستین نوبت");
        }
        rows << r;
    }
    return rows;
}

QString pointsText(const std::optional<int>& change)
{
    if (!change)
        return QStringLiteral("—");
    // Held left to right by marks on both sides, so the sign stays in front of the number in a
    // Persian line.
    QString t = QStringLiteral("0");
    // The sign is set by hand and the number negated, so -3 becomes U+2212 and "3" without a
    // second minus.
    if (*change > 0)
        t = QStringLiteral("+%1").arg(*change);
    else if (*change < 0)
        t = QChar(0x2212) + QString::number(-*change);
    return QChar(0x200E) + t + QChar(0x200E);
}

} // namespace darvel::record
