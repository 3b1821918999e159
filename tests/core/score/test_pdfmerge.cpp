/*
 * Writes small PDF parts, joins them with mergePdfParts() and reads the result back through the
 * command line tools pdfinfo and pdftotext, which have to be installed for the first test to pass.
 * Each entry of the order names the part that gives the next page, and a part's own pages are used
 * up from its first on. The second test hands in foreign files and wrong page counts and expects a
 * refusal with an error text.
 */
#include "pdfmerge.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace darvel;

// PDF files written apart by Qt's writer, joined into one: the pages in the order asked, each
// with its own fonts, the text in ordinary letters, and a part of another form refused.
class TestPdfMerge : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, so later rows write over the part files and whole.pdf of
    // earlier ones.
    QTemporaryDir m_dir;

    // A part whose pages read "part P page N" with a Persian word in joined letters; each part
    // in a face of its own.
    QString writePart(int part, int pages)
    {
        const QString path = m_dir.filePath(QStringLiteral("part-%1.pdf").arg(part));
        QPdfWriter writer(path);
        writer.setTitle(QStringLiteral("گزارش"));
        QPainter p(&writer);
        QFont font = QGuiApplication::font();
        font.setPointSize(14);
        // Odd parts are bold, so parts 0 and 1 carry different fonts and a join that gave one the
        // font of the other could show in the text read back.
        font.setBold(part % 2 == 1);
        p.setFont(font);
        for (int n = 0; n < pages; ++n) {
            // A writer already stands on its first page. Calling newPage() for n = 0 as well would
            // put an empty page in front and shift the page numbers.
            if (n > 0)
                writer.newPage();
            p.drawText(QPointF(500, 800), QStringLiteral("part%1page%2 سلام").arg(part).arg(n));
        }
        // Ends the document, so the file is complete before its path is handed to the join.
        p.end();
        return path;
    }

    // A file in the form Qt writes but for an outline in its catalog, which a join would lose.
    static QByteArray withOutlines()
    {
        QByteArray pdf = "%PDF-1.4\n";
        // An object's number is its place in this list plus one, and the references 2 0 R and 3 0
        // R depend on that order.
        const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
                                        "<< /Type /Pages /Kids [] /Count 0 >>", "<< /Type /Outlines /Count 0 >>"};
        QList<qsizetype> offsets;
        for (int i = 0; i < objects.size(); ++i) {
            // The cross-reference table holds byte offsets from the start of the file, so each is
            // noted just before its object is added. The first is 9, the length of the header
            // line.
            offsets << pdf.size();
            pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
        }
        const qsizetype xref = pdf.size();
        // Object 0 heads the list of free objects, hence four entries for three objects. Every
        // entry must be exactly 20 bytes long, which is why a blank stands before each line break
        // and offset 9 is padded to 0000000009.
        pdf += "xref\n0 4\n0000000000 65535 f \n";
        for (qsizetype o : offsets)
            pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return pdf;
    }

    static QString pageText(const QString& pdf, int page)
    {
        QProcess p;
        // The last argument sends the text to standard output. If the tool can't start, the text
        // is empty and the caller's comparison fails.
        p.start(QStringLiteral("pdftotext"),
                {"-f", QString::number(page), "-l", QString::number(page), "-enc", "UTF-8", pdf, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void pagesComeInTheOrderGiven_data()
    {
        QTest::addColumn<QVector<int>>("pagesOfPart");
        QTest::addColumn<QVector<int>>("order"); // the part of each page of the whole
        QTest::newRow("one part") << QVector<int>{3} << QVector<int>{0, 0, 0};
        QTest::newRow("three parts, every third page") << QVector<int>{2, 2, 1} << QVector<int>{0, 1, 2, 0, 1};
        // The pages are part 1 page 0, part 1 page 1, part 0 page 0 and part 1 page 2: a part
        // resumes where it stopped.
        QTest::newRow("parts one after the other") << QVector<int>{1, 3} << QVector<int>{1, 1, 0, 1};
    }
    void pagesComeInTheOrderGiven()
    {
        QFETCH(QVector<int>, pagesOfPart);
        QFETCH(QVector<int>, order);
        QStringList parts;
        for (int k = 0; k < pagesOfPart.size(); ++k)
            parts << writePart(k, pagesOfPart.at(k));
        const QString whole = m_dir.filePath(QStringLiteral("whole.pdf"));
        QFile out(whole);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QString error;
        QVERIFY2(score::mergePdfParts(parts, order, &out, &error), qPrintable(error));
        // Puts the buffered bytes on disk before the tools open the file by its path.
        out.close();

        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {whole});
        QVERIFY(info.waitForFinished(30000));
        // Error output is added because pdfinfo writes its "Syntax" complaints there and can still
        // exit with 0.
        const QString facts = QString::fromUtf8(info.readAllStandardOutput() + info.readAllStandardError());
        QCOMPARE(info.exitCode(), 0);
        QVERIFY2(facts.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(order.size()))),
                 qPrintable(facts));
        QVERIFY2(facts.contains(QStringLiteral("گزارش")), qPrintable(facts)); // the first part's title
        QVERIFY2(!facts.contains(QStringLiteral("Syntax")), qPrintable(facts));
        // Counts the pages already used of each part, which gives the page number to expect when
        // the part comes up again.
        QVector<int> taken(pagesOfPart.size(), 0);
        for (int i = 0; i < order.size(); ++i) {
            const QString text = pageText(whole, i + 1);
            const QString expected = QStringLiteral("part%1page%2").arg(order.at(i)).arg(taken[order.at(i)]++);
            QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(text)));
            // the joined letters read back as the letters typed
            QVERIFY2(text.contains(QStringLiteral("سلام")), qPrintable(text));
            // This range holds the Arabic presentation forms, letters already shaped for their
            // place in a word. Finding one would mean that the PDF yields glyph shapes instead of
            // the plain letters a search needs.
            for (QChar c : text)
                QVERIFY2(c.unicode() < 0xFB50 || c.unicode() > 0xFEFF, qPrintable(text));
        }
    }

    void partsOfAnotherFormOrCountAreRefused_data()
    {
        QTest::addColumn<QByteArray>("foreign"); // empty: a part of Qt's own
        QTest::addColumn<QVector<int>>("order");
        QTest::newRow("not a PDF") << QByteArray("plain text\n") << QVector<int>{0};
        // This file has no pages and none are asked for, so a wrong count can't be the cause of
        // the refusal.
        QTest::newRow("a catalog with more than pages") << withOutlines() << QVector<int>{};
        QTest::newRow("more pages asked than held") << QByteArray() << QVector<int>{0, 0, 0};
        QTest::newRow("fewer pages asked than held") << QByteArray() << QVector<int>{0};
    }
    void partsOfAnotherFormOrCountAreRefused()
    {
        QFETCH(QByteArray, foreign);
        QFETCH(QVector<int>, order);
        QString part = writePart(7, 2);
        if (!foreign.isEmpty()) {
            // The file closes at the end of the block, so the foreign bytes are written out before
            // the join reads them.
            QFile f(part);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(foreign);
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString error;
        QVERIFY(!score::mergePdfParts({part}, order, &out, &error));
        QVERIFY(!error.isEmpty());
    }
};

// Painting text needs the fonts of a QGuiApplication, which the guiless main would not create.
QTEST_MAIN(TestPdfMerge)
#include "test_pdfmerge.moc"
