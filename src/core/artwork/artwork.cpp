/*
 * Paints the program's pictures with QPainter, in logical pixel coordinates on pixmaps enlarged by
 * the screen's density; pageFrame alone works in plain pixels. The decoration is the costly case,
 * so it can be drawn ahead: prepareDecoration starts a thread, and decoration or
 * dropPreparedDecoration collects the result. These three share one static record that has no
 * lock, so they have to be called from one thread. The drawing thread touches none of that record,
 * as it gets its size and density as copies and paints a QImage of its own.
 */
#include "artwork.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextOption>

#include <future>

namespace darvel::artwork {

namespace {
// Pictures are drawn at the screen's pixel density, so they stay sharp on a dense screen;
// their size stays given in logical pixels.
qreal density()
{
    // Without an application object there is no screen to ask, so the density is 1; a ratio below
    // 1 is raised to 1.
    return qApp ? qMax<qreal>(1.0, qApp->devicePixelRatio()) : 1.0;
}

QPixmap canvas(const QSize& size, const QColor& fill = Qt::transparent)
{
    // The pixel size is rounded: 96 × 35 at a density of 1.5 gives 144 × 53 pixels. The ratio has
    // to be set before a painter opens on the pixmap, for it is what lets the callers draw in
    // logical coordinates. The fill is needed because a new pixmap's content is undefined.
    const qreal dpr = density();
    QPixmap pm(size * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(fill);
    return pm;
}

QPixmap button(bool highlighted, bool confirm)
{
    // Flat, in the exit window's teal: confirm filled, cancel outlined; the highlighted picture is a
    // shade deeper with a ring, as a hovered button of the skins.
    QPixmap pm = canvas(QSize(96, 35));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor face = confirm ? (highlighted ? QColor(8, 84, 84) : QColor(11, 107, 107))
                                : (highlighted ? QColor(222, 242, 242) : QColor(255, 255, 255));
    const QColor edge = confirm ? QColor(6, 66, 66) : (highlighted ? QColor(11, 107, 107) : QColor(110, 138, 138));
    const QColor ink = confirm ? QColor(255, 255, 255) : QColor(24, 48, 48);
    p.setBrush(face);
    p.setPen(QPen(edge, highlighted ? 2 : 1));
    // The inset leaves room for the thicker ring: the right edge lies at 94.5, and half of a 2
    // pixel pen takes it to 95.5, still inside the 96.
    p.drawRoundedRect(QRectF(1.5, 1.5, 93, 32), 6, 6);
    // the sign, on the right as Persian reads
    p.setPen(QPen(confirm ? ink : QColor(176, 40, 40), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (confirm) {
        QPainterPath tick;
        tick.moveTo(71, 18);
        tick.lineTo(76, 23);
        tick.lineTo(85, 12);
        p.drawPath(tick);
    } else {
        p.drawEllipse(QPointF(78, 17.5), 7.5, 7.5);
        p.drawLine(QPointF(73.5, 17.5), QPointF(82.5, 17.5));
    }
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink);
    // The text's box ends at x = 66, short of the sign, whose stroke begins at about 69.
    p.drawText(QRectF(4, 0, 62, 35), Qt::AlignCenter, confirm ? QStringLiteral("تأیید") : QStringLiteral("انصراف"));
    return pm;
}

// Drawn on a QImage, which another thread may paint, in the format a transparent pixmap keeps.
QImage drawDecoration(const QSize& size, qreal dpr)
{
    // The density comes in as a parameter, so the drawing thread never has to ask the application
    // object for it.
    QImage pm(size * dpr, QImage::Format_ARGB32_Premultiplied);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(size));
    const QPointF c = r.center();
    // a calm emblem: concentric rings and a stylised head in profile
    for (int i = 5; i >= 1; --i) {
        // The largest ring comes first, with a radius of 0.45 of the height, and each smaller one
        // is laid over it, so the tint builds up towards the centre. The rim's alpha falls from 58
        // for the outer ring to 26 for the inner.
        QRadialGradient g(c, r.height() * 0.09 * i);
        g.setColorAt(0, QColor(255, 255, 255, 30));
        g.setColorAt(1, QColor(40, 90, 140, 18 + 8 * i));
        p.setBrush(g);
        p.setPen(QPen(QColor(40, 90, 140, 60), 1));
        p.drawEllipse(c, r.height() * 0.09 * i, r.height() * 0.09 * i);
    }
    QPainterPath head;
    // The profile is laid out for a height of 480 and scaled by height alone: at 240, s is 0.5.
    // The width only moves the centre, so a narrow size cuts the emblem off instead of squeezing
    // it.
    const double s = r.height() / 480.0;
    head.moveTo(c + QPointF(40 * s, 150 * s));
    head.cubicTo(c + QPointF(40 * s, 80 * s), c + QPointF(110 * s, 60 * s), c + QPointF(100 * s, -20 * s));
    head.cubicTo(c + QPointF(95 * s, -120 * s), c + QPointF(-10 * s, -150 * s), c + QPointF(-70 * s, -110 * s));
    head.cubicTo(c + QPointF(-120 * s, -70 * s), c + QPointF(-110 * s, -10 * s), c + QPointF(-130 * s, 20 * s));
    head.lineTo(c + QPointF(-105 * s, 35 * s));
    head.cubicTo(c + QPointF(-110 * s, 70 * s), c + QPointF(-80 * s, 80 * s), c + QPointF(-60 * s, 90 * s));
    head.lineTo(c + QPointF(-60 * s, 150 * s));
    head.closeSubpath();
    QLinearGradient skin(c + QPointF(0, -150 * s), c + QPointF(0, 150 * s));
    skin.setColorAt(0, QColor(70, 130, 180, 95));
    skin.setColorAt(1, QColor(40, 90, 140, 55));
    p.setBrush(skin);
    // A pale edge under the dark one, so the profile reads on dark themes as on light ones.
    p.setPen(QPen(QColor(255, 255, 255, 70), 4 * s));
    p.drawPath(head);
    p.setPen(QPen(QColor(30, 60, 100, 160), 1.6 * s));
    p.drawPath(head);
    // Inside the head a young shoot: a stem and three leaves, for growth and recovery.
    const double k = 1.25 * s;
    // The shoot has its own scale, so it can be resized within the head by changing k alone. The
    // stem rises 88 k, which is 110 s, from 35 s below the centre to 75 s above it.
    const QPointF root = c + QPointF(5 * s, 35 * s);
    QPainterPath stem;
    stem.moveTo(root);
    stem.cubicTo(root + QPointF(-6 * k, -30 * k), root + QPointF(8 * k, -55 * k), root + QPointF(2 * k, -88 * k));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 60), 6.5 * k, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(stem);
    p.setPen(QPen(QColor(50, 125, 90, 220), 3.5 * k, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(stem);
    // Two curves from base to tip and back, bent to either side by a vector at right angles to the
    // leaf. A quadratic curve goes half way to its control point, so bulge is the leaf's full
    // width as a share of its length: a length of 100 with 0.32 is 32 wide.
    const auto leaf = [&](const QPointF& base, const QPointF& tip, qreal bulge) {
        const QPointF along = tip - base;
        const QPointF across(-along.y() * bulge, along.x() * bulge);
        QPainterPath shape;
        shape.moveTo(base);
        shape.quadTo(base + along * 0.5 + across, tip);
        shape.quadTo(base + along * 0.5 - across, base);
        QLinearGradient green(base, tip);
        green.setColorAt(0, QColor(60, 150, 105, 230));
        green.setColorAt(1, QColor(140, 205, 160, 230));
        p.setPen(QPen(QColor(255, 255, 255, 80), 1.4 * k));
        p.setBrush(green);
        p.drawPath(shape);
        p.setPen(QPen(QColor(40, 110, 80, 160), 1.0 * k));
        p.drawLine(base, base + along * 0.8);
    };
    leaf(root + QPointF(1 * k, -38 * k), root + QPointF(-44 * k, -66 * k), 0.32);
    leaf(root + QPointF(3 * k, -56 * k), root + QPointF(44 * k, -86 * k), 0.32);
    leaf(root + QPointF(2 * k, -86 * k), root + QPointF(-8 * k, -122 * k), 0.36);
    // The painter has to let go of the image before it is returned; its destructor would run only
    // after the return value is made.
    p.end();
    return pm;
}

// A valid future is the sign that a picture is begun and not yet taken; size and dpr tell what it
// was begun for and mean nothing otherwise.
struct PreparedDecoration {
    QSize size;
    qreal dpr = 0;
    std::future<QImage> image;
};

PreparedDecoration& prepared()
{
    static PreparedDecoration d;
    return d;
}
} // namespace

void prepareDecoration(const QSize& size)
{
    PreparedDecoration& d = prepared();
    // While one picture is waiting, a further call does nothing, even for another size.
    if (d.image.valid())
        return;
    d.size = size;
    d.dpr = density();
    // The async policy is named because the default one may put the work off until get(), which
    // would gain nothing.
    d.image = std::async(std::launch::async, drawDecoration, size, d.dpr);
}

void dropPreparedDecoration()
{
    PreparedDecoration& d = prepared();
    // get() rather than wait(), because it also empties the future, so a later prepareDecoration
    // can begin again. Without this call the wait would come when the static record is destroyed
    // at exit.
    if (d.image.valid())
        d.image.get();
}

QPixmap decoration(const QSize& size)
{
    PreparedDecoration& d = prepared();
    if (d.image.valid()) {
        // Blocks until the thread is done and empties the future whether or not the picture suits.
        // One made for another size or density, say 1.0 when the screen now has 1.5, is thrown
        // away and drawn anew below.
        QImage image = d.image.get();
        if (d.size == size && d.dpr == density())
            return QPixmap::fromImage(std::move(image));
    }
    return QPixmap::fromImage(drawDecoration(size, density()));
}

QPixmap questionBadge(int size)
{
    QPixmap pm = canvas(QSize(size, size));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(6, 66, 66), 1));
    p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    QFont f = p.font();
    // Whole-number division: a badge of 48 gets 32 pixel text. A size below 2 would give 0, which
    // QFont does not accept.
    f.setPixelSize(size * 2 / 3);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(11, 107, 107));
    p.drawText(QRectF(0, -size * 0.04, size, size), Qt::AlignCenter, QStringLiteral("؟"));
    return pm;
}

