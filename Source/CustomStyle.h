#pragma once

#include <QProxyStyle>

// The style of the source list: a selected row is a bar in the brand colour
// across the list; every other primitive is left undrawn.
class CustomStyle : public QProxyStyle
{
    Q_OBJECT

public:
    CustomStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
