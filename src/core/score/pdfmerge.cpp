/*
 * Joins finished PDF files by working on their bytes. readFrame reads a part's cross-reference
 * table, catalog and page list into its Part; mergePdfParts then numbers the objects of the whole,
 * and copied rewrites one object at a time, its references changed through that part's renumbered
 * table. A new catalog, page tree and cross-reference table close the file. A part must be fully
 * numbered before its objects are copied, since an object may refer to a later one, and Output
 * supplies the positions the new table needs.
 */
#include "pdfmerge.h"
#include "pdftext.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cctype>

namespace darvel::score {

namespace {

// The cast matters: std::isdigit is undefined for negative values, and bytes above 127 are
// negative where char is signed.
bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The number of the object a key refers to ("/Pages 3 0 R"); -1 when there is none.
int refAfter(const QByteArray& text, const QByteArray& key)
{
    qsizetype at = text.indexOf(key);
    if (at < 0)
        return -1;
    at += key.size();
    while (at < text.size() && text.at(at) == ' ')
        ++at;
    const qsizetype start = at;
    while (at < text.size() && isDigit(text.at(at)))
        ++at;
    // Only generation 0 counts as a reference: "/Pages 3 0 R" gives 3, while "/Pages 3 1 R" or a
    // key with no number after it gives -1.
    if (at == start || text.mid(at, 4) != " 0 R")
        return -1;
    return text.mid(start, at - start).toInt();
}

// One part as Qt wrote it: where each object stands, and the objects of its own frame.
struct Part {
    QFile file;
    qint64 size = 0, xref = 0;
    QVector<qint64> offset; // by object number; -1: not in use
    QVector<qint64> end;    // where the object's bytes end
    int info = -1, root = -1, pages = -1;
    QVector<int> kids;
    QVector<int> renumbered; // the object's number in the whole; 0: not copied
    int nextKid = 0;
};

QByteArray readAt(QFile& f, qint64 at, qint64 length)
{
    if (!f.seek(at))
        return {};
    return f.read(length);
}

bool readFrame(Part& p, QString* why)
{
    p.size = p.file.size();
    const qint64 tailAt = qMax<qint64>(0, p.size - 1024);
    const QByteArray tail = readAt(p.file, tailAt, p.size - tailAt);
    const qsizetype sx = tail.lastIndexOf("startxref");
    bool ok = false;
    if (sx >= 0)
        p.xref = tail.mid(sx + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || p.xref <= 0 || p.xref >= tailAt + sx) {
        *why = QStringLiteral("no cross-reference table");
        return false;
    }
    const QByteArray table = readAt(p.file, p.xref, tailAt + sx - p.xref);
    if (!table.startsWith("xref")) {
        *why = QStringLiteral("no cross-reference table at its place");
        return false;
    }
    qsizetype at = table.indexOf('\n') + 1;
    while (at > 0 && at < table.size()) {
        const qsizetype lineEnd = table.indexOf('\n', at);
        const QList<QByteArray> header = table.mid(at, lineEnd - at).trimmed().split(' ');
        if (header.size() != 2)
            break; // "trailer"
        const int first = header[0].toInt(), count = header[1].toInt();
        at = lineEnd + 1;
        if (p.offset.size() < first + count)
            p.offset.resize(first + count, -1);
        // An entry is exactly 20 bytes: a ten-digit offset, a space, a five-digit generation, a
        // space, then at index 17 the letter n for an object in use or f for a free one.
        for (int i = 0; i < count; ++i, at += 20) {
            const QByteArray entry = table.mid(at, 20);
            if (entry.size() < 18)
                break;
            p.offset[first + i] = entry.at(17) == 'n' ? entry.left(10).toLongLong() : -1;
        }
    }
    const QByteArray trailer = table.mid(table.indexOf("trailer"));
    p.info = refAfter(trailer, "/Info");
    p.root = refAfter(trailer, "/Root");
    // Each object's bytes run to where the next one begins.
    QVector<QPair<qint64, int>> starts;
    for (int i = 0; i < p.offset.size(); ++i)
        if (p.offset.at(i) > 0)
            starts.append({p.offset.at(i), i});
    std::sort(starts.begin(), starts.end());
    p.end.fill(-1, p.offset.size());
    // For offsets 15, 200 and 900 with the table at 1400, the ends are 200, 900 and 1400; the last
    // object ends where the table begins.
    for (int i = 0; i < starts.size(); ++i)
        p.end[starts.at(i).second] = i + 1 < starts.size() ? starts.at(i + 1).first : p.xref;
    // An unknown or free number gives empty bytes, so the searches below find no key and the part
    // is refused.
    auto object = [&p](int n) {
        return n > 0 && n < p.offset.size() && p.offset.at(n) > 0
                   ? readAt(p.file, p.offset.at(n), p.end.at(n) - p.offset.at(n))
                   : QByteArray();
    };
    // The catalog names the page tree and nothing else: a part with more (outlines, forms,
    // metadata) is not one this join knows how to carry over.
    QByteArray catalog = object(p.root);
    p.pages = refAfter(catalog, "/Pages");
    catalog = catalog.mid(catalog.indexOf("obj") + 3);
    catalog.replace("/Type /Catalog", "").replace(QByteArray("/Pages ") + QByteArray::number(p.pages) + " 0 R", "");
    catalog.replace("<<", "").replace(">>", "").replace("endobj", "");
    // With the known words removed only white space may be left; any other entry refuses the part,
    // since the new catalog would lose it.
    if (p.pages < 0 || !catalog.trimmed().isEmpty()) {
        *why = QStringLiteral("a catalog of another form");
        return false;
    }
    const QByteArray tree = object(p.pages);
    qsizetype k = tree.indexOf("/Kids");
    const qsizetype close = tree.indexOf(']', k);
    if (k < 0 || close < 0) {
        *why = QStringLiteral("no page list");
        return false;
    }
    // The list is read in threes: "5 0 R 9 0 R" becomes six words and gives the kids 5 and 9.
    const QList<QByteArray> words = tree.mid(k + 5, close - k - 5).replace('[', ' ').simplified().split(' ');
    for (int w = 0; w + 2 < words.size(); w += 3)
        if (words.at(w + 2) == "R")
            p.kids << words.at(w).toInt();
    return true;
}

// The object's words with every reference given its new number.
QByteArray renumberRefs(const QByteArray& text, const QVector<int>& renumbered)
{
    QByteArray out;
    out.reserve(text.size() + 16);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(" 0 R"); at >= 0; at = text.indexOf(" 0 R", at + 4)) {
        const qsizetype after = at + 4;
        // A letter or digit after the R makes it another word, such as the colour operator in "1 0
        // 0 RG".
        if (after < text.size() && std::isalnum(static_cast<unsigned char>(text.at(after))))
            continue;
        qsizetype start = at;
        while (start > from && isDigit(text.at(start - 1)))
            --start;
        if (start == at
            || (start > 0
                && (std::isalnum(static_cast<unsigned char>(text.at(start - 1))) || text.at(start - 1) == '.')))
            continue;
        const int old = text.mid(start, at - start).toInt();
        out += text.mid(from, start - from);
        // With 7 mapped to 12, "/Parent 7 0 R" becomes "/Parent 12 0 R". The number of an object
        // not copied becomes 0, which no object in use can have, so a reader takes the reference
        // as null.
        out += QByteArray::number(old < renumbered.size() && renumbered.at(old) > 0 ? renumbered.at(old) : 0);
        from = at;
    }
    out += text.mid(from);
    return out;
}

// Writes to the device in large pieces and keeps count of where it is.
class Output {
public:
    explicit Output(QIODevice* device) : m_device(device) {}
    // Buffered bytes count too, so this is the offset in the finished file where the next put will
    // land, measured from the first byte written through this object.
    qint64 pos() const { return m_written + m_buffer.size(); }
    bool put(const QByteArray& bytes)
    {
        m_buffer += bytes;
        // Bytes are held until there is 1 MiB of them; after the last put, flush has to be called
        // or the rest never reaches the device.
        return m_buffer.size() < (1 << 20) || flush();
    }
    bool flush()
    {
        if (!m_buffer.isEmpty() && m_device->write(m_buffer) != m_buffer.size())
            return false;
        m_written += m_buffer.size();
        m_buffer.clear();
        return true;
    }

private:
    QIODevice* m_device;
    QByteArray m_buffer;
    qint64 m_written = 0;
};

// An object of a part under its new number: a text map with ordinary letters, any other as
// it was, its references renumbered.
QByteArray copied(const QByteArray& bytes, int number, const QVector<int>& renumbered)
{
    const qsizetype head = bytes.indexOf("obj");
    if (head < 0)
        return {};
    const QByteArray rest = bytes.mid(head + 3);
    const qsizetype stream = rest.indexOf("stream\n");
    const QByteArray dict = stream < 0 ? rest : rest.left(stream);
    QByteArray out = QByteArray::number(number) + " 0 obj";
    if (stream >= 0 && !dict.contains("/Filter")) {
        // An uncompressed stream with a direct length: a font's text map when it says so.
        bool ok = false;
        const qsizetype key = dict.indexOf("/Length ");
        qsizetype digits = key + 8, digitsEnd = digits;
        while (key >= 0 && digitsEnd < dict.size() && isDigit(dict.at(digitsEnd)))
            ++digitsEnd;
        const qsizetype length = key >= 0 ? dict.mid(digits, digitsEnd - digits).toLongLong(&ok) : 0;
        if (ok) {
            const QByteArray body = rest.mid(stream + 7, length);
            bool changed = false;
            if (body.size() == length && body.contains("begincmap")) {
                const QByteArray map = plainLetterMap(body, &changed);
                if (changed)
                    return out + "\n<< /Length " + QByteArray::number(map.size()) + " >>\nstream\n" + map
                           + "\nendstream\nendobj\n";
            }
        }
    }
    // Only the dictionary is searched for references. Stream bytes go out untouched, because
    // compressed data could hold the same characters by chance and a change would damage it.
    return out + renumberRefs(dict, renumbered) + (stream < 0 ? QByteArray() : rest.mid(stream));
}

} // namespace

