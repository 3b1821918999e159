#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMargins>

class QPdfDocument;

namespace darvel::scoring {

// The pages of a long PDF one below the other, every page the size of the first (the table of
// all subjects is A4 throughout). Unlike a general PDF view it never asks the file for every
// page's size, which loads each page: of a table of a million subjects, 25,000 pages and
// 150 MB. It renders a page only when it comes into view, keeps the few last shown, and
// reopens the file now and then, so what the file's pages cost stays bounded however far
// the reader scrolls.
class PagesView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { Custom, FitToWidth, FitInView };

    explicit PagesView(QWidget* parent = nullptr);
    ~PagesView() override;

    bool load(const QString& path);
    void clear();
    int pageCount() const { return m_pages; }
    // The size of a page in points (1/72 inch).
    QSizeF pagePointSize() const { return m_pointSize; }

    int currentPage() const { return m_current; }
    void jumpToPage(int page);

    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode);
    // 1 is 100%: a page as large on the screen as on paper.
    double zoomFactor() const { return m_zoom; }
    void setZoomFactor(double zoom);
    QMargins documentMargins() const { return m_margins; }
    int pageSpacing() const { return m_spacing; }

    // Pages rendered and kept for the next paint.
    int keptPages() const { return int(m_images.size()); }

signals:
    void currentPageChanged(int page);
    void zoomFactorChanged(double zoom);
    void zoomModeChanged(ZoomMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    QSize pagePixels() const;
    int pageTop(int page) const;
    void relayout();
    void followScroll();
    QImage pageImage(int page, const QSize& size);

    QPdfDocument* m_document = nullptr;
    QString m_path;
    int m_pages = 0;
    QSizeF m_pointSize;
    ZoomMode m_mode = ZoomMode::FitToWidth;
    double m_zoom = 1;
    QMargins m_margins{6, 6, 6, 6};
    int m_spacing = 6;
    int m_current = 0;
    QHash<int, QImage> m_images;
    QList<int> m_recent; // the kept pages, the last shown last
    int m_renderedSinceLoad = 0;
    QSize m_laidOutFor;
};

} // namespace darvel::scoring
