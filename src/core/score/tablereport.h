#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QIODevice;
class QPagedPaintDevice;

namespace darvel::score {

// What the table of all subjects prints besides the rows.
struct TableHeading {
    QString clinicName;
    QString address;
    QImage logo;
};

struct TableJob {
    // The main database file; the job reads it on a connection of its own, read-only, so it
    // can run on any thread.
    QString databasePath;
    // Instead of a file: the connection (by name) whose server the job connects to on a
    // connection of its own, while the records are on a server.
    QString serverConnection;
    TableHeading heading;
    // Pages outside this range (counted from 1) are laid out but not painted; 0: no limit.
    int fromPage = 0, toPage = 0;
    // Called after every row with the rows done and the rows in all; returning false
    // cancels the job.
    std::function<bool(int done, int total)> progress;
    // Called once with the first page (or page imagePage) drawn at this width in pixels, as
    // soon as it is laid out.
    std::function<void(const QImage& firstPage)> firstPage;
    int firstPageWidth = 800;
    int imagePage = 1;
};

enum class JobResult { Done, Cancelled, Failed };

// Reads every subject sorted by group (in stored order within a group), lays the table
// out a page at a time and paints it onto the device, so memory stays that of one page
// whatever the number of subjects.
JobResult paintSubjectTable(const TableJob& job, QPagedPaintDevice* device, QString* error);

// Writes the table as an A4 PDF to a device open for writing.
JobResult writeSubjectTablePdf(const TableJob& job, QIODevice* device, QString* error);
// Writes the table as a PDF file. The file appears at the path only when it is complete:
// a cancelled or failed job (a full disk) leaves nothing there, and an earlier file of that
// name as it was.
JobResult saveSubjectTablePdf(const TableJob& job, const QString& path, QString* error);

} // namespace darvel::score
