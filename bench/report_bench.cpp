// Times the table of all subjects rendered to PDF, and writes both reports into a folder
// so they can be looked at:  report_bench [subjects=10000] [output folder=.]
#include "reportpreview.h"
#include "ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <sys/resource.h>

using namespace darvel::scoring;

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    darvel::shell::installFonts();
    const int n = argc > 1 ? QString(argv[1]).toInt() : 10000;
    const QDir out(argc > 2 ? QString(argv[2]) : QDir::currentPath());
    const char* groups = "ABCDEFG";
    QVector<QStringList> rows;
    for (int i = 0; i < n; ++i) {
        const int total = i % 40;
        rows.append({QString::number(i + 1), QString(QChar(groups[i % 7])), QString::number(20 + i % 50),
                     i % 2 ? QStringLiteral("زن") : QStringLiteral("مرد"), QStringLiteral("متأهل"),
                     QStringLiteral("کارشناسی ارشد"), i % 9 ? QString::number(total) : QString(),
                     i % 9 ? QStringLiteral("افسردگي متوسط(كمتر از شديد) وجود دارد") : QString()});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) { return a[1] < b[1]; });
    QImage logo(200, 160, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(30, 110, 160));
        p.drawEllipse(10, 10, 180, 140);
    }
    QElapsedTimer t;
    t.start();
    const Report table = subjectTable(rows, QStringLiteral("کلینیک روان‌شناسی مهر"),
                                      QStringLiteral("تهران، خیابان آزادی، پلاک ۱۲"), logo);
    savePdf(table, out.filePath("table.pdf"));
    const qint64 ms = t.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    printf("table of %d subjects: %d pages, %lld ms, peak memory %ld MB\n", n, int(table.pages.size()), ms,
           usage.ru_maxrss / 1024);
    SubjectDetails d{"12", "مریم", "احمدی", "زن", "34", "متأهل", "کارشناسی", "1405/09/27", "10:15:00"};
    savePdf(resultSheet(d, "9", QStringLiteral(" افسردگي متوسط(بيشتر از خفيف) وجود دارد "),
                        QStringLiteral("تهران، خیابان آزادی، پلاک ۱۲"), logo),
            out.filePath("sheet.pdf"));
    return 0;
}
