/*
 * Scripts the test window from a test: the script is queued before the click that opens the
 * window, and the helpers press buttons, pick options and read a field by object name.
 */
#pragma once

#include "darvelapp.h"
#include "frm1.h"
#include "frmtest.h"
#include "ui.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

// Opens the test window for a code through the main window and runs the script in it.
template <typename F> inline void inTestWindow(const QString& code, F script)
{
    darvel::app::installHooks();
    auto* main = darvel::mainwindow::showMainWindow();
    darvel::shell::testing::queueAnswer(code);
    // The timer fires only once an event loop runs, so it has to be queued before the click.
    QTimer::singleShot(0, [script] {
        darvel::questionnaire::FrmTest* w = darvel::questionnaire::FrmTest::instance();
        QVERIFY(w && w->isVisible());
        script(w);
        // The script may already have closed the window itself.
        if (w->isVisible())
            w->reject();
    });
    main->command("Command2")->click();
    delete main;
}

inline void click(QWidget* w, const char* name)
{
    w->findChild<QPushButton*>(name)->click();
}

inline void pick(QWidget* w, int position)
{
    w->findChild<QRadioButton*>(QString("Option%1").arg(position))->click();
}

inline QString itemNumber(QWidget* w)
{
    return w->findChild<QLineEdit*>("Text6")->text();
}