QPixmap helpIcon()
{
    QPixmap pm = canvas(QSize(20, 20));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(30, 110, 190));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 18, 18));
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

QPixmap banner(const QSize& size, const QString& address)
{
    QPixmap pm = canvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    const qreal radius = qMin(r.height() / 2, 8.0);
    // flat, like the skins' controls: one deep blue, a darker edge
    p.setBrush(QColor(22, 82, 142));
    p.setPen(QPen(QColor(12, 52, 96), 1));
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);

    // A globe at the right, where a Persian reader starts.
    const qreal pad = qMax<qreal>(6, size.height() * 0.18);
    // For 300 × 50, pad is 9 and the globe 32 wide, starting at x = 255.4. The height has to be
    // above 12, since pad is at least 6 on both sides.
    const qreal globe = size.height() - 2 * pad;
    const QRectF g0(size.width() - pad * 1.4 - globe, pad, globe, globe);
    p.setPen(QPen(QColor(255, 255, 255), qMax<qreal>(1.2, globe / 14)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(g0);
    p.drawEllipse(g0.adjusted(globe * 0.3, 0, -globe * 0.3, 0));
    p.drawLine(QPointF(g0.left(), g0.center().y()), QPointF(g0.right(), g0.center().y()));
    p.drawLine(QPointF(g0.center().x(), g0.top()), QPointF(g0.center().x(), g0.bottom()));

    // The address, left to right, with room on both sides.
    QString shown = address;
    if (shown.startsWith(QLatin1String("https://")))
        shown = shown.mid(8);
    else if (shown.startsWith(QLatin1String("http://")))
        shown = shown.mid(7);
    while (shown.endsWith(u'/'))
        shown.chop(1);
    // Ends one pad before the globe: in the 300 × 50 case it runs from 14.4 to 246.4.
    const QRectF textArea(pad * 1.6, 0, g0.left() - pad * 2.6, size.height());
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(qMax(9, int(size.height() * 0.42)));
    // Shrinks the text a pixel at a time until it fits, but stops at 8 even if it is still too
    // wide.
    while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(shown) > textArea.width())
        f.setPixelSize(f.pixelSize() - 1);
    p.setFont(f);
    QTextOption o(Qt::AlignCenter);
    o.setTextDirection(Qt::LeftToRight);
    p.setPen(Qt::white);
    p.drawText(textArea, shown, o);
    return pm;
}

