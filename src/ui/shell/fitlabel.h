#pragma once

#include <QLabel>

namespace darvel::shell {

// A one-line label for a text of any length (a clinic's name): drawn at its own size when it
// fits, smaller down to a floor when it does not, and shortened at its end with "…" when even the
// floor is too wide; then its tool tip holds the whole text. text() is always the whole text.
class FitLabel final : public QLabel {
    Q_OBJECT
public:
    FitLabel(QWidget* parent, qreal floorPointSize);

    // What is drawn, in which font.
    QString shownText() const;
    QFont shownFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit() const;

    qreal m_floor;
    mutable QString m_fittedFor;
    mutable QFont m_fittedFont;
    mutable QSize m_fittedSize;
    mutable QString m_shown;
    mutable QFont m_shownFont;
};

} // namespace darvel::shell
