/*
 * Replaces the application's style with a proxy that draws its own message box icons and leaves
 * dialog buttons without icons. When a message box asks the style for one of its four standard
 * icons, DialogStyle returns a QIcon backed by a MarkEngine, which paints the mark as vector
 * shapes at the requested size. Other hints and icons pass through to the underlying style.
 * installDialogStyle puts the style in place once per application object and needs that object to
 * exist.
 */
#include "dialogstyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace darvel::shell {

namespace {
enum class Mark { Information, Warning, Critical, Question };

// Drawn at whatever size is asked for, so the picture is sharp on any screen.
class MarkEngine final : public QIconEngine {
public:
    // The mark is the engine's whole state; colours and shapes are worked out from it on each
    // paint.
    explicit MarkEngine(Mark mark) : m_mark(mark) {}

    // Draws on a grid of 32 units fitted to the largest centred square. In a 48 by 32 rectangle
    // the side is 32, the square starts 8 from the left and u is 1; at side 48, u is 1.5. New
    // shapes should be given in these units to scale with the rest.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = qMin(rect.width(), rect.height());
        const QRectF box(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side, side);
        const qreal u = side / 32.0;
        QColor ground;
        QColor ink = Qt::white;
        switch (m_mark) {
        case Mark::Information:
        case Mark::Question:
            ground = QColor(0x1f, 0x6f, 0xbf);
            break;
        case Mark::Warning:
            ground = QColor(0xe8, 0xa3, 0x17);
            ink = QColor(0x3a, 0x2a, 0x00);
            break;
        case Mark::Critical:
            ground = QColor(0xc6, 0x28, 0x28);
            break;
        }
        // A disabled icon keeps its brightness but loses its colour: the blue (31, 111, 191)
        // becomes grey 96. The ink stays as it is.
        if (mode == QIcon::Disabled) {
            const int grey = qGray(ground.rgb());
            ground = QColor(grey, grey, grey);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(ground);
        if (m_mark == Mark::Warning) {
            QPainterPath triangle;
            triangle.moveTo(box.x() + 16 * u, box.y() + 2.5 * u);
            triangle.lineTo(box.x() + 30.5 * u, box.y() + 28.5 * u);
            triangle.lineTo(box.x() + 1.5 * u, box.y() + 28.5 * u);
            triangle.closeSubpath();
            // The outline is stroked in the fill colour to round the corners. Its 3-unit pen adds
            // 1.5 on each side, so the base, from 1.5 to 30.5, grows to exactly 0 to 32; a thicker
            // pen would be cut off at the icon's edge.
            QPen edge(ground, 3 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->strokePath(triangle, edge);
            painter->fillPath(triangle, ground);
        } else {
            painter->drawEllipse(box.adjusted(u, u, -u, -u));
        }
        // The pen is still NoPen here, so stem and dot are plain filled shapes without an outline.
        painter->setBrush(ink);
        // A bar 3.2 wide centred on 16, with a corner radius of half its width, so its ends are
        // half circles.
        const auto stem = [&](qreal top, qreal bottom) {
            painter->drawRoundedRect(QRectF(box.x() + 14.4 * u, box.y() + top * u, 3.2 * u, (bottom - top) * u),
                                     1.6 * u, 1.6 * u);
        };
        // A dot 4 across on the same centre line. At 9.5 it ends at 11.5, leaving 2 units before
        // the stem that starts at 13.5.
        const auto dot = [&](qreal centreY) {
            painter->drawEllipse(QPointF(box.x() + 16 * u, box.y() + centreY * u), 2.0 * u, 2.0 * u);
        };
        switch (m_mark) {
        case Mark::Information:
            dot(9.5);
            stem(13.5, 24.5);
            break;
        case Mark::Warning:
            stem(10.5, 20.5);
            dot(24.3);
            break;
        case Mark::Critical: {
            // This pen stays set on the painter until restore, so filled shapes added after it in
            // this case would get an outline.
            QPen cross(ink, 3.4 * u, Qt::SolidLine, Qt::RoundCap);
            painter->setPen(cross);
            painter->drawLine(QPointF(box.x() + 10.5 * u, box.y() + 10.5 * u),
                              QPointF(box.x() + 21.5 * u, box.y() + 21.5 * u));
            painter->drawLine(QPointF(box.x() + 21.5 * u, box.y() + 10.5 * u),
                              QPointF(box.x() + 10.5 * u, box.y() + 21.5 * u));
            break;
        }
        case Mark::Question: {
            // The Persian question mark: its hook opens to the right.
            QPainterPath hook;
            // Runs from the right end over the top to the left side, then back to the centre at
            // 19.5. strokePath takes its own pen and leaves the painter's at NoPen, which keeps
            // the dot below at its normal size.
            hook.moveTo(box.x() + 20.5 * u, box.y() + 11.5 * u);
            hook.cubicTo(box.x() + 20.5 * u, box.y() + 6.5 * u, box.x() + 11.5 * u, box.y() + 6.5 * u,
                         box.x() + 11.5 * u, box.y() + 11.5 * u);
            hook.cubicTo(box.x() + 11.5 * u, box.y() + 15.0 * u, box.x() + 16 * u, box.y() + 15.0 * u, box.x() + 16 * u,
                         box.y() + 19.5 * u);
            QPen line(ink, 3.2 * u, Qt::SolidLine, Qt::RoundCap);
            painter->strokePath(hook, line);
            dot(24.3);
            break;
        }
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        // A new pixmap's contents are undefined; without this fill the area around the circle or
        // triangle would show garbage.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return picture;
    }

    // QIcon asks for a copy when a shared icon has to be detached; the caller owns the new engine.
    QIconEngine* clone() const override { return new MarkEngine(m_mark); }

private:
    Mark m_mark;
};
} // namespace

// With no base style given, QProxyStyle works on top of the application's default style.
DialogStyle::DialogStyle() : QProxyStyle() {}

int DialogStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const
{
    // QMessageBox uses a QDialogButtonBox for its buttons, so this covers message boxes as well.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Each QIcon takes ownership of the engine passed to it, so a new one is made per call.
QIcon DialogStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    switch (icon) {
    case SP_MessageBoxInformation:
        return QIcon(new MarkEngine(Mark::Information));
    case SP_MessageBoxWarning:
        return QIcon(new MarkEngine(Mark::Warning));
    case SP_MessageBoxCritical:
        return QIcon(new MarkEngine(Mark::Critical));
    case SP_MessageBoxQuestion:
        return QIcon(new MarkEngine(Mark::Question));
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}

void installDialogStyle()
{
    // The mark is kept on the application object, not in a static variable, so it lasts as long as
    // the style it stands for. Repeated calls return here without building another style.
    if (qApp->property("darvelDialogStyle").toBool())
        return;
    qApp->setProperty("darvelDialogStyle", true);
    // The application takes ownership of the style and applies it to existing widgets too.
    QApplication::setStyle(new DialogStyle);
}

} // namespace darvel::shell
