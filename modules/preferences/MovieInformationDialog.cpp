/*
 * Edits one library movie at a time from a list: showMovieInformation fills the form from the
 * movie at mIndex and follows its renames, and leaveShownMovie saves the shown movie before OK,
 * Previous or Next act. A save first looks a changed location up on the map and waits, busy, until
 * onMapUpdated answers. Only then are the title, the description, the hashtag tags, the location,
 * the coordinates and the thumbnail written. A lambda holding a snapshot of the stored values puts
 * them back when the thumbnail fails, and is given to saveObject as its undo. QPointers guard the
 * editor and the movie across the nested wait, and the window position is kept in the user
 * settings.
 */
#include "MovieInformationDialog.h"

#include "HashTagList.h"

#include <HashHighlighterEx.h>
#include <HashTextEdit.h>
#include <MapLocationWidget.h>
#include <MirrowscapeApplication.h>
#include <ThumbnailPickerWidget.h>
#include <VAppSettings.h>
#include <VBusyWait.h>
#include <VApplication.h>
#include <VGeoUtils.h>
#include <VGpsTrack.h>
#include <VMapPages.h>
#include <VMessageBox.h>
#include <VMovie.h>
#include <VObjectStoreModule.h>
#include <VUiUtils.h>

#include <QApplication>
#include <QCompleter>
#include <QStringListModel>
#include <QTimer>

#include <QsLog.h>

const char* const MovieInformationDialog::kPositionGroup = "PLAYERDLGINFOVIEW";
const char* const MovieInformationDialog::kPositionKey = "POS";
// A '#' followed by word characters or '+', then up to 99 further words, each after exactly one
// space, so "#new york city" is one tag of three words.
const char* const MovieInformationDialog::kHashTagPattern = "#[\\w\\+]+([ ]{1}[\\w\\+]+){0,99}";

// init must come after setupUi, because it lays out the form that setupUi builds; the thumbnail
// picker is initialised after both.
MovieInformationDialog::MovieInformationDialog(bool, QWidget* parent) : InformationDialog(parent)
{
    form.setupUi(this);
    form.mInfoTitleEdit->setToolTip(tr("The title of the movie"));
    form.mInfoTitleEdit->setPlaceholderText(tr("Enter a movie title"));
    form.mLocationEdit->setToolTip(tr("The location of the movie"));
    form.mDescriptionEdit->setPlaceHolderText(
        tr("Add a description and tags...", "placeholder/help text for description edit field"));
    setupDescriptionEditor();
    // A movie's tags come from the hashtags of its description.
    form.mTagsEdit->hide();
    connect(this, &InformationDialog::fieldEditingFinished, this, &MovieInformationDialog::onFieldEditingFinished);
    init(MovieDialogMode);
    form.mThumbnailPicker->init();
    form.mThumbnailPicker->setRemoveCustomThumbnailButtonText(tr("Delete thumbnail"));
}

MovieInformationDialog::~MovieInformationDialog()
{
    // A modal run leaves the stored position unchanged.
    if (!isModal())
        writeSettings();
}

VMovie* MovieInformationDialog::currentMovie() const
{
    return mCurrentMovie.data();
}

void MovieInformationDialog::setupDescriptionEditor()
{
    // The highlighter works on the description's document. The completer offers the tags from the
    // application's tag-list file, matched regardless of case. The model is parented to the
    // completer, and the completer to the editor.
    mHashHighlighter = new HashHighlighterEx(QLatin1String(kHashTagPattern), form.mDescriptionEdit->document());
    mCompleter = new QCompleter(this);
    mCompleter->setModel(HashTagList::model(MirrowscapeApplication::tagListFilePath(), mCompleter));
    mCompleter->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    mCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    mCompleter->setWrapAround(false);
    form.mDescriptionEdit->setCompleter(mCompleter);
}

// Paging restarts at the first movie, and the count comes from the list so that updateUI can set
// Previous and Next.
void MovieInformationDialog::setMovies(QList<VObject*> objects)
{
    mObjects = objects;
    mIndex = 0;
    mCount = objects.size();
    showMovieInformation();
}

QString MovieInformationDialog::descriptionText(const VMovie* movie)
{
    QString text = movie->descriptionWithHashTags();
    if (!text.isEmpty())
        return text;
    // Movies without a hashtag description get one built from the description and the
    // comma-separated tags. For example, tags "beach,sunset" become "beach  #sunset" and are
    // appended as "\n#beach  #sunset".
    text = movie->description();
    QString tags = movie->tags();
    if (!tags.isEmpty()) {
        tags.replace(QLatin1Char(','), QStringLiteral("  #"));
        text += QStringLiteral("\n#") + tags;
    }
    return text;
}

