#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class QIODevice;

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

// Writes one row per subject (or per history entry) with the code, the details, the 13 item
// scores, the total, the band and the attention flag, in the subjects' stored order.
bool exportSubjects(QIODevice* out, ExportFormat format, const ExportSelection& selection, QString* error = nullptr);

// Writes the export to a temporary file beside the path and renames it into place; a failure
// leaves no file behind and says why in Persian. The format comes from the extension.
bool exportToFile(const QString& path, const ExportSelection& selection, QString* error = nullptr);

} // namespace darvel::record
