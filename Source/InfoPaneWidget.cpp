/*
 * Shows the selected movie's caption, tags, story and location next to its file name and recording
 * date, and writes edits to the movie's side-car XML. The application window's objectSelected
 * drives onObjectSelected, which first commits the previous object's pending edits, then moves the
 * updated connection to the new object and fills the fields. Each line edit is committed on
 * editingFinished, with a box shown at once if saving fails. The story only sets mModified while
 * it is typed; commitEdits writes it on a change of selection, on hide and on destruction. A
 * failed save puts the stored texts back into the movie and the fields.
 */
#include "InfoPaneWidget.h"

#include "ui_InfoPaneWidget.h"

#include "VApplication.h"
#include "VApplicationWindow.h"

#include <QsLog.h>
#include <VAppLocalizer.h>
#include <VEvent.h>
#include <VMessageBox.h>
#include <VMovie.h>
#include <VUiUtils.h>

InfoPaneWidget::InfoPaneWidget(QWidget* parent)
    : QWidget(parent), VSubView(SubViewInformationPane), mUi(new Ui::InfoPaneWidget)
{
    mUi->setupUi(this);
    mUi->mInfoPaneFormFrame->hide();
    mUi->mInfoPaneCaption->hide();

    // The connection is made only when mainWidget is a VApplicationWindow; otherwise the pane is
    // never told of a selection.
    if (auto* window = qobject_cast<VApplicationWindow*>(mainWidget))
        connect(window, &VApplicationWindow::objectSelected, this, &InfoPaneWidget::onObjectSelected);
    connect(mUi->mCaptionLineEdit, &QLineEdit::editingFinished, this, &InfoPaneWidget::onCaptionEditingFinished);
    connect(mUi->mTagsLineEdit, &QLineEdit::editingFinished, this, &InfoPaneWidget::onTagsEditingFinished);
    connect(mUi->mLocationLineEdit, &QLineEdit::editingFinished, this, &InfoPaneWidget::onLocationEditingFinished);
    // textChanged fires on every keystroke, so this handler only marks the story modified, and
    // commitEdits writes it later.
    connect(mUi->mStoryTextEdit, &QTextEdit::textChanged, this, &InfoPaneWidget::onStoryEditingFinished);
}

InfoPaneWidget::~InfoPaneWidget()
{
    // The story typed last is saved even when the selection never changes
    // again (the program quits); no box is shown from here.
    commitEdits(TellNot);
    VUiUtils::disconnectChildren(this);
}

void InfoPaneWidget::hideEvent(QHideEvent* event)
{
    // A window that is being destroyed hides the pane too: the box waits for
    // the event loop, and is not shown when the pane is gone by then.
    commitEdits(TellLater);
    QWidget::hideEvent(event);
}

InfoPaneWidget::MovieTexts InfoPaneWidget::textsOf(const VMovie* movie)
{
    return {movie->name(), movie->tags(), movie->description(), movie->location()};
}

void InfoPaneWidget::setTexts(VMovie* movie, const MovieTexts& texts)
{
    // A setter is called only for a text that differs, so fields left unchanged cause no setter
    // call.
    if (texts.name != movie->name())
        movie->setName(texts.name);
    if (texts.tags != movie->tags())
        movie->setTags(texts.tags);
    if (texts.story != movie->description())
        movie->setDescription(texts.story);
    if (texts.location != movie->location())
        movie->setLocation(texts.location);
}

void InfoPaneWidget::commitEdits(Telling tell)
{
    // Only a movie has texts to commit; for an event, or an object already deleted, nothing is
    // written.
    auto* movie = qobject_cast<VMovie*>(mObject.data());
    if (movie) {
        const MovieTexts stored = textsOf(movie);
        const MovieTexts shown{mUi->mCaptionLineEdit->text(), mUi->mTagsLineEdit->text(),
                               mUi->mStoryTextEdit->toPlainText(), mUi->mLocationLineEdit->text()};
        // Comparing all four texts also catches a caption, tags or location whose editingFinished
        // has not fired yet, not just the story.
        if (!(shown == stored)) {
            setTexts(movie, shown);
            mModified = true;
        }
        // A story marked modified is saved even when it now equals the stored text, for example
        // after being typed back to what it was.
        if (mModified) {
            mModified = false;
            // changed is passed as true, so a failed save rolls every text back to stored.
            saveMovie(movie, stored, true, tell);
        }
    }
    // The flag is cleared even with no movie selected, so it never carries over to the next
    // object.
    mModified = false;
}