void MovieInformationDialog::showMovieInformation()
{
    // The updated connection follows the shown movie only, so a rename of a movie already left
    // does not retitle the editor.
    if (mCurrentMovie)
        disconnect(mCurrentMovie, &VObject::updated, this, &MovieInformationDialog::onMovieUpdated);
    mCurrentMovie = nullptr;

    // QList::value gives null for an index outside the list, so a bad index or an object that is
    // not a movie leaves no current movie and nothing refilled.
    auto* movie = qobject_cast<VMovie*>(mObjects.value(mIndex));
    if (!movie)
        return;
    mCurrentMovie = movie;
    connect(movie, &VObject::updated, this, &MovieInformationDialog::onMovieUpdated);

    setMovieName();
    form.mThumbnailPicker->setMovie(movie);
    form.mDescriptionEdit->setText(descriptionText(movie));
    form.mDescriptionEdit->setPlaceHolderText(
        tr("Add a description and tags...", "placeholder/help text for description edit field"));

    // mLastLocation holds the stored text so that a save can tell whether the user changed it;
    // passing false skips the map look-up while the form is filled.
    mLastLocation = movie->location();
    setLocation(mLastLocation, false);

    // Embedded GPS metadata is loaded when the movie lacks valid coordinates or a track; the held
    // coordinates become kNoCoordinate when there are still none.
    if (!movie->haveValidGeoLocation())
        movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
    if (movie->haveValidGeoLocation()) {
        mLatitude = movie->latitude();
        mLongitude = movie->longitude();
    } else {
        mLatitude = kNoCoordinate;
        mLongitude = kNoCoordinate;
    }
    const VGpsTrack* track = movie->gpsTrack();
    if (!track) {
        movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
        track = movie->gpsTrack();
    }
    // The GPS position stands only when the track flag is anything but BoolFalse, a track exists,
    // and it has at least one valid position. That position is counted by validDataCount or, when
    // that gives zero, by calculateValidDataCount.
    mHasGpsPosition = movie->haveGpsTrack() != BoolFalse && track
                      && (track->validDataCount(GeoPosition) > 0 || track->calculateValidDataCount(GeoPosition) > 0);

    // updateUI sets the paging buttons before loadMap starts the map, which answers later through
    // onMapInitialized.
    updateUI();
    loadMap();
}

void MovieInformationDialog::setMovieName()
{
    // A name equal to the uid is not shown, so the title field and the window title keep what they
    // held.
    if (!mCurrentMovie || mCurrentMovie->name() == mCurrentMovie->uid())
        return;
    setWindowTitle(mCurrentMovie->name());
    form.mInfoTitleEdit->setText(mCurrentMovie->name());
}

void MovieInformationDialog::onMovieUpdated(VObject*, ObjectListUpdateType_t updateType)
{
    if (updateType == kObjectListUpdate_Name)
        setMovieName();
}

void MovieInformationDialog::onMapInitialized()
{
    // The previous movie's markers are cleared first. A stored position gets a marker, draggable
    // unless the track flag is BoolTrue; otherwise the location text is looked up, or the map
    // zooms to all.
    mapClearMarkers();
    if (!mCurrentMovie)
        return;
    if (mCurrentMovie->haveValidGeoLocation())
        mapAddMovieMarker(mCurrentMovie->latitude(), mCurrentMovie->longitude(),
                          mCurrentMovie->haveGpsTrack() != BoolTrue);
    else if (!mCurrentMovie->location().isEmpty())
        onLocationChanged();
    else
        mapZoomAll();
}

void MovieInformationDialog::onMapUpdated(QString address, qreal latitude, qreal longitude)
{
    InformationDialog::onMapUpdated(address, latitude, longitude);
    // Clearing mWaitingForMap is what marks a waiting save as answered; the reported address
    // becomes the last known location.
    mWaitingForMap = false;
    mLastLocation = address;
}

void MovieInformationDialog::onFieldEditingFinished(QWidget*)
{
    // The editor always runs modally: fields are saved on OK, Previous and
    // Next only.
}

