#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace darvel::itembank {

// The built-in questionnaire: 13 items (A to M), each a heading and four statements from
// the most severe form (position 1) to none (position 4).
constexpr int ItemCount = 13;
QString heading(int item);
QString statement(int item, int position);
QString letter(int item);
// Scores come from the position only: 3, 2, 1, 0 for positions 1 to 4.
int score(int position);
// The one rule for what an answer field holds: a score 0 to 3 written as one ASCII digit, blanks
// around it allowed. Anything else (empty, "01", "+1", "7", "2.5", "x") is no answer: the
// scoring counts it as unanswered, the history keeps no value for it and the exports show it
// as the text it is.
std::optional<int> storedScore(const QString& stored);
// The position of a stored score, or 0 for any other value (nothing selected).
int position(const QString& storedScore);
// The item whose answer needs the clinician's attention the same day when it scores at least
// attentionScore() (the item bank marks both); item 0 when the bank marks none.
int attentionItem();
int attentionScore();
// The texts of fresh QUS rows: heading, then the four statements, for items 1 to 13.
QVector<QStringList> qusRows();

} // namespace darvel::itembank
