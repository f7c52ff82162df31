/*
 * Paints, over a stack of graphs, a current-position line at a reported x and, while enabled and
 * the cursor is inside, a white mouse-over line with the texts a GraphStackLabels supplies. The
 * widget has a transparent palette and lets mouse events pass, so only its lines and texts cover
 * the graphs and the graphs below still get the mouse. The position line stays hidden until
 * setPositionLineX has been called once; from then on every paint draws it. Each paint asks the
 * labels object anew, so the texts always follow the current graph data.
 */
#include "GraphStackOverlay.h"

#include "GraphStackLabels.h"

#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

namespace
{
// Gap between the mouse-over line and its texts, and between a text's
// baseline and the bottom of its graph.
constexpr int kTextGap = 5;

QPen linePen(const QColor& color)
{
    return QPen(QBrush(color), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}
} // namespace

GraphStackOverlay::GraphStackOverlay(QWidget* parent, GraphStackLabels* labels) : QWidget(parent), mLabels(labels)
{
    setPalette(QPalette(Qt::transparent));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void GraphStackOverlay::setPositionLineX(int x)
{
    mPositionLineX = x;
    mPositionLineReported = true;
    update();
}

void GraphStackOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawCurrentPositionLine(painter);
    if (mShowMouseOver)
        drawCurrentMouseOverLine(painter);
    painter.end();
}

void GraphStackOverlay::drawCurrentPositionLine(QPainter& painter)
{
    if (!mPositionLineReported)
        return;
    painter.setBrush(Qt::black);
    painter.setPen(linePen(QColor(QStringLiteral("#C6DB00"))));
    // Both lines span the height less mLineMargin at top and bottom: height 100 and margin 4 give
    // a line from y 4 to y 96.
    painter.drawLine(mPositionLineX, mLineMargin, mPositionLineX, height() - mLineMargin);
}

void GraphStackOverlay::drawCurrentMouseOverLine(QPainter& painter)
{
    // The cursor is read from QCursor, not from an event, since the overlay gets no mouse events;
    // each repaint, such as one asked by updateMouseOverLine, reads it anew.
    const QPoint pos = mapFromGlobal(QCursor::pos());
    if (!rect().contains(pos))
        return;
    drawMouseOverAt(painter, pos);
}

void GraphStackOverlay::drawMouseOverAt(QPainter& painter, const QPoint& pos)
{
    // Without a track the graphs are empty and there is nothing to point at.
    if (!mLabels->hasGraphData())
        return;

    painter.setBrush(Qt::black);
    painter.setPen(linePen(Qt::white));
    painter.drawLine(pos.x(), mLineMargin, pos.x(), height() - mLineMargin);

    const QVector<GraphStackLabels::Label> labels = mLabels->mouseOverLabels(pos);

    painter.setFont(font());
    // In the left half the texts go right of the line, else left of it, so they stay inside the
    // widget: width 400 and x 200 put them at x 205; at x 201 each text ends 5 pixels before the
    // line.
    const bool textsOnTheRight = pos.x() <= width() / 2;
    const QFontMetrics metrics(font());
    for (const GraphStackLabels::Label& label : labels) {
        const QString& text = label.text;
        const int x = textsOnTheRight ? pos.x() + kTextGap : pos.x() - kTextGap - metrics.horizontalAdvance(text);
        // The baseline sits kTextGap above the bottom of that text's graph frame.
        painter.drawText(x, label.frameBottom - kTextGap, text);
    }
}