void MovieInformationDialog::waitForMap()
{
    // The connection lets the wait end at once when the movie is deleted during it.
    QMetaObject::Connection movieGone;
    if (mCurrentMovie)
        movieGone = connect(mCurrentMovie, &QObject::destroyed, busyWait(), &VBusyWait::finish);
    busyWait()->waitFor(mLocationMap, &MapLocationWidget::updated, VMapPages::lookupWaitTimeoutMs());
    // Static: the editor may be gone.
    QObject::disconnect(movieGone);
}

void MovieInformationDialog::saveMovieInfo()
{
    // waitForMap runs a nested wait in which the editor or the movie can be deleted; these
    // QPointers tell afterwards.
    QPointer<MovieInformationDialog> self(this);
    QPointer<VMovie> movie(mCurrentMovie);
    if (!movie)
        return;

    // A changed location is looked up first, before anything reaches the
    // movie: the editor is busy while the map answers, and a Cancel
    // meanwhile leaves the movie as it was.
    const QString text = location();
    if (text != mLastLocation) {
        // An empty location expects no map answer, so nothing is waited for. onLocationChanged
        // returns false while the GPS position stands, which also skips the wait.
        mWaitingForMap = !text.isEmpty();
        if (onLocationChanged() && mWaitingForMap) {
            VBusyWait::Scope busy(busyWait());
            // When the busy state cannot start, the save stops before anything reaches the movie.
            if (!busy.started())
                return;
            waitForMap();
            if (!self || !movie || busy.cancelled()) {
                QLOG_INFO() << "MovieInformationDialog::saveMovieInfo(): the wait for the map was cancelled, or the "
                               "editor or the movie went away; nothing saved.";
                if (self)
                    mWaitingForMap = false;
                return;
            }
            // Still waiting after the wait returned means the time bound passed without
            // onMapUpdated; the coordinates held before are saved with the new text.
            if (mWaitingForMap) {
                QLOG_INFO() << "MovieInformationDialog::saveMovieInfo(): the map did not answer the look-up in time; "
                               "the location is saved with the coordinates held.";
                mWaitingForMap = false;
            }
        }
        // This is recorded only when no cancel came, so a cancelled save looks the location up
        // again next time.
        mLastLocation = text;
    }

    // What the library holds, put back when it cannot keep the edits.
    const QString storedName = movie->name();
    const QString storedDescriptionWithHashTags = movie->descriptionWithHashTags();
    const QString storedDescription = movie->description();
    const QString storedTags = movie->tags();
    const QString storedLocation = movie->location();
    const double storedLatitude = movie->latitude();
    const double storedLongitude = movie->longitude();
    const qint64 storedFrameMediaTime = movie->frameMediaTime();
    const bool storedCustomThumbnail = movie->haveCustomThumbnail();
    // The lambda captures copies of the values and of the QPointer, so it can run later inside
    // saveObject. The frame time is set back only when it differs.
    const auto undo = [=]() {
        movie->setName(storedName);
        movie->setDescriptionWithHashTags(storedDescriptionWithHashTags);
        movie->setDescription(storedDescription);
        movie->setTags(storedTags);
        movie->setLocation(storedLocation);
        movie->setLatitude(storedLatitude);
        movie->setLongitude(storedLongitude);
        if (movie->frameMediaTime() != storedFrameMediaTime)
            movie->setFrameMediaTime(storedFrameMediaTime, false);
        movie->setHaveCustomThumbnail(storedCustomThumbnail);
    };

    // The title is written only when the user edited it and left it non-empty; an untouched or
    // emptied field keeps the stored name.
    if (form.mInfoTitleEdit->isModified() && !name().isEmpty())
        movie->setName(name());
    movie->setDescriptionWithHashTags(form.mDescriptionEdit->text());
    movie->setDescription(form.mDescriptionEdit->textWithoutTagIndicators());
    // Tags are rebuilt from the description's hashtags, joined by commas: hashtags beach and
    // sunset give "beach,sunset".
    movie->setTags(form.mDescriptionEdit->hashTags().join(QLatin1Char(',')));

    movie->setLocation(text);
    // Each coordinate is written only when VGeoUtils accepts it as a valid value. Only with empty
    // text and both coordinates unset are the movie's coordinates cleared to kNoCoordinate.
    if (VGeoUtils::validateGpsValue(GpsFieldLatitude, mLatitude, false))
        movie->setLatitude(mLatitude);
    if (VGeoUtils::validateGpsValue(GpsFieldLongitude, mLongitude, false))
        movie->setLongitude(mLongitude);
    if (text.isEmpty() && mLatitude == kNoCoordinate && mLongitude == kNoCoordinate) {
        movie->setLatitude(kNoCoordinate);
        movie->setLongitude(kNoCoordinate);
    }

    // A chosen picture that cannot be written keeps the movie as the library
    // holds it: none of the edits is saved, and the box names the file that
    // kept them.
    if (!saveThumbnail(movie)) {
        const QString title = movie->name();
        const QString keptBy = VMessageBox::fileThatKeptChange(movie);
        QLOG_ERROR() << QStringLiteral("MovieInformationDialog: the thumbnail of \"%1\" could not be written.")
                            .arg(movie->path());
        undo();
        VMessageBox::changesNotSaved({title}, {keptBy});
        return;
    }

    // The store save runs only when a store is open for the movie's storage path; otherwise the
    // edits stay set on the movie object without a save.
    VObjectStoreModule* stores = app ? app->objectStoreModule() : nullptr;
    if (stores && stores->objectStore(movie->storagePath()))
        saveObject(movie, movie->name(), undo);
}

