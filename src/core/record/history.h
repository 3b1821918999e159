#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

namespace darvel::record {

// The 13 item scores of one scoring; an unanswered item holds no value.
using ItemScores = std::array<std::optional<int>, 13>;

// The answer texts of fields "1" to "13" as scores: empty text is unanswered, and so is any
// text that is not a score (itembank::storedScore).
ItemScores itemScores(const QStringList& answerTexts);

// Whether the answers ask for the clinician's attention today: the item the item bank marks
// scored at least as high as the bank says.
bool needsAttention(const ItemScores& items);
// " G (خود آزاررساني) " as the bank names the marked item; empty when the bank marks none.
QString attentionHeading();
// The line the scoring window shows in red and the sheet prints in a box.
QString attentionText();

struct HistoryEntry {
    qint64 id = 0;
    QString code;
    QDateTime moment;
    QString solarDate; // as the program shows dates, e.g. 1405/09/27
    QString solarTime; // HH:mm:ss
    ItemScores items;
    int total = 0;
    QString band; // the sentence, trimmed as IDE.comment holds it
    bool flag = false;
};

// Appends a scoring to the subject's history unless the subject's newest entry has the same
// 13 answers. Call it inside a transaction on the main database: the entry and the mark of the
// newest entry change together. Returns whether an entry was added; nullopt on failure.
std::optional<bool> appendScoring(const QString& code, const ItemScores& items, int total, const QString& band,
                                  const QDateTime& moment, QString* error = nullptr);
// The subject's entries, oldest first.
QVector<HistoryEntry> entries(const QString& code, QString* error = nullptr);
// Removes the subject's history; call it inside the transaction that deletes the subject.
bool deleteHistory(const QString& code, QString* error = nullptr);

// A condition on IDE rows for a view's filter: subjects whose newest entry is flagged. It
// takes one bound value, flaggedValue().
QString flaggedCondition();
inline int flaggedValue()
{
    return 1;
}
// The codes of all subjects whose newest entry is flagged.
QSet<QString> flaggedCodes(QString* error = nullptr);

// One line of the progress table.
struct ChangeRow {
    QString date, time;
    int total = 0;
    QString band;
    std::optional<int> fromPrevious, fromFirst; // none for the first entry
    int bandDirection = 0;                      // -1 better band than the previous entry, +1 worse, 0 the same or first
    QString bandChange;                         // the band change in words
    bool flag = false;
};
QVector<ChangeRow> changeRows(const QVector<HistoryEntry>& entries);
// A change in points as shown: "+3", "−2", "0" (held left to right); "—" for none.
QString pointsText(const std::optional<int>& change);

} // namespace darvel::record
