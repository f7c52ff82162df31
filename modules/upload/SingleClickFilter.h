#pragma once

#include <QObject>
#include <QSet>

class QWidget;

// Lets the widgets it watches take single clicks only. The second click of
// a double-click does nothing on them: its double-click event is dropped,
// and so is a release that follows no press the widget had. A link label
// activates a link on any release over it, and a button clicks on a
// double-click as on a press; where the first click changed the list below
// the pointer (a row gone, the next one in its place), the second would act
// on a row the user never clicked.
class SingleClickFilter : public QObject
{
    Q_OBJECT

public:
    explicit SingleClickFilter(QObject* parent = nullptr);

    // Watches the widget for as long as both live.
    void watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The watched widgets that had the press of the click under way.
    QSet<QObject*> mPressed;
};
