#include "exitpro.h"

#include "artwork.h"
#include "frm1.h"
#include "frmbackup.h"
#include "hoverbutton.h"
#include "ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace darvel::backup {

exitpro* exitpro::instance()
{
    // The confirmation is a window of its own: the one still open (hidden behind the backup
    // window, say) is found among the application's windows, unless it was cancelled.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<exitpro*>(w); open && !open->m_cancelled)
            return open;
    return new exitpro;
}

exitpro::exitpro(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("exitpro"));
    setWindowTitle(QStringLiteral("تهيه نسخه پشتيبان"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(4800), shell::twips(2760));
    // The teal of the question's band, over a light body that holds the choice and the buttons: the
    // family of the skins, flat, with one corner radius.
    setStyleSheet(QStringLiteral(
        "#exitpro { border: 1px solid #0a6d6d; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 rgb(0, 192, 192), stop:0.37 rgb(0, 192, 192), stop:0.372 #f2fbfb, stop:1 #f2fbfb); }"
        "#exitpro QLabel { background: transparent; color: #00292b; }"
        "#exitpro QCheckBox { background: transparent; color: #183030; padding: 1px 4px;"
        " border: 2px solid transparent; border-radius: 4px; }"
        "#exitpro QCheckBox:focus { border: 2px solid #0b6b6b; }"
        "#exitpro QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid #0b6b6b;"
        " border-radius: 4px; background: #ffffff; }"
        "#exitpro QCheckBox::indicator:checked { background: #0b6b6b; image: url(:/skins/tick-ffffff.svg); }"));

    auto* question = shell::label(this, QStringLiteral("Label1"),
                                  QStringLiteral("آيا براي خروج از برنامه اطمينان داريد"), {120, 300, 4080, 600});
    // what the window asks, at its right as Persian reads
    auto* badge = shell::label(this, QStringLiteral("questionBadge"), QString(), {4230, 315, 450, 450});
    badge->setPixmap(artwork::questionBadge(shell::twips(450)));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    QFont bold = question->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    question->setFont(bold);
    question->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_check = shell::checkBox(this, QStringLiteral("Check1"), windowTitle(), {1200, 1080, 2400, 420});
    m_check->setLayoutDirection(Qt::RightToLeft);
    {
        // Centred under the question for the longer of the two texts it blinks between, so
        // the box and its text stand where the eye expects them and do not jump.
        ensurePolished();
        m_check->ensurePolished();
        int wide = 0;
        for (const QString& text : {QStringLiteral(" تهيه نسخه پشتيبان"), QStringLiteral("پشتيبان گيري")}) {
            m_check->setText(text);
            wide = qMax(wide, m_check->sizeHint().width());
        }
        m_check->setText(windowTitle());
        wide = qMin(wide + 4, width());
        m_check->setGeometry((width() - wide) / 2, m_check->y(), wide, m_check->height());
    }

    m_confirm = new shell::HoverButton(this, QStringLiteral("k1"), QStringLiteral("k2"), artwork::confirmButton(false),
                                       artwork::confirmButton(true));
    m_confirm->setTwipsGeometry(2640, 1800, 1440, 525);
    m_cancel = new shell::HoverButton(this, QStringLiteral("C1"), QStringLiteral("C2"), artwork::cancelButton(false),
                                      artwork::cancelButton(true));
    m_cancel->setTwipsGeometry(720, 1800, 1440, 525);
    m_confirm->setAccessibleName(QStringLiteral("تأیید"));
    m_cancel->setAccessibleName(QStringLiteral("انصراف"));
    connect(m_confirm, &shell::HoverButton::clicked, this, &exitpro::confirm);
    connect(m_cancel, &shell::HoverButton::clicked, this, &exitpro::cancel);

    auto* escape = new QPushButton(this);
    escape->setObjectName(QStringLiteral("Command1"));
    escape->setFocusPolicy(Qt::NoFocus);
    escape->setGeometry(-200, -200, 10, 10);
    connect(escape, &QPushButton::clicked, this, &exitpro::confirm);

    // The caption alternates between two texts, and the check box shows it.
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer3 = new QTimer(this);
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    auto* animate = new QTimer(this);
    animate->setObjectName(QStringLiteral("tmCaptionAnimate"));
    for (QTimer* t : {m_timer2, m_timer3, animate})
        t->setInterval(500);
    connect(m_timer2, &QTimer::timeout, this, [this] {
        setWindowTitle(QStringLiteral(" تهيه نسخه پشتيبان"));
        m_timer3->start();
        m_timer2->stop();
    });
    connect(m_timer3, &QTimer::timeout, this, [this] {
        setWindowTitle(QStringLiteral("پشتيبان گيري"));
        m_timer2->start();
        m_timer3->stop();
    });
    connect(animate, &QTimer::timeout, this, [this] { m_check->setText(windowTitle()); });
    m_timer2->start();
    m_timer3->start();
    animate->start();

    shell::placeAt(this, 5000, 4500);
    m_confirm->reset();
    m_cancel->reset();
}

void exitpro::confirm()
{
    if (!m_check->isChecked()) {
        shell::endProgram();
        return;
    }
    auto* window = new Frmbackup;
    window->show();
    window->activateWindow();
    hide();
}

void exitpro::cancel()
{
    // The next exit asks anew, even before this window is gone.
    m_cancelled = true;
    mainwindow::showMainWindow();
    close();
}

void exitpro::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Borderless windows get no focus from the desktop by themselves. The keyboard starts on
    // the backup box, where the focus shows and Space ticks it; Esc passes on to the window.
    activateWindow();
    m_check->setFocus();
}

void exitpro::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        confirm();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace darvel::backup
