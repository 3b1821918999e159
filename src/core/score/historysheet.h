#pragma once

#include "history.h"
#include "report.h"

namespace darvel::score {

// The note under the all-subjects table that explains its coloured rows.
QString flaggedRowsNote();
// The boxed line of the result sheet asking for the clinician's attention today.
void addAttentionBox(Report& sheet);
// The sheet's second section: the progress chart and the table of the entries, when the
// subject has two entries or more; otherwise the sheet stays as it is.
void addHistorySection(Report& sheet, const QVector<record::HistoryEntry>& entries);

} // namespace darvel::score
