/*
 * Gives every back end an opaque black widget that expands with its layout.
 */
#include "MoviePlayerBase.h"

MoviePlayerBase::MoviePlayerBase(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // Without auto-fill, the palette's black Window brush would not be painted.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black));
    setPalette(black);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
