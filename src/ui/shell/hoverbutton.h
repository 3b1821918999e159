#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

namespace darvel::shell {

// A picture button made of two pictures stacked in one place: the normal one shows until
// the mouse moves over it, then the highlighted one replaces it until the mouse moves
// over the window's background again. Only the highlighted picture reacts to a click,
// so a click always follows a hover.
class HoverButton final : public QObject {
    Q_OBJECT
public:
    HoverButton(QWidget* window, const QString& normalName, const QString& highlightedName, const QPixmap& normal,
                const QPixmap& highlighted);

    // Places both pictures, in twips.
    void setTwipsGeometry(int left, int top, int width, int height);
    // The name a screen reader says for both pictures.
    void setAccessibleName(const QString& name);
    // Back to the normal picture.
    void reset();
    bool isHighlighted() const;
    QLabel* normal() const { return m_normal; }
    QLabel* highlighted() const { return m_highlighted; }

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QLabel* m_normal;
    QLabel* m_highlighted;
};

} // namespace darvel::shell
