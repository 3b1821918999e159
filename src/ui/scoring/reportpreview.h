#pragma once

#include "report.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;
class QWidget;

namespace darvel::scoring {

class PreviewBar;

// The notice that a report was saved, naming the file.
QString savedNotice(const QString& path);

// Writes the report as a PDF file; the file appears whole or not at all.
bool savePdf(const score::Report& report, const QString& path, QString* error = nullptr);

// The preview of a report of a page or a few (the result sheet): the pages as the printer
// gets them, with the page number and the zoom in the reader's digits; printed through the
// print dialog, or saved as PDF.
class SheetPreview final : public QDialog {
    Q_OBJECT
public:
    SheetPreview(const score::Report& report, QWidget* parent);
    ~SheetPreview() override;

    QPrintPreviewWidget* view() const { return m_view; }
    QString pageText() const;
    QString zoomText() const;

    void print();
    void savePdf();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showState();
    void zoomBy(double factor);
    void turnPage(int by);
    void showRightEdge();

    score::Report m_report;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_view = nullptr;
    PreviewBar* m_bar = nullptr;
};

// Shows the report in the preview window, from which it can be printed or saved as PDF;
// returns when the window has closed.
void previewReport(const score::Report& report, QWidget* parent);

namespace testing {
// Replaces the preview window, so a test can look at the report instead.
void setPreviewHandler(std::function<void(const score::Report&)> handler);
} // namespace testing

} // namespace darvel::scoring