void InfoPaneWidget::saveMovie(VMovie* movie, const MovieTexts& stored, bool changed, Telling tell)
{
    // The texts live in the side-car XML alone.
    if (movie->saveXmp())
        return;
    QLOG_WARN() << "InfoPaneWidget: saving" << movie->path() << "failed";
    // With nothing changed there is nothing to roll back or report; only the warning is logged.
    if (!changed)
        return;
    // The movie and the pane keep what the library holds: the edit is gone
    // after a restart, so it is not shown as kept now.
    setTexts(movie, stored);
    // commitEdits clears mModified before calling here, so exchangeData resets the story field to
    // the stored text as well.
    if (movie == mObject)
        exchangeData(true);
    if (tell == TellNow) {
        VMessageBox::changesNotSaved(QList<const VObject*>{movie});
    } else if (tell == TellLater) {
        // The QPointer makes the queued box skip a movie deleted before the event loop runs it.
        // Because the call is queued on this pane, it is dropped if the pane is destroyed first.
        const QPointer<VMovie> unsaved = movie;
        QMetaObject::invokeMethod(
            this,
            [unsaved] {
                if (unsaved)
                    VMessageBox::changesNotSaved(QList<const VObject*>{unsaved.data()});
            },
            Qt::QueuedConnection);
    }
}

void InfoPaneWidget::commitLine(QLineEdit* edit, QString (VMovie::*value)() const,
                                void (VMovie::*setValue)(const QString&))
{
    const QPointer<VObject> object = mObject;
    auto* movie = qobject_cast<VMovie*>(object.data());
    // A selected object that is not a movie has no texts to take from the field, but its XML is
    // still saved.
    if (!movie) {
        if (object && !object->saveXmp())
            QLOG_WARN() << "InfoPaneWidget: saving" << object->path() << "failed";
        return;
    }
    const MovieTexts stored = textsOf(movie);
    // The value is read and set through member pointers; for example, onTagsEditingFinished passes
    // &VMovie::tags and &VMovie::setTags.
    const bool changed = edit->text() != (movie->*value)();
    if (changed)
        (movie->*setValue)(edit->text());
    // The movie is saved even when the text is unchanged; a failure then only logs, because
    // changed is false.
    saveMovie(movie, stored, changed, TellNow);
}

void InfoPaneWidget::onObjectSelected(VObject* object)
{
    // No box in the middle of the change of selection: the object selected
    // (or the pane) may go while it is open.
    commitEdits(TellLater);
    // The old object is disconnected so that its later saves no longer refresh the fields.
    if (mObject)
        disconnect(mObject, &VObject::updated, this, &InfoPaneWidget::onMovieUpdated);
    mObject = object;
    // The flag is reset so that exchangeData fills the story from the new movie.
    mModified = false;
    mUi->mInfoPaneFormFrame->setVisible(object != nullptr);
    mUi->mInfoPaneCaption->setVisible(object != nullptr);
    if (!object)
        return;
    // UniqueConnection keeps an object selected again from being connected twice.
    connect(object, &VObject::updated, this, &InfoPaneWidget::onMovieUpdated, Qt::UniqueConnection);
    exchangeData(true);
    if (auto* movie = qobject_cast<VMovie*>(object)) {
        mUi->mInfoPaneCaption->setText(tr("MOVIE INFORMATION"));
        // A movie with a valid geo location gets a read-only location field.
        mUi->mLocationLineEdit->setEnabled(!movie->haveValidGeoLocation());
    } else if (qobject_cast<VEvent*>(object)) {
        mUi->mInfoPaneCaption->setText(tr("EVENT INFORMATION"));
    }
}

void InfoPaneWidget::exchangeData(bool fromObject)
{
    auto* movie = qobject_cast<VMovie*>(mObject.data());
    if (!fromObject || !movie)
        return;
    mUi->mFileNameLineEdit->setText(movie->fileName());
    mUi->mRecordedDateLineEdit->setText(
        movie->timeStamp(kTimestampField_Created).toString(VAppLocalizer::dateTimeFormat(QLocale::ShortFormat)));
    mUi->mCaptionLineEdit->setText(movie->name());
    mUi->mTagsLineEdit->setText(movie->tags());
    // A story still being typed stays; it is written at the next change of
    // selection.
    if (!mModified) {
        // Signals are blocked so that filling the story does not reach onStoryEditingFinished and
        // mark it modified.
        const bool blocked = mUi->mStoryTextEdit->blockSignals(true);
        mUi->mStoryTextEdit->setPlainText(movie->description());
        mUi->mStoryTextEdit->blockSignals(blocked);
    }
    mUi->mLocationLineEdit->setText(movie->location());
}

void InfoPaneWidget::onMovieUpdated(VObject* object, ObjectListUpdateType_t type)
{
    // Only saves of the object currently shown refresh the fields.
    if (type == kObjectListUpdate_Saved && object && object == mObject)
        exchangeData(true);
}

void InfoPaneWidget::onCaptionEditingFinished()
{
    commitLine(mUi->mCaptionLineEdit, &VMovie::name, &VMovie::setName);
}

void InfoPaneWidget::onTagsEditingFinished()
{
    commitLine(mUi->mTagsLineEdit, &VMovie::tags, &VMovie::setTags);
}

void InfoPaneWidget::onLocationEditingFinished()
{
    commitLine(mUi->mLocationLineEdit, &VMovie::location, &VMovie::setLocation);
}

void InfoPaneWidget::onStoryEditingFinished()
{
    auto* movie = qobject_cast<VMovie*>(mObject.data());
    // This only marks the story; the mark stays set until commitEdits, even if the text is typed
    // back to the stored one.
    if (movie && mUi->mStoryTextEdit->toPlainText() != movie->description())
        mModified = true;
}
