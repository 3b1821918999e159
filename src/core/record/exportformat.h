#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace darvel::record {

enum class ExportFormat { Csv, Xlsx, Sav };

// The format a file name asks for by its extension (.csv, .xlsx, .sav), if any.
std::optional<ExportFormat> formatForPath(const QString& path);

// Which rows an export holds: every subject, or the subjects a list view shows.
struct ExportSelection {
    bool history = false; // one row per scoring kept instead of one per subject
    // A condition on IDE rows as a view filters them (our own SQL with "?" for the value, or for
    // each value of a list); empty for all subjects.
    QString condition;
    QVariant value;
};

} // namespace darvel::record
