/*
 * Runs outside programs and collects their output; csvRows uses this to have Python parse a file
 * and return its rows as JSON, so quoting and line breaks inside fields survive the trip.
 */
#include "readback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

QByteArray runProgram(const QString& program, const QStringList& args, int* code, const QString& dir)
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    p.waitForFinished(60000);
    if (code)
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

QList<QStringList> csvRows(const QString& path)
{
    // newline='' leaves line breaks in fields untouched, and utf-8-sig drops a leading byte order
    // mark. If Python rejects the file it prints no JSON, and the result is an empty list.
    const QByteArray json = runProgram("python3", {"-c",
                                                   "import csv, json, sys\n"
                                                   "csv.field_size_limit(sys.maxsize)\n"
                                                   "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                                   "    print(json.dumps(list(csv.reader(f, strict=True))))\n",
                                                   path});
    QList<QStringList> rows;
    for (const QJsonValue& r : QJsonDocument::fromJson(json).array()) {
        QStringList row;
        for (const QJsonValue& c : r.toArray())
            row << c.toString();
        rows << row;
    }
    return rows;
}
