// The entry point of darvel-reports.so.
#include "reportsmodule.h"

#include "exporter.h"
#include "frmklid.h"
#include "frmupdate.h"

namespace {

QWidget* openScoring()
{
    // Made without a parent; WA_DeleteOnClose frees it, so the returned pointer holds only until
    // the window closes.
    auto* w = new darvel::scoring::FrmkLID;
    w->show();
    return w;
}

void showUpdate(QWidget* parent)
{
    darvel::update::FrmUpdate window(parent);
    window.exec();
}

} // namespace

extern "C" Q_DECL_EXPORT const darvel::reports::ReportsModule* darvelReportsModule()
{
    // Static because the loader keeps the returned pointer; the values must follow the member
    // order of ReportsModule.
    static const darvel::reports::ReportsModule module{darvel::reports::reportsModuleVersion, openScoring,
                                                       darvel::exports::exportToFile, showUpdate};
    return &module;
}