bool MovieInformationDialog::saveThumbnail(VMovie* movie)
{
    const ThumbnailPickerWidget* picker = form.mThumbnailPicker;
    // A custom picture file takes precedence over a chosen frame. A frame time of -1 means no
    // frame was chosen, and then nothing is written.
    if (!picker->mThumbnailChanged)
        return true;
    if (!picker->mCustomThumbnailFile.isEmpty())
        return movie->setCustomThumbnail(picker->mCustomThumbnailFile);
    if (picker->mThumbnailFrameTime != -1) {
        if (!movie->setFrameMediaTime(picker->mThumbnailFrameTime, true))
            return false;
        // After the frame is set, the frame metadata is reloaded and the movie no longer counts as
        // having a custom thumbnail.
        movie->loadMetadata(kMetadataType_MovieFrame, kMetadataLocation_Any, QString());
        movie->setHaveCustomThumbnail(false);
    }
    return true;
}

bool MovieInformationDialog::leaveShownMovie()
{
    // A second OK, Previous or Next while a save waits for the map is refused here.
    if (busyWait()->isBusy())
        return false;
    QPointer<MovieInformationDialog> self(this);
    if (mCurrentMovie)
        saveMovieInfo();
    // Returns false when the save's wait was cancelled or the editor was deleted during it; the
    // callers then neither close nor move.
    return self && !busyWait()->isCancelled();
}

void MovieInformationDialog::onDoneClicked()
{
    if (!leaveShownMovie())
        return;
    setResult(QDialog::Accepted);
    close();
}

void MovieInformationDialog::moveBy(int step)
{
    if (!leaveShownMovie())
        return;
    // The index moves only after the shown movie was left successfully; then the new movie is
    // shown and the buttons are refreshed.
    mIndex += step;
    showMovieInformation();
    updateUI();
}

void MovieInformationDialog::onNextClicked()
{
    moveBy(1);
}

void MovieInformationDialog::onPreviousClicked()
{
    moveBy(-1);
}

void MovieInformationDialog::readSettings()
{
    // A stored point of (0, 0) counts as none, since QPoint::isNull is true for it.
    const QPoint stored = VAppSettings::userGroupValue(QLatin1String(kPositionGroup), QLatin1String(kPositionKey))
                              .toPoint();
    // A place stored on a screen that has gone, or beside a main window
    // reaching over the screen's edge, is moved onto the screen.
    if (!stored.isNull()) {
        move(stored);
        VUiUtils::fitOnScreen(this);
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != QLatin1String("Travlen_MainWindow"))
            continue;
        const QRect main = window->geometry();
        // The editor goes at the main window's top right, found by the window's object name. For
        // example, with main.right() at 1919 and a width of 400, x = 1919 - 60 - 399 = 1460, so
        // the editor's right edge is at 1859, 60 px inside; y is 10 px below the main window's
        // top.
        move(main.right() - 60 - (geometry().width() - 1), main.top() + 10);
        VUiUtils::fitOnScreen(this);
        return;
    }
}

void MovieInformationDialog::writeSettings()
{
    // pos() is the frame's top-left, which readSettings moves the editor back to.
    VAppSettings::setUserGroupValue(QLatin1String(kPositionGroup), QLatin1String(kPositionKey), pos());
}
