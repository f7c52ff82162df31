#pragma once

#include <QObject>
#include <QSet>

class QMouseEvent;
class QWidget;

// Lets the widgets it watches take the first click of a burst only. A burst
// is clicks of one button at one point, each pressed within the
// double-click interval of the press before it, by the window system's
// clock: Qt makes the second of them a double-click event, the third a
// plain press again, the fourth a double-click, and so on. Where the first
// click changed the list below the pointer (a row gone, the next one in its
// place), any later click of the burst would act on a row the user never
// clicked; so on the watched widgets every later press and double-click
// does nothing, nor does a release that follows no press the widget had (a
// link label activates a link on any release over it, a button clicks on a
// double-click as on a press).
//
// The pointer has one burst at a time, whichever widget its presses meet:
// it is followed across every filter, and through the presses on the
// areas that are only observed (a row's parts that take no click), so that
// a burst begun there acts nowhere either.
class SingleClickFilter : public QObject
{
    Q_OBJECT

public:
    explicit SingleClickFilter(QObject* parent = nullptr);

    // Watches the widget for as long as both live.
    void watch(QWidget* widget);
    // Counts the presses on the widget (those its children hand on to it)
    // in the pointer's burst, and filters nothing of it.
    void observe(QWidget* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forget(QObject* gone);

    QSet<QObject*> mWatched;
    // The watched widgets that had the press of the click under way.
    QSet<QObject*> mPressed;
};
