// For the tests and tools that link the scoring windows and the writers themselves.
#include "reportsmodule.h"

#include "frmklid.h"
#include "frmupdate.h"

namespace darvel::app {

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

} // namespace darvel::app
