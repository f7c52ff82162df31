#pragma once

#include <QWidget>

// A widget that watches its own events and reports that the user drags it
// (a move while the left button is down), has stopped dragging it, or that
// it was resized. The filter reacts to any object it is installed on and
// never consumes an event; subclasses hand their events on to it.
class VWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void signalWidgetResized();
    void signalUserMovingWidget();
    void signalUserMovingWidgetDone();

private:
    bool mPressed = false;
    bool mMoving = false;
};
