// For the tests and tools that link the scoring windows and the writers themselves.
#include "reportsmodule.h"

#include "exporter.h"
#include "frmklid.h"
#include "frmupdate.h"

namespace darvel::reports {

QWidget* openScoringWindow(QWidget*)
{
    auto* w = new scoring::FrmkLID;
    w->show();
    return w;
}

void showUpdateWindow(QWidget* parent)
{
    update::FrmUpdate window(parent);
    window.exec();
}

bool exportToFile(const QString& path, const record::ExportSelection& selection, QString* error)
{
    return exports::exportToFile(path, selection, error);
}

} // namespace darvel::reports
