#pragma once

#include "InformationDialog.h"

#include <QList>
#include <QPointer>

class VEvent;
class VObject;

// Edits the information of library events: the title, the tags (free text)
// and the location text; shows the event's thumbnail, how many movies it
// holds and a map with their positions. Pages through its list: Next saves
// the event left, Previous drops its edits; OK saves, Cancel and Escape do
// not. The event's coordinates are never stored.
//
// Calling order: construct, setEvents, optionally showEventInformation, then
// exec(): 1 after OK, else 0.
class EventInformationDialog : public InformationDialog
{
    Q_OBJECT

public:
    // The flag has no effect.
    EventInformationDialog(bool flag, QWidget* parent = nullptr);

    // The list paged through (at least one event); shows the first.
    void setEvents(QList<VObject*> objects);
    // Fills the editor from the object at the current index; an object that
    // is not an event changes nothing.
    void showEventInformation();
    // Writes the fields into the current event and saves it.
    void saveEventInfo();

    QList<VObject*> events() const { return mObjects; }
    VObject* shownEvent() const;

public slots:
    void onDoneClicked() override;
    void onNextClicked() override;
    void onPreviousClicked() override;
    void onMapInitialized() override;

private:
    QPointer<VEvent> mCurrentEvent;
    QList<VObject*> mObjects;
};