QPixmap aboutBackground()
{
    // The dark-blue panel between two gold bars, flat as the skins draw, a fine light line
    // where each bar meets the panel.
    QPixmap pm = canvas(QSize(562, 478));
    QPainter p(&pm);
    // pm.rect() counts device pixels, so on a dense screen it is larger than the logical area; the
    // excess is clipped.
    p.fillRect(pm.rect(), QColor(16, 34, 92));
    const QColor gold(201, 160, 52);
    p.fillRect(QRect(0, 0, 562, 26), gold);
    p.fillRect(QRect(0, 452, 562, 26), gold);
    p.fillRect(QRect(0, 26, 562, 1), QColor(240, 214, 140));
    p.fillRect(QRect(0, 451, 562, 1), QColor(240, 214, 140));
    return pm;
}

QPixmap pageFrame(const QSize& size)
{
    // No density here: size is the exact number of pixels.
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Margins and line widths follow the width alone: at 1000 wide the outer frame lies 25 in with
    // a 6 pixel line, the inner one 40 in with a 2 pixel line.
    const double w = size.width(), h = size.height(), m = w * 0.025;
    p.setPen(QPen(QColor(30, 70, 120), w * 0.006));
    p.drawRect(QRectF(m, m, w - 2 * m, h - 2 * m));
    p.setPen(QPen(QColor(190, 150, 60), w * 0.002));
    p.drawRect(QRectF(m * 1.6, m * 1.6, w - 3.2 * m, h - 3.2 * m));
    const double r = m * 1.3;
    p.setBrush(QColor(190, 150, 60));
    p.setPen(Qt::NoPen);
    for (QPointF c : {QPointF(m, m), QPointF(w - m, m), QPointF(m, h - m), QPointF(w - m, h - m)})
        p.drawEllipse(c, r * 0.45, r * 0.45);
    return pm;
}

QPixmap confirmButton(bool highlighted)
{
    return button(highlighted, true);
}

QPixmap cancelButton(bool highlighted)
{
    return button(highlighted, false);
}

} // namespace darvel::artwork
