/*
 * Fills the shared information editor from one event of a list at a time and writes the edits back
 * to it. setEvents stores the list and shows its first entry. showEventInformation reads the event
 * at mIndex into the fields, thumbnail and count label, then starts the map, whose initialized
 * signal reaches onMapInitialized to place markers. The paging slots save or drop edits and step
 * mIndex. saveEventInfo writes through saveObject, with an undo of the stored values.
 */
#include "EventInformationDialog.h"

#include <VEvent.h>
#include <VMovie.h>

#include <QPixmap>

namespace
{
// The box an event's thumbnail is reduced into.
const QSize kThumbnailBox(130, 130);
} // namespace

EventInformationDialog::EventInformationDialog(bool, QWidget* parent) : InformationDialog(parent)
{
    form.setupUi(this);
    form.mInfoTitleEdit->setToolTip(tr("The title of the event"));
    form.mLocationEdit->setToolTip(tr("The location of the event"));
    form.mTagsEdit->setToolTip(tr("A comma separated list of tags identifying the event"));
    form.mInfoTitleEdit->setPlaceholderText(tr("Enter an event title"));
    // Events have no description.
    form.mDescriptionEditFrame->hide();
    // init must follow setupUi because it hides and wires the widgets setupUi created.
    // EventDialogMode hides the thumbnail picker and keeps the count label and thumbnail.
    init(EventDialogMode);
}

VObject* EventInformationDialog::shownEvent() const
{
    return mCurrentEvent.data();
}

void EventInformationDialog::setEvents(QList<VObject*> objects)
{
    mObjects = objects;
    mIndex = 0;
    // mCount drives updateUI's paging buttons; with one object both paging frames hide.
    mCount = objects.size();
    showEventInformation();
}

void EventInformationDialog::showEventInformation()
{
    // value() gives null for an index out of range, so a missing or non-event entry leaves the
    // previous event shown and mCurrentEvent unchanged.
    auto* event = qobject_cast<VEvent*>(mObjects.value(mIndex));
    if (!event)
        return;
    mCurrentEvent = event;

    const QPixmap thumbnail = QPixmap::fromImage(event->frame(true));
    if (!thumbnail.isNull()) {
        // Example: a 260x130 frame becomes 130x65, and the label is sized to exactly the scaled
        // picture.
        const QPixmap scaled = thumbnail.scaled(kThumbnailBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        form.mInfoThumbnail->setPixmap(scaled);
        form.mInfoThumbnail->setFixedSize(scaled.size());
    } else {
        form.mInfoThumbnail->clear();
    }

    if (!event->name().isEmpty())
        setName(event->name());
    else
        setName(event->createdOn().toString(tr("MMM d, yyyy", "event default name is the date")));
    setWindowTitle(name());
    form.mInfoMovieCountLabel->setText(tr("%1 movies").arg(event->moviesCount(false)));
    setTags(event->tags());
    // With false the location text is only shown and no lookup runs; onMapInitialized decides on
    // it once the map is ready.
    setLocation(event->location(), false);

    updateUI();
    loadMap();
}

void EventInformationDialog::onMapInitialized()
{
    mapClearMarkers();
    if (!mCurrentEvent)
        return;
    bool positioned = false;
    // Only movies with a valid geo position get a marker. Any such marker skips the location
    // lookup and the zoom-out.
    for (VObject* object : mCurrentEvent->movies()) {
        auto* movie = qobject_cast<VMovie*>(object);
        if (!movie || !movie->haveValidGeoLocation())
            continue;
        mapAddMovieMarker(movie->latitude(), movie->longitude(), true);
        positioned = true;
    }
    if (positioned)
        return;
    if (!mCurrentEvent->location().isEmpty())
        onLocationChanged();
    else
        mapZoomAll();
}

void EventInformationDialog::saveEventInfo()
{
    VEvent* event = mCurrentEvent.data();
    if (!event)
        return;
    // What the library holds, put back when it cannot keep the edits.
    const QString storedName = event->name();
    const QString storedTags = event->tags();
    const QString storedLocation = event->location();
    const auto undo = [=]() {
        event->setName(storedName);
        event->setTags(storedTags);
        event->setLocation(storedLocation);
    };
    if (form.mInfoTitleEdit->isModified())
        event->setName(name());
    event->setTags(tags());
    event->setLocation(location());
    // undo restores the three stored values when saveObject could not write them and the event is
    // still the library's entry.
    saveObject(event, name(), undo);
}

void EventInformationDialog::onDoneClicked()
{
    if (mCurrentEvent) {
        // With no event shown, Done closes without saving and leaves the result unset.
        saveEventInfo();
        setResult(QDialog::Accepted);
    }
    close();
}

void EventInformationDialog::onNextClicked()
{
    saveEventInfo();
    // Next saves before moving. updateUI disables Next on the last entry.
    ++mIndex;
    showEventInformation();
    // This runs even when showEventInformation returned early for a non-event entry, so the
    // buttons follow the new index.
    updateUI();
}

void EventInformationDialog::onPreviousClicked()
{
    // The edits of the event shown are dropped.
    --mIndex;
    showEventInformation();
    updateUI();
}
