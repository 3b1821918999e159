#pragma once

#include "tableview.h"

#include <QWidget>

class QLineEdit;

namespace darvel::shell {
class HoverButton;
}

namespace darvel::settings {

// The small borderless window that confirms a theme change, shown in the new theme.
// Acknowledging it brings back a new main window.
class Frmskin final : public QWidget {
    Q_OBJECT
public:
    explicit Frmskin(QWidget* parent = nullptr);

    shell::HoverButton* confirm() const { return m_confirm; }
    void acknowledge();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    store::TableView m_themeView;
    QLineEdit* m_theme = nullptr;
    shell::HoverButton* m_confirm = nullptr;
    bool m_done = false;
};

} // namespace darvel::settings