bool mergePdfParts(const QStringList& partPaths, const QVector<int>& pagePart, QIODevice* device, QString* error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    std::vector<std::unique_ptr<Part>> parts;
    for (const QString& path : partPaths) {
        auto part = std::make_unique<Part>();
        part->file.setFileName(path);
        QString why;
        // why stays empty when the open itself failed; the file's own error is reported then.
        if (!part->file.open(QIODevice::ReadOnly) || !readFrame(*part, &why)) {
            *error = QStringLiteral("part %1: %2").arg(path, why.isEmpty() ? part->file.errorString() : why);
            return false;
        }
        parts.push_back(std::move(part));
    }
    if (parts.empty()) {
        *error = QStringLiteral("no parts");
        return false;
    }
    // 1: the document's information (the first part's), 2: the catalog, 3: the page tree.
    int next = 4;
    // If the first part uses objects 1 to 10, with its information, catalog and page tree among
    // them, the other seven become 4 to 10 and the next part goes on at 11.
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Part& p = *parts[k];
        p.renumbered.fill(0, p.offset.size());
        for (int n = 1; n < p.offset.size(); ++n) {
            if (p.offset.at(n) <= 0 || n == p.root)
                continue;
            // Each part's page tree maps to 3 without being copied, so the /Parent of its pages
            // leads to the one shared tree. A later part's information object gets 0 and is
            // dropped.
            if (n == p.pages)
                p.renumbered[n] = 3;
            else if (n == p.info)
                p.renumbered[n] = k == 0 ? 1 : 0;
            else
                p.renumbered[n] = next++;
        }
    }
    QVector<qint64> offsets(next, -1);
    Output out(device);
    Part& first = *parts.front();
    // What stands before the first part's first object, its PDF header, is taken over as the start
    // of the whole.
    qint64 firstObject = first.xref;
    for (qint64 o : std::as_const(first.offset))
        if (o > 0)
            firstObject = qMin(firstObject, o);
    bool ok = out.put(readAt(first.file, 0, firstObject));
    for (std::size_t k = 0; ok && k < parts.size(); ++k) {
        Part& p = *parts[k];
        // in the order they stand in the part, so that it is read from start to end
        QVector<QPair<qint64, int>> order;
        for (int n = 1; n < p.offset.size(); ++n)
            if (p.renumbered.at(n) > 0 && n != p.pages)
                order.append({p.offset.at(n), n});
        std::sort(order.begin(), order.end());
        for (const auto& [at, n] : std::as_const(order)) {
            const QByteArray bytes = readAt(p.file, at, p.end.at(n) - at);
            const QByteArray object = copied(bytes, p.renumbered.at(n), p.renumbered);
            // A short read or an object without its obj keyword ends the join; earlier objects may
            // already be on the device by then.
            if (bytes.size() != p.end.at(n) - at || object.isEmpty()) {
                *error = QStringLiteral("part %1: object %2 unreadable").arg(p.file.fileName()).arg(n);
                return false;
            }
            offsets[p.renumbered.at(n)] = out.pos();
            if (!(ok = out.put(object)))
                break;
        }
    }
    QByteArray kids;
    int count = 0;
    // An order of {0, 1, 0} takes the first page of part 0, the first of part 1 and the second of
    // part 0; nextKid remembers how far each part has got.
    for (int k : pagePart) {
        Part* p = k >= 0 && std::size_t(k) < parts.size() ? parts[k].get() : nullptr;
        if (!p || p->nextKid >= p->kids.size()) {
            *error = QStringLiteral("the parts hold fewer pages than the order names");
            return false;
        }
        kids += QByteArray::number(p->renumbered.value(p->kids.at(p->nextKid++))) + " 0 R\n";
        ++count;
    }
    for (const auto& p : parts)
        if (p->nextKid != p->kids.size()) {
            *error = QStringLiteral("the parts hold more pages than the order names");
            return false;
        }
    offsets[2] = out.pos();
    ok = ok && out.put("2 0 obj\n<<\n/Type /Catalog\n/Pages 3 0 R\n>>\nendobj\n");
    offsets[3] = out.pos();
    ok = ok
         && out.put("3 0 obj\n<<\n/Type /Pages\n/Kids \n[\n" + kids + "]\n/Count " + QByteArray::number(count)
                    + "\n/ProcSet [/PDF /Text /ImageB /ImageC]\n>>\nendobj\n");
    const qint64 xref = out.pos();
    // Entry 0 heads the list of free entries. Each line must be exactly 20 bytes, hence the space
    // before the line break and the padding: offset 1234 is written as 0000001234.
    QByteArray table = "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
    // Number 1 has no object when the first part has no information object; its entry is then
    // written as free and the trailer leaves out /Info.
    for (int n = 1; n < next; ++n)
        table += offsets.at(n) < 0 ? QByteArray("0000000000 00000 f \n")
                                   : QByteArray::number(offsets.at(n)).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<<\n/Size " + QByteArray::number(next) + "\n"
             + (offsets.at(1) >= 0 ? QByteArray("/Info 1 0 R\n") : QByteArray()) + "/Root 2 0 R\n>>\nstartxref\n"
             + QByteArray::number(xref) + "\n%%EOF\n";
    ok = ok && out.put(table) && out.flush();
    if (!ok)
        *error = device->errorString();
    return ok;
}

} // namespace darvel::score
