#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QPagedPaintDevice;
class QWidget;

namespace darvel::scoring {

// A report as pages of positioned texts, lines, fills and pictures, in twips.
struct ReportItem {
    enum Kind { Text, Line, Fill, Picture } kind = Text;
    QRect rect;
    QString text;
    int pointSize = 10;
    bool bold = false;
    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter;
    bool wrap = false;
    QColor color = Qt::black;
    QImage picture;
};

struct Report {
    QString title;
    int width = 0; // twips the layout spans; the page is scaled to fit it
    int height = 0;
    QVector<QVector<ReportItem>> pages;
};

struct SubjectDetails {
    QString code, first, last, sex, age, marital, education, date, time;
};

// The details line of the result sheet: "کد:" code, then each field after four spaces.
QString detailsLine(const SubjectDetails& d);
// The one-subject result sheet.
Report resultSheet(const SubjectDetails& details, const QString& total, const QString& sentence,
                   const QString& address, const QImage& logo);
// The table of all subjects: rows of (Code, Group, Sen, Jens, Taahol, Tahsil, Kol, comment), given
// in print order; a ninth value "1" marks the row of a subject whose answer needs attention.
Report subjectTable(const QVector<QStringList>& rows, const QString& clinicName, const QString& address,
                    const QImage& logo);

void paintReport(const Report& report, QPagedPaintDevice* device);
bool writePdf(const Report& report, const QString& path, QString* error = nullptr);
// Shows the report in a print-preview window, from which it can be printed or saved as PDF.
void previewReport(const Report& report, QWidget* parent);

namespace testing {
// Replaces the preview window, so a test can look at the report instead.
void setPreviewHandler(std::function<void(const Report&)> handler);
} // namespace testing

} // namespace darvel::scoring
