/*
 * Tells a user drag of the widget from its other moves and reports resizes. The constructor
 * installs the widget as its own event filter, so each of its events passes through eventFilter()
 * before the widget handles it. A Move while the left button is down starts a drag, and the next
 * left release ends it.
 */
#include "VWidget.h"

#include <QEvent>
#include <QMouseEvent>

VWidget::VWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    installEventFilter(this);
}

bool VWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            mPressed = true;
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            mPressed = false;
            // A release after a press with no move in between reports nothing; only a drag that
            // moved at least once reports its end.
            if (mMoving) {
                mMoving = false;
                emit signalUserMovingWidgetDone();
            }
        }
        break;
    case QEvent::Move:
        if (mPressed) {
            mMoving = true;
            emit signalUserMovingWidget();
        }
        break;
    case QEvent::Resize:
        emit signalWidgetResized();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
