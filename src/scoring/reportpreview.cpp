#include "reportpreview.h"

#include "ui.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QToolBar>

namespace darvel::scoring {

namespace {
std::function<void(const Report&)> g_previewHandler;
} // namespace

bool savePdf(const Report& report, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && writePdf(report, &file, error) && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("پرونده‌ی PDF نوشته نشد.");
    return false;
}

void previewReport(const Report& report, QWidget* parent)
{
    if (g_previewHandler) {
        g_previewHandler(report);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    setUpPage(printer);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(report.title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter* p) { paintReport(report, p); });
    if (auto* bar = preview.findChild<QToolBar*>()) {
        bar->addSeparator();
        bar->addAction(QStringLiteral("ذخیره به صورت PDF"), &preview, [&] {
            QString path = shell::saveFileName(&preview, QStringLiteral("PDF"), report.title + QStringLiteral(".pdf"),
                                               QStringLiteral("PDF (*.pdf)"));
            if (path.isEmpty())
                return;
            if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                path += QStringLiteral(".pdf");
            QString error;
            if (!savePdf(report, path, &error))
                shell::message(&preview, error, QStringLiteral("Error"), shell::Icon::Warning);
        });
    }
    preview.exec();
}

namespace testing {
void setPreviewHandler(std::function<void(const Report&)> handler)
{
    g_previewHandler = std::move(handler);
}
} // namespace testing

} // namespace darvel::scoring
