#pragma once

#include <QColor>
#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QTimer;

namespace darvel::mainwindow {

// The about window: scrolling about lines, a colour cycle and the credit animation,
// each on its own timer, all starting afresh at every opening.
class About final : public QDialog {
    Q_OBJECT
public:
    explicit About(QWidget* parent = nullptr);

    static QStringList aboutLines(); // the 11 lines, numbered 1 to 11
    static QString spreadCredit();

    int lineCounter() const { return m_counter; }
    int labelTop(int index) const { return m_tops[index]; } // twips, index 0 … 3
    QLabel* label(int index) const { return m_labels[index]; }

    // One tick of each animation (the timers call these).
    void scrollTick();
    void colourTick();
    void creditTick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setLineColour(int line, const QColor& colour);
    QLabel* m_labels[4] = {};
    int m_tops[4] = {1920, 2640, 3240, 3840};
    int m_counter = 4;
    int m_colourIndex = 0;
    QStringList m_lines;
    QLineEdit* m_credit = nullptr;
    QString m_search;
    QString m_replacement;
};

} // namespace darvel::mainwindow
