#pragma once

#include "report.h"

#include <QString>

#include <functional>

class QWidget;

namespace darvel::scoring {

// Writes the report as a PDF file; the file appears whole or not at all.
bool savePdf(const Report& report, const QString& path, QString* error = nullptr);
// Shows the report in a print-preview window, from which it can be printed or saved as PDF.
void previewReport(const Report& report, QWidget* parent);

namespace testing {
// Replaces the preview window, so a test can look at the report instead.
void setPreviewHandler(std::function<void(const Report&)> handler);
} // namespace testing

} // namespace darvel::scoring
