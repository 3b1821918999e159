#include "exportformat.h"

#include <QFileInfo>

namespace darvel::record {

// Apart from the writers: the subject list checks a chosen name before anything is loaded.
std::optional<ExportFormat> formatForPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return ExportFormat::Csv;
    if (suffix == QLatin1String("xlsx"))
        return ExportFormat::Xlsx;
    if (suffix == QLatin1String("sav"))
        return ExportFormat::Sav;
    return std::nullopt;
}

} // namespace darvel::record
