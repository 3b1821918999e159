#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;
class QPagedPaintDevice;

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
Report resultSheet(const SubjectDetails& details, const QString& total, const QString& sentence, const QString& address,
                   const QImage& logo);
// The table of all subjects: rows of (Code, Group, Sen, Jens, Taahol, Tahsil, Kol, comment),
// given in print order.
Report subjectTable(const QVector<QStringList>& rows, const QString& clinicName, const QString& address,
                    const QImage& logo);

// The rows of the subject table in print order: by group, table order within a group.
QVector<QStringList> inPrintOrder(QVector<QStringList> rows);

void paintReport(const Report& report, QPagedPaintDevice* device);
// Writes the report as an A4 PDF to a device open for writing.
bool writePdf(const Report& report, QIODevice* device, QString* error = nullptr);

} // namespace darvel::scoring
