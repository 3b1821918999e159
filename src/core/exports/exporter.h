#pragma once

#include "exportformat.h"

#include <QString>

class QIODevice;

namespace darvel::exports {

using record::ExportFormat;
using record::ExportSelection;

// Writes one row per subject (or per history entry) with the code, the details, the 13 item
// scores, the total, the band and the attention flag, in the subjects' stored order.
bool exportSubjects(QIODevice* out, ExportFormat format, const ExportSelection& selection, QString* error = nullptr);

// Writes the export to a temporary file beside the path and renames it into place; a failure
// leaves no file behind and says why in Persian. The format comes from the extension.
bool exportToFile(const QString& path, const ExportSelection& selection, QString* error = nullptr);

} // namespace darvel::exports
