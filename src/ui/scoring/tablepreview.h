#pragma once

#include "tablereport.h"
#include "workfolder.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QThread;
class QTimer;

namespace darvel::scoring {

class PagesView;
class PreviewBar;

// The preview of the table of all subjects. The table is written to a PDF file on a thread
// of its own while the window shows a progress bar, a cancel button and, as soon as it is
// laid out, the first page; then the whole file is shown, each page rendered when it comes
// into view and only a few kept, and can be printed or saved. Closing the window gives its
// memory back and removes the file.
class ReportPreview final : public QDialog {
    Q_OBJECT
public:
    ReportPreview(const score::TableJob& job, QWidget* parent);
    ~ReportPreview() override;

    bool isWriting() const { return m_thread != nullptr; }
    QString pdfPath() const { return m_pdfPath; }
    int pageCount() const;
    PagesView* view() const { return m_view; }
    QString pageText() const;
    QString zoomText() const;

    void cancel();
    void print();
    void savePdf();

signals:
    void written();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The job with its progress reported to this window and its cancel flag read from it.
    score::TableJob reporting(score::TableJob job);
    void start(std::function<score::JobResult(QString*)> work, const QString& status);
    void finished(score::JobResult result, const QString& error, bool printing);
    void showFirstPage(const QImage& image);
    void stopWork();
    void showState();
    // The zoom the pages are shown at, 1 = 100%, also while they are fitted to the window.
    double shownZoom() const;
    void zoomTo(double zoom);
    void fit(int mode);
    void turnPage(int by);

    score::TableJob m_job;
    // Without Qt PDF (tablepreview_pages.cpp) the shown page is drawn alone, at this state.
    enum Fit { Custom, FitWidth, FitPage };
    void showPage(int page);
    QScrollArea* m_scroll = nullptr;
    bool m_shown = false;
    int m_pageCount = 0, m_page = 1, m_fit = FitWidth;
    double m_zoom = 1, m_shownZoom = 1;
    base::WorkFolder m_dir;
    QString m_pdfPath;
    QThread* m_thread = nullptr;
    std::atomic_bool m_cancel{false};
    bool m_closing = false;
    std::atomic_int m_done{0}, m_total{0};
    std::unique_ptr<QPrinter> m_printer;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_firstPage = nullptr;
    PagesView* m_view = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_cancelButton = nullptr;
    PreviewBar* m_bar = nullptr;
    QTimer* m_tick = nullptr;
};

// Opens the preview of the table of all subjects over the window, and returns it.
ReportPreview* previewSubjectTable(const score::TableJob& job, QWidget* parent);

} // namespace darvel::scoring
