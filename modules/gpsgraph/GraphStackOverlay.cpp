#include "GraphStackOverlay.h"

#include "GpsGraphStack.h"

#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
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

GraphStackOverlay::GraphStackOverlay(GpsGraphStack* stack) : QWidget(stack), mStack(stack)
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
    painter.drawLine(mPositionLineX, mLineMargin, mPositionLineX, height() - mLineMargin);
}

void GraphStackOverlay::drawCurrentMouseOverLine(QPainter& painter)
{
    const QPoint pos = mapFromGlobal(QCursor::pos());
    if (!rect().contains(pos))
        return;
    drawMouseOverAt(painter, pos);
}

void GraphStackOverlay::drawMouseOverAt(QPainter& painter, const QPoint& pos)
{
    // Without a track the graphs are empty and there is nothing to point at.
    if (!mStack->track())
        return;

    painter.setBrush(Qt::black);
    painter.setPen(linePen(Qt::white));
    painter.drawLine(pos.x(), mLineMargin, pos.x(), height() - mLineMargin);

    QString texts[GpsGraphStack::GraphCount];
    mStack->getGraphMouseOverLabels(pos, texts[GpsGraphStack::SpeedGraph], texts[GpsGraphStack::ElevationGraph],
                                    texts[GpsGraphStack::DistanceGraph]);

    painter.setFont(font());
    const bool textsOnTheRight = pos.x() <= width() / 2;
    const QFontMetrics metrics(font());
    for (int graph = 0; graph < GpsGraphStack::GraphCount; ++graph) {
        const QWidget* frame = mStack->graphFrame(GpsGraphStack::Graph_t(graph));
        if (!frame->isVisible())
            continue;
        const QString& text = texts[graph];
        const int x = textsOnTheRight ? pos.x() + kTextGap : pos.x() - kTextGap - metrics.horizontalAdvance(text);
        painter.drawText(x, frame->geometry().bottom() - kTextGap, text);
    }
}
