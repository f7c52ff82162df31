/*
 * Draws a QLabel's plain text on one line, cut at the right with an ellipsis to fit the contents
 * rectangle. Painting and isElided() both use shownText(), so they agree at any width.
 */
#include "ElidedLabel.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // Room for one character and the ellipsis plus the margins, so a layout can shrink the label
    // to almost nothing.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("M\u2026")) + margins.left() + margins.right();
    return QSize(width, QLabel::minimumSizeHint().height());
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool ElidedLabel::isElided() const
{
    return shownText() != text();
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(align), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
