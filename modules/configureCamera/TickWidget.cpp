/*
 * Paints the scale straight from mLabels and the tick count each time; nothing is cached, so
 * changing either only needs a repaint.
 */
#include "TickWidget.h"

#include <QPainter>

const QColor TickWidget::kDarkColour(102, 102, 102);
const QColor TickWidget::kLightColour(204, 204, 204);

TickWidget::TickWidget(QWidget* parent)
    : QWidget(parent)
{
}

void TickWidget::setTickCountBetweenLabels(int count)
{
    // Negative counts become zero, meaning no ticks between labels; update() schedules the
    // repaint.
    mTickCountBetweenLabels = qMax(0, count);
    update();
}

void TickWidget::paintEvent(QPaintEvent*)
{
    const int n = mLabels.size();
    // With fewer than two labels nothing at all is drawn.
    if (n < 2)
        return;
    const int t = mTickCountBetweenLabels;
    const int w = width();
    const int h = height();
    const QRect all(0, 0, w, h);

    QPainter painter(this);
    painter.setPen(kDarkColour);
    painter.drawText(all, Qt::AlignLeft | Qt::AlignTop, mLabels.first());
    painter.drawText(all, Qt::AlignRight | Qt::AlignTop, mLabels.last());

    // Example: width 300, four ticks, three labels gives step 300/(5*2)=30; labels sit at
    // multiples of 5*31=155 and the first ticks at 31, 62, 93, 124.
    const int step = w / ((t + 1) * (n - 1));
    auto labelX = [&](int i) { return i * (t + 1) * (step + 1); };
    for (int i = 1; i < n; ++i)
    {
        const int start = labelX(i - 1);
        for (int k = 1; k <= t; ++k)
        {
            const int x = start + k * (step + 1);
            painter.drawLine(x, 4, x, h - 6);
        }
        // Only labels strictly between the ends are drawn here, right-aligned to end one pixel
        // left of their position, e.g. at 154 above.
        if (n >= 3 && i != n - 1)
        {
            painter.setPen(kLightColour);
            QRect box = painter.boundingRect(all, Qt::AlignVCenter, mLabels.at(i));
            box.moveRight(labelX(i) - 1);
            painter.drawText(box, Qt::AlignRight, mLabels.at(i));
        }
    }
}
