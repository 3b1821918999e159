#pragma once

#include <QWidget>

class QAbstractScrollArea;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace darvel::scoring {

// How much one press of + or − zooms a preview.
constexpr double previewZoomStep = 1.25;

// The toolbar both report previews share, from the right edge: the page number, the previous
// and next page, zooming out, the zoom, zooming in, the whole page, the page's width, then at
// the far end print, save as PDF and exit. Its controls are named after the preview (prefix
// "Sheet": "SheetPage", "SheetPrevious", … "SheetClose"); numbers are in the reader's digits.
class PreviewBar final : public QWidget {
    Q_OBJECT
public:
    PreviewBar(const QString& prefix, QWidget* parent);

    // page counts from 1; zoom 1 is 100%
    void showState(int page, int pages, double zoom);
    QString pageText() const;
    QString zoomText() const;
    QPushButton* printButton() const { return m_print; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }
    // Where a preview shows what it is busy with (a progress bar, a cancel button): between the
    // zoom and the print button.
    QHBoxLayout* workArea() const { return m_work; }
    // The page and zoom controls, off while there is nothing to page through or zoom.
    void setViewEnabled(bool on);

    // Takes the preview's keys when they reach the widget (the view, the window): + and =
    // zoom in, − zooms out, PgUp and PgDn turn the page. A scroll area would otherwise
    // scroll by a screen on PgUp and PgDn.
    void takeKeysOf(QWidget* widget);

signals:
    void previousPage();
    void nextPage();
    void zoomIn();
    void zoomOut();
    void fitPage();
    void fitWidth();
    void printRequested();
    void saveRequested();
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_page = nullptr;
    QLabel* m_zoom = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QList<QWidget*> m_viewControls;
    QHBoxLayout* m_work = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
};

// Scrolls a view of a page sideways so that the page's right edge, where every Persian line
// begins, is in view: after a zoom, and when the page first shows.
void showRightEdge(QAbstractScrollArea* view);

} // namespace darvel::scoring
