/*
 * Shows a small frameless notice that the theme was changed, dressed in that theme. The
 * constructor reads the theme's name from the stored settings, places two lines of text and a
 * picture button, and applies the theme last, when the widgets exist. The button, a hidden second
 * button and four keys all lead to acknowledge, which brings up the main window and closes this
 * one.
 */
#include "frmskin.h"

#include "artwork.h"
#include "frm1.h"
#include "hoverbutton.h"
#include "theme.h"
#include "ui.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace darvel::settings {

Frmskin::Frmskin(QWidget* parent) : QWidget(parent), m_themeView(store::Db::Main, QStringLiteral("Theme"))
{
    setObjectName(QStringLiteral("Frmskin"));
    setWindowTitle(QStringLiteral("Skin"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    // Dressed by the theme like every themed window: it shows the theme just chosen.
    setProperty("themed", true);
    setFocusPolicy(Qt::StrongFocus);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(4185), shell::twips(3240));

    // A hidden field holds the theme's name; ApplyTheme below reads it from there.
    m_theme = new QLineEdit(m_themeView.text(QStringLiteral("TH")), this);
    m_theme->setObjectName(QStringLiteral("Text1"));
    m_theme->hide();

    QFont font = this->font();
    font.setPointSizeF(13.5);
    font.setBold(true);
    const char* const lines[] = {"تغييرات با موفقيت به پايان رسيد", "تعويض تم"};
    // Paired with the texts by index: the first text stands at 1200, the second above it at 300.
    const int tops[] = {1200, 300};
    for (int i = 0; i < 2; ++i) {
        auto* label = shell::label(this, QStringLiteral("Label3_%1").arg(i), QString::fromUtf8(lines[i]),
                                   {120, tops[i], 3945, 800});
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TranslucentBackground);
        // Clicks on the text go through to the window beneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    m_confirm = new shell::HoverButton(this, QStringLiteral("k1"), QStringLiteral("k2"), artwork::confirmButton(false),
                                       artwork::confirmButton(true));
    m_confirm->setTwipsGeometry(1372, 2340, 1440, 525);
    m_confirm->setAccessibleName(QStringLiteral("تأیید"));
    connect(m_confirm, &shell::HoverButton::clicked, this, &Frmskin::acknowledge);

    auto* escape = new QPushButton(this);
    escape->setObjectName(QStringLiteral("Command1"));
    escape->setFocusPolicy(Qt::NoFocus);
    // Placed wholly outside the window, so it is never seen.
    escape->setGeometry(-200, -200, 10, 10);
    connect(escape, &QPushButton::clicked, this, &Frmskin::acknowledge);

    shell::placeAt(this, 5000, 3500);
    themes::ApplyTheme(this, m_theme->text());
    // Checked after ApplyTheme: if that left no style sheet, the window gets plain colours of its
    // own.
    if (styleSheet().isEmpty())
        setStyleSheet(QStringLiteral("#Frmskin { background: rgb(0, 192, 192); }"
                                     "#Frmskin QLabel { background: transparent; color: #003040; }"));
    m_confirm->reset();
}

void Frmskin::acknowledge()
{
    // Several inputs lead here, so a second one before the window is gone does nothing.
    if (m_done)
        return;
    m_done = true;
    // The main window is asked for before this one closes.
    mainwindow::showMainWindow();
    close();
}

void Frmskin::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Borderless windows get no focus from the desktop by themselves; Esc must reach this one.
    activateWindow();
    // The window itself takes the focus, so keys arrive in keyPressEvent below.
    setFocus();
}

void Frmskin::keyPressEvent(QKeyEvent* event)
{
    // The window asks nothing: Esc, Enter and Space all acknowledge it.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        acknowledge();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace darvel::settings
