#pragma once

#include "exportformat.h"

class QWidget;

namespace darvel::reports {

// The scoring window (with its previews, printing and the chart of a subject's record) and
// the writers of exported files need Qt PrintSupport, Qt PDF, Qt Charts, libxlsxwriter and
// ReadStat, which the main window does not. Darvel keeps them in modules/darvel-reports.so
// beside itself and loads it the first time one of them is used; tests and tools link the same
// code directly. The update window is there too: it alone needs Qt Network, whose loading
// would otherwise cost every start. This table is all the program sees of the module.
struct ReportsModule {
    int version;
    QWidget* (*openScoring)(); // shown, deleted on close
    bool (*exportToFile)(const QString& path, const record::ExportSelection& selection, QString* error);
    void (*showUpdate)(QWidget* parent); // modal, until it is closed
};

// Raised whenever the table changes, so a module left from another build is refused.
constexpr int reportsModuleVersion = 2;

// The scoring window, shown; nullptr when it cannot be opened, the user then told why.
QWidget* openScoringWindow(QWidget* parent);
// The update window, modal; when it cannot be opened the user is told why.
void showUpdateWindow(QWidget* parent);
// The program's export (the subject list's button and --export): the writers of the module.
bool exportToFile(const QString& path, const record::ExportSelection& selection, QString* error);

} // namespace darvel::reports

// The module's one entry point, looked up by this name.
extern "C" const darvel::reports::ReportsModule* darvelReportsModule();
