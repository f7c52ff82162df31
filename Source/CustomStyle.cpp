/*
 * Wraps the "Windows" style that QStyleFactory creates. Its drawPrimitive draws only the branch
 * indicator of a selected row, and draws it as a solid bar.
 */
#include "CustomStyle.h"

#include <CameraConstants.h>

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

CustomStyle::CustomStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

void CustomStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    // A missing option or painter, or an unselected row, draws nothing.
    if (element != PE_IndicatorBranch || !option || !(option->state & State_Selected) || !painter)
        return;
    const QRect& rect = option->rect;
    // The bar starts at the option's left edge and is as wide as the widget; for example, a widget
    // 300 wide gives x from rect.left() to rect.left() + 299.
    const int width = widget ? widget->width() : rect.width();
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(TRAVLEN_COLOR, Qt::SolidPattern));
    // Left and top of the option's rectangle, as wide as the widget, 25 rows.
    painter->drawRect(QRect(QPoint(rect.left(), rect.top()), QPoint(rect.left() + width - 1, rect.top() + 24)));
    painter->restore();
}
