/*
 * Changes the letters a PDF's fonts report for their glyphs and leaves the drawing of the pages as
 * it is. writeWithPlainLetters locates the cross-reference table and the maps named by /ToUnicode,
 * has rewriteCMap rewrite each, and collects the differences as Edits against the original bytes;
 * it then writes the unchanged stretches and the new texts in turn and moves the table's offsets
 * to match. A file whose structure fails a check goes out byte for byte. plainLetterMap offers the
 * map rewriting alone, for a caller that places the objects itself.
 */
#include "pdftext.h"

#include <QBuffer>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cctype>

namespace darvel::score {

namespace {
// The Unicode blocks Arabic Presentation Forms-A and Forms-B, which hold shaped letters and
// ligatures.
bool isPresentationForm(char16_t c)
{
    return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Four hex digits make one UTF-16 unit, so "06440627" gives two letters; a remainder shorter than
// four digits is dropped.
QString fromHex(const QByteArray& hex)
{
    QString text;
    for (int i = 0; i + 4 <= hex.size(); i += 4)
        text += QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16)));
    return text;
}

QByteArray toHex(const QString& text)
{
    QByteArray hex;
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return '<' + hex + '>';
}

// Compatibility normalization turns a form into its base letters: U+FB58 becomes U+067E, and the
// lam-alef U+FEFB becomes U+0644 U+0627, stored reversed as U+0627 U+0644. *changed is set to true
// but never back to false, so the caller has to start it at false.
QString plainLetters(const QString& text, bool* changed)
{
    QString out;
    for (const QChar c : text) {
        if (isPresentationForm(c.unicode())) {
            QString letters = QString(c).normalized(QString::NormalizationForm_KC);
            // Qt sets the glyphs in the order they stand on the page, and readers turn a
            // right-to-left word round glyph by glyph; the letters of a ligature (lam-alef)
            // go in backwards, so they come out in writing order.
            if (letters.size() > 1)
                std::reverse(letters.begin(), letters.end());
            // A character of these blocks with no decomposition, such as U+FEFF, comes back equal
            // and is kept.
            if (letters != QString(c)) {
                out += letters;
                *changed = true;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// One ToUnicode CMap with every presentation form replaced; ranges whose targets change are
// written as arrays, since the letters of consecutive forms are not consecutive.
QByteArray rewriteCMap(const QByteArray& cmap, bool* changed)
{
    static const QRegularExpression range(
        QStringLiteral(R"(<([0-9A-Fa-f]{4})>\s*<([0-9A-Fa-f]{4})>\s*(<[0-9A-Fa-f]*>|\[[^\]]*\]))"));
    static const QRegularExpression hexString(QStringLiteral("<([0-9A-Fa-f]*)>"));
    static const QRegularExpression charLine(QStringLiteral(R"(<([0-9A-Fa-f]{4})>\s*<([0-9A-Fa-f]*)>)"));
    QByteArray out;
    qsizetype at = 0;
    while (true) {
        const qsizetype r = cmap.indexOf("beginbfrange", at), c = cmap.indexOf("beginbfchar", at);
        if (r < 0 && c < 0)
            break;
        // Sections are taken in the order they stand, whichever kind comes first, so the text
        // between them can be copied along.
        const bool ranges = r >= 0 && (c < 0 || r < c);
        const QByteArray begin = ranges ? "beginbfrange" : "beginbfchar";
        const qsizetype b = ranges ? r : c;
        const qsizetype e = cmap.indexOf(ranges ? "endbfrange" : "endbfchar", b);
        // A section with no end is left alone: the rest of the map is appended unaltered after the
        // loop.
        if (e < 0)
            break;
        const qsizetype bodyStart = b + begin.size();
        const QString body = QString::fromLatin1(cmap.mid(bodyStart, e - bodyStart));
        QString rewritten;
        qsizetype last = 0;
        auto it = (ranges ? range : charLine).globalMatch(body);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            rewritten += body.mid(last, m.capturedStart() - last);
            last = m.capturedEnd();
            bool lineChanged = false;
            if (ranges) {
                const uint first = m.captured(1).toUInt(nullptr, 16), final = m.captured(2).toUInt(nullptr, 16);
                QStringList targets;
                const QString dst = m.captured(3);
                if (dst.startsWith(u'[')) {
                    auto hex = hexString.globalMatch(dst);
                    while (hex.hasNext())
                        targets << fromHex(hex.next().captured(1).toLatin1());
                } else {
                    QString start = fromHex(dst.mid(1, dst.size() - 2).toLatin1());
                    // <0003> <0005> <FB56> stands for FB56, FB57 and FB58, which all become
                    // U+067E, so the line is written as <0003> <0005> [<067E> <067E> <067E>]. uint
                    // is wider than four hex digits, so a range up to FFFF still ends.
                    for (uint code = first; code <= final && !start.isEmpty(); ++code) {
                        targets << start;
                        start[start.size() - 1] = QChar(char16_t(start.back().unicode() + 1));
                    }
                }
                QByteArray array = "[";
                for (const QString& target : std::as_const(targets))
                    array += toHex(plainLetters(target, &lineChanged)) + ' ';
                array.chop(1);
                array += ']';
                // A line where nothing changed keeps its own text, and a range its short form.
                rewritten += lineChanged ? QStringLiteral("<%1> <%2> ").arg(m.captured(1), m.captured(2))
                                               + QString::fromLatin1(array)
                                         : m.captured(0);
            } else {
                const QString target = plainLetters(fromHex(m.captured(2).toLatin1()), &lineChanged);
                rewritten += lineChanged
                                 ? QStringLiteral("<%1> ").arg(m.captured(1)) + QString::fromLatin1(toHex(target))
                                 : m.captured(0);
            }
            *changed = *changed || lineChanged;
        }
        rewritten += body.mid(last);
        out += cmap.mid(at, bodyStart - at) + rewritten.toLatin1();
        at = e;
    }
    out += cmap.mid(at);
    return out;
}

// A replacement for length bytes at a position of the original PDF. Positions never refer to the
// output; moved works those out.
struct Edit {
    qsizetype at;
    qsizetype length;
    QByteArray text;
};
} // namespace

QByteArray plainLetterMap(const QByteArray& cmap, bool* changed)
{
    return rewriteCMap(cmap, changed);
}

// False can leave the device with part of the file, as the pieces are written in turn.
bool writeWithPlainLetters(const QByteArray& pdf, QIODevice* device)
{
    const auto unchanged = [&] { return device->write(pdf) == pdf.size(); };
    // The cross-reference table Qt writes: "xref", subsections of fixed 20-byte entries.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return unchanged();
    bool ok = false;
    const qsizetype xref = pdf.mid(startxref + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= startxref || pdf.mid(xref, 4) != "xref")
        return unchanged();
    QMap<int, qsizetype> offsets; // object → where its entry's offset stands in the table
    qsizetype at = pdf.indexOf('\n', xref) + 1;
    while (at > 0 && at < startxref) {
        const qsizetype lineEnd = pdf.indexOf('\n', at);
        const QList<QByteArray> header = pdf.mid(at, lineEnd - at).trimmed().split(' ');
        if (header.size() != 2)
            break; // "trailer"
        const int first = header[0].toInt(), count = header[1].toInt();
        at = lineEnd + 1;
        // What is stored is the place of the entry in the file, not the object's offset, so that
        // the entry can later be overwritten.
        for (int i = 0; i < count; ++i, at += 20)
            offsets.insert(first + i, at);
    }
    if (offsets.isEmpty())
        return unchanged();

    // The maps the fonts name, found in the bytes themselves: the file may be megabytes of pages.
    const QByteArray key = "/ToUnicode ";
    QList<int> maps;
    for (qsizetype at = pdf.indexOf(key); at >= 0 && at < xref; at = pdf.indexOf(key, at + key.size())) {
        qsizetype end = at + key.size();
        while (end < xref && std::isdigit(static_cast<unsigned char>(pdf[end])))
            ++end;
        const int object = pdf.mid(at + key.size(), end - at - key.size()).toInt(&ok);
        // Several fonts may name one map; listing it twice would produce the same edits twice.
        if (ok && pdf.mid(end, 4) == " 0 R" && !maps.contains(object))
            maps << object;
    }
    QList<Edit> edits;
    for (const int object : std::as_const(maps)) {
        if (!offsets.contains(object))
            return unchanged();
        const qsizetype start = pdf.mid(offsets[object], 10).toLongLong(&ok);
        const QByteArray header = QByteArray::number(object) + " 0 obj";
        // The object must really begin where the table says, or the edits would land in the wrong
        // place.
        if (!ok || pdf.mid(start, header.size()) != header)
            return unchanged();
        const qsizetype length = pdf.indexOf("/Length ", start);
        const qsizetype stream = pdf.indexOf("stream\n", start);
        if (length < 0 || stream < 0 || length > stream)
            return unchanged();
        const qsizetype digits = length + 8;
        qsizetype digitsEnd = digits;
        while (digitsEnd < stream && std::isdigit(static_cast<unsigned char>(pdf[digitsEnd])))
            ++digitsEnd;
        const qsizetype bodyLength = pdf.mid(digits, digitsEnd - digits).toLongLong(&ok);
        const qsizetype body = stream + 7;
        if (!ok || body + bodyLength > xref)
            return unchanged();
        bool changed = false;
        const QByteArray rewritten = rewriteCMap(pdf.mid(body, bodyLength), &changed);
        if (!changed)
            continue;
        // A map gives two edits, the digits of its /Length and its body. The digits can change
        // width too, as when 998 becomes 1004.
        edits.append({digits, digitsEnd - digits, QByteArray::number(rewritten.size())});
        edits.append({body, bodyLength, rewritten});
    }
    if (edits.isEmpty())
        return unchanged();
    // The writing loop copies forward from one edit to the next, so they must be in file order;
    // the maps were collected in the order the fonts name them.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });

    // Adds up the growth of the edits before a position. If a body shrinks by 14 bytes and its
    // length keeps three digits, an object at 9000 after it moves to 8986.
    const auto moved = [&](qsizetype offset) {
        qsizetype shift = 0;
        for (const Edit& e : std::as_const(edits))
            if (e.at < offset)
                shift += e.text.size() - e.length;
        return offset + shift;
    };
    // Written piece by piece from the original, so a report of any size is held once, not twice.
    const auto put = [&](qsizetype from, qsizetype length) {
        return device->write(pdf.constData() + from, length) == length;
    };
    qsizetype from = 0;
    for (const Edit& e : std::as_const(edits)) {
        if (!put(from, e.at - from) || device->write(e.text) != e.text.size())
            return false;
        from = e.at + e.length;
    }
    if (!put(from, xref - from))
        return false;
    // the table, every object's offset moved, same width as before
    QByteArray table = pdf.mid(xref, startxref - xref);
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        const qsizetype old = pdf.mid(it.value(), 10).toLongLong(&ok);
        if (!ok || pdf.mid(it.value() + 17, 1) != "n")
            continue; // a free entry keeps its text
        // Ten characters replace ten, so the places of the remaining entries in the copy stay
        // valid.
        table.replace(it.value() - xref, 10, QByteArray::number(moved(old)).rightJustified(10, '0'));
    }
    const QByteArray end = "startxref\n" + QByteArray::number(moved(xref)) + "\n%%EOF\n";
    return device->write(table) == table.size() && device->write(end) == end.size();
}

QByteArray withPlainLetters(const QByteArray& pdf)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    writeWithPlainLetters(pdf, &buffer);
    return out;
}

} // namespace darvel::score
