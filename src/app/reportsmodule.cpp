// The entry point of darvel-reports.so.
#include "reportsmodule.h"

#include "frmklid.h"
#include "frmupdate.h"

namespace {

// The window is shown and returned at once, without waiting for it to close.
QWidget* openScoring()
{
    auto* w = new darvel::scoring::FrmkLID;
    w->show();
    return w;
}

bool exportToFile(const QString& path, const darvel::record::ExportSelection& selection, QString* error)
{
    return darvel::record::exportToFile(path, selection, error);
}

// Blocks until the window is closed.
void showUpdate(QWidget* parent)
{
    darvel::update::FrmUpdate window(parent);
    window.exec();
}

} // namespace

// C linkage keeps the symbol's name unmangled, so it can be looked up by name in the library. The
// table is static: the pointer holds as long as the library stays loaded.
extern "C" __attribute__((visibility("default"))) const darvel::app::ReportsModule* darvelReportsModule()
{
    static const darvel::app::ReportsModule module{darvel::app::reportsModuleVersion, openScoring, exportToFile,
                                                   showUpdate};
    return &module;
}
