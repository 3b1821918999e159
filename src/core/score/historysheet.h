#pragma once

#include "history.h"
#include "report.h"

namespace darvel::score {

// The sign a row of a subject whose answer needs attention carries in its text, besides its
// colour: «٭», a letter of the report's own font.
QString attentionMark();
// Sets the mark, bold and larger than the row's text, at the right edge of a cell, where a row is
// read from; returns the room the cell leaves for its own text.
QRect addAttentionMark(QVector<ReportItem>& page, const QRect& cell, int size);
// The note under the all-subjects table that explains its coloured, marked rows.
QString flaggedRowsNote();
// The boxed line of the result sheet asking for the clinician's attention today.
void addAttentionBox(Report& sheet);
// The sheet's second section: the progress chart and the table of the entries, when the
// subject has two entries or more; otherwise the sheet stays as it is.
void addHistorySection(Report& sheet, const QVector<record::HistoryEntry>& entries);

} // namespace darvel::score
