#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class VObject;

// Stand-in for the event information editor: a modal dialog over the listed
// events that shows the first one's name; it edits nothing.
class EventInformationDialog : public QDialog
{
    Q_OBJECT

public:
    EventInformationDialog(bool standalone, QWidget* parent = nullptr);

    void setEvents(const QList<VObject*>& events);
    QList<VObject*> events() const { return mEvents; }
    // Shows the first listed event.
    void showEventInformation();
    VObject* shownEvent() const { return mShown; }

private:
    QLabel* mSummary = nullptr;
    QList<VObject*> mEvents;
    VObject* mShown = nullptr;
};
