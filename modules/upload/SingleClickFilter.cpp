#include "SingleClickFilter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

namespace
{
// The pointer's last press, by the window system's clock.
struct LastPress
{
    bool known = false;
    ulong time = 0;
    QPoint point;
    Qt::MouseButton button = Qt::NoButton;
};

LastPress& lastPress()
{
    static LastPress press;
    return press;
}

// Takes the press (or the double-click event that Qt sends in its place) as
// the pointer's last; true when it goes on the burst of the press before.
// The times are compared as Qt compares them for a double-click, so a clock
// that went back starts a burst afresh; a press without a time (one the
// program made) starts one too.
bool continuesBurst(const QMouseEvent* event)
{
    LastPress& last = lastPress();
    const QStyleHints* hints = QGuiApplication::styleHints();
    const ulong interval = ulong(qMax(0, hints->mouseDoubleClickInterval()));
    const int distance = hints->mouseDoubleClickDistance();
    const QPoint point = event->globalPos();
    const ulong time = event->timestamp();
    const bool continues =
        event->type() == QEvent::MouseButtonDblClick
        || (last.known && time != 0 && event->button() == last.button && time - last.time < interval
            && qAbs(point.x() - last.point.x()) <= distance && qAbs(point.y() - last.point.y()) <= distance);
    last = LastPress{true, time, point, event->button()};
    return continues;
}
} // namespace

SingleClickFilter::SingleClickFilter(QObject* parent) : QObject(parent) {}

void SingleClickFilter::watch(QWidget* widget)
{
    if (!widget)
        return;
    mWatched.insert(widget);
    observe(widget);
}

void SingleClickFilter::observe(QWidget* area)
{
    if (!area)
        return;
    area->installEventFilter(this);
    connect(area, &QObject::destroyed, this, &SingleClickFilter::forget, Qt::UniqueConnection);
}

void SingleClickFilter::forget(QObject* gone)
{
    mWatched.remove(gone);
    mPressed.remove(gone);
}

bool SingleClickFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A press a child handed on to its observed parent is seen again
        // there: at the same time and point, it changes nothing.
        const bool continues = continuesBurst(static_cast<QMouseEvent*>(event));
        if (!mWatched.contains(watched))
            break;
        if (continues) {
            mPressed.remove(watched);
            return true;
        }
        mPressed.insert(watched);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (!mWatched.contains(watched))
            break;
        // A release ends the click whose press this widget had; any other
        // (the end of a later click of a burst, a press made elsewhere)
        // does nothing.
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            return !mPressed.remove(watched);
        return !mPressed.contains(watched);
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
