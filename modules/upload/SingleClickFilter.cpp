#include "SingleClickFilter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

SingleClickFilter::SingleClickFilter(QObject* parent) : QObject(parent) {}

void SingleClickFilter::watch(QWidget* widget)
{
    if (!widget)
        return;
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { mPressed.remove(gone); });
}

bool SingleClickFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mPressed.insert(watched);
        break;
    case QEvent::MouseButtonDblClick:
        // The second press of a double-click comes as this event alone.
        mPressed.remove(watched);
        return true;
    case QEvent::MouseButtonRelease:
        // A release ends the click whose press this widget had; any other
        // (the end of a double-click, a press made elsewhere) does nothing.
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            return !mPressed.remove(watched);
        return !mPressed.contains(watched);
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
