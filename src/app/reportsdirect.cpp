// For the tests and tools that link the scoring windows and the writers themselves.
#include "reportsmodule.h"

#include "frmklid.h"

namespace darvel::app {

QWidget* openScoringWindow(QWidget*)
{
    auto* w = new scoring::FrmkLID;
    w->show();
    return w;
}

} // namespace darvel::app
