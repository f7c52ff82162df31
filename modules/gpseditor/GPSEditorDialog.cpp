#include "GPSEditorDialog.h"

#include "GPSEditorDialogHelp.h"
#include "GPSEditorResources.h"

#include <MapGPSWidget.h>
#include <MediaModule.h>
#include <MovieMedia.h>
#include <MoviePlayerView.h>
#include <ScrubberWidget.h>
#include <VApplication.h>
#include <VApplicationWindow.h>
#include <VEventTracker.h>
#include <VFileUtils.h>
#include <VGpsTrackImportConfig.h>
#include <VMemory.h>
#include <VModalResponder.h>
#include <VMessageBox.h>
#include <VMovie.h>
#include <VStringUtils.h>
#include <VUiUtils.h>

#include <QsLog.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QHideEvent>
#include <QIcon>
#include <QLabel>
#include <QMargins>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWebSettings>
#include <QToolButton>

#include <memory>

namespace {

const char kImportTaskType[] = "ImportGpsTrack";
const char kImages[] = ":/module_gpseditordialog/images/";

// Runs one call on an object with its signals blocked.
template <typename Object, typename Call>
void quietly(Object* object, Call call)
{
    if (!object)
        return;
    object->blockSignals(true);
    call(object);
    object->blockSignals(false);
}

// The fixes that have a position: only these can be placed on the map and
// give a movie a GPS track. A receiver without a fix writes sentences with a
// time and no position.
VGpsDataList withPosition(const VGpsDataList& fixes)
{
    VGpsDataList kept;
    kept.reserve(fixes.size());
    for (const VGpsData& fix : fixes) {
        if (fix.valid(GeoPosition))
            kept.append(fix);
    }
    return kept;
}

} // namespace

GPSEditorDialog::GPSEditorDialog(QWidget* parent) : QDialog(parent), VSubView(SubViewGpsEditor)
{
    mwInitGpsEditorResources();
    setWindowModality(Qt::WindowModal);
    mUi.setupUi(this);
    mUi.mProgressBar->hide();

    connect(mUi.helpButton, &QPushButton::clicked, this, &GPSEditorDialog::onHelp);
    connect(mUi.cancelButton, &QPushButton::clicked, this, &GPSEditorDialog::onCancel);
    connect(mUi.saveButton, &QPushButton::clicked, this, &GPSEditorDialog::onSave);
    connect(mUi.resetTrackButton, &QPushButton::clicked, this, &GPSEditorDialog::onResetTrack);
    connect(mUi.browseButton, &QPushButton::clicked, this, &GPSEditorDialog::onBrowseButton);
    connect(mUi.browseButton2, &QPushButton::clicked, this, &GPSEditorDialog::onBrowseButton);
    connect(mUi.syncButton, &QToolButton::clicked, this, &GPSEditorDialog::onSyncButton);
}

GPSEditorDialog::~GPSEditorDialog()
{
    // The editor's copy of the track, its map page and its player are freed
    // with the dialog and its children, after this body. Once they are gone
    // the script engine, shared by every page, lets go of the page's track
    // (it collects garbage only when it sees fit), and the memory freed is
    // handed back.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            QWebSettings::clearMemoryCaches();
            VMemory::giveBackFreed();
        });
}

qint64 GPSEditorDialog::scrubberValueFor(float seconds, float movieLength, qint64 totalTime)
{
    if (movieLength <= 0.0f)
        return 0;
    return qint64(int((seconds / movieLength) * float(totalTime)));
}

float GPSEditorDialog::timeForScrubberValue(qint64 value, float movieLength, qint64 totalTime)
{
    if (totalTime <= 0)
        return 0.0f;
    return (float(value) / float(totalTime)) * movieLength;
}

qint64 GPSEditorDialog::trackScrubberValueFor(float mapSeconds, qint64 offsetMs, qint64 totalTime)
{
    if (totalTime <= 0)
        return 0;
    return qBound(qint64(0), qRound64(double(mapSeconds) * 1000.0) + offsetMs, totalTime);
}

float GPSEditorDialog::mapTimeForTrackScrubberValue(qint64 value, qint64 offsetMs)
{
    return float(double(value - offsetMs) / 1000.0);
}

qint64 GPSEditorDialog::fixTimeAtOrBefore(const VGpsTrack& track, qint64 ms)
{
    qint64 found = -1;
    qint64 first = -1;
    for (int i = 0; i < track.count(); ++i) {
        const qint64 fixMs = track.at(i).mediaTime().timeInMilliSeconds();
        if (first < 0 || fixMs < first)
            first = fixMs;
        if (fixMs <= ms && fixMs > found)
            found = fixMs;
    }
    if (found >= 0)
        return found;
    return first >= 0 ? first : ms;
}

QString GPSEditorDialog::alignmentRefusedMessage(const VGpsTrack& track, qint64 movieLengthMs)
{
    // Only the fixes placed in time are fitted to the movie, and only those
    // with a position count for the movie's track.
    const VGpsDataList placed = withPosition(track.placedDataList());
    if (placed.size() < 2) {
        return tr("The GPS track was not saved: it holds only one data point, and a movie's GPS track needs at "
                  "least two.\n\nPlease open a GPS file with a longer track.");
    }
    // Some lock keeps two fixes when two neighbouring fixes lie less than
    // the movie's length apart.
    bool lockCanWork = false;
    for (int i = 0; i + 1 < placed.size() && !lockCanWork; ++i) {
        const qint64 gap = placed.at(i).dateTime().msecsTo(placed.at(i + 1).dateTime());
        lockCanWork = gap >= 0 && gap < movieLengthMs;
    }
    if (!lockCanWork) {
        return tr("The GPS track was not saved: its data points lie farther apart than the movie is long, so "
                  "however it is aligned, fewer than two of them fall within the movie.\n\nPlease open a GPS "
                  "file that records its points more often.");
    }
    return tr("The GPS track was not saved: aligned this way, the track ends too soon after the movie's start, "
              "and fewer than two of its data points fall within the movie.\n\nPlease unlock the GPS and line up "
              "an earlier point of the track with the movie's picture, or the same point with a later moment of "
              "the movie; then lock it again.");
}

QString GPSEditorDialog::configurationMessage(int result, const QString& filePath, int segmentIndex, int lineIndex)
{
    QString cause;
    switch (result) {
    case 1:
        cause = tr("File \"%1\" not found.").arg(filePath);
        break;
    case 2:
        cause = tr("File \"%1\" could not be read.").arg(filePath);
        break;
    case 3:
        cause = tr("Error loading the GPS track from the file \"%1\".").arg(filePath);
        break;
    case 4:
        cause = tr("Invalid file \"%1\".").arg(filePath);
        break;
    case 5:
        cause = tr("Parsing error.");
        break;
    default:
        break;
    }
    QString message = tr("Error loading this GPS import configuration.\n\nCause:\n%1").arg(cause);
    if (segmentIndex >= 0 || lineIndex >= 0) {
        const QString segment = segmentIndex >= 0 ? tr("segment %1").arg(segmentIndex + 1) : QString();
        QString line = lineIndex >= 0 ? tr("line %1").arg(lineIndex + 1) : QString();
        if (!segment.isEmpty() && !line.isEmpty())
            line.prepend(QStringLiteral(", "));
        message += tr("\n\nPlease check %1%2.").arg(segment, line);
    }
    return message;
}

QString GPSEditorDialog::noPositionMessage(const QString& path)
{
    const QFileInfo file(path);
    const QString name = file.fileName();
    const QString suffix = file.suffix();
    if (suffix.compare(QLatin1String("mov"), Qt::CaseInsensitive) == 0) {
        return tr("The movie \"%1\" holds no GPS fix: its GPS track has no position, as in a movie recorded "
                  "indoors or before the camera found the satellites.")
            .arg(name);
    }
    if (suffix.compare(QLatin1String("nmea"), Qt::CaseInsensitive) == 0) {
        return tr("The file \"%1\" holds no GPS fix: none of its NMEA sentences gives a position; the receiver "
                  "had no fix when it wrote them.")
            .arg(name);
    }
    return tr("The file \"%1\" holds no GPS fix: none of its data points has a position.").arg(name);
}

void GPSEditorDialog::init(VMovie* movie, const QString& caption, DialogMode mode)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mAutoSession = app && app->runningAutoSession(QLatin1String(kImportTaskType));
    mDialogMode = mode;
    mCaption = caption;

    switch (mode) {
    case AlignMode:
        setWindowTitle(QCoreApplication::translate("GPSEditorDialog", "Align GPS Data", "GPS editor dialog title"));
        break;
    case ImportMode:
        setWindowTitle(QCoreApplication::translate("GPSEditorDialog", "Import GPS Data", "GPS editor dialog title"));
        break;
    default:
        setWindowTitle(QCoreApplication::translate("GPSEditorDialog", "GPS Data Editor", "GPS editor dialog title"));
        break;
    }
    mUi.syncButton->installEventFilter(this);

    if (!mMoviePlayer) {
        mMoviePlayer = new MoviePlayerView();
        const MoviePlayerView::MoviePlayerViewError result = mMoviePlayer->init(MoviePlayerView::PlayerTypeQTKit);
        if (result != MoviePlayerView::NoError) {
            // One player exists on this platform, whatever the result says.
            const QString text = QObject::tr("Your installed %1 could not be initialized.  Your movie cannot be "
                                             "shown.  Please reinstall/upgrade your player or change to a "
                                             "different player in the application preferences.")
                                     .arg(QStringLiteral("Movie Player"));
            VMessageBox::showMessageBox(text, VMessageBox::StopIcon, false, false);
        } else {
            mMoviePlayer->setLoop(true);
            VUiUtils::insertWidget(mUi.moviePlayerFrame, mMoviePlayer, 0);
        }
    }

    mMovie = movie;
    if (movie && movie->lengthInMilliSeconds() <= 0) {
        const qint64 ms = qint64(mMoviePlayer->movieTimeInSeconds() * 1000.0f);
        if (ms > 0)
            movie->setLength(ms, true);
    }
    if (movie) {
        const QString ellipsis = QObject::tr("...", "ellipse for truncated string");
        mUi.mGpsEditorMovieNameLabel->setText(VStringUtils::ellipseString(mUi.mGpsEditorMovieNameLabel, movie->name(), ellipsis));
    }

    if (!mMovieScrubber) {
        mMovieScrubber = new ScrubberWidget();
        mMovieScrubber->setPlayPauseVisible(true);
        mMovieScrubber->setClippingEnabled(false);
        mMovieScrubber->setClippingVisible(false);
        mMovieScrubber->setPreviousNextStepVisible(true);
        mMovieScrubber->setVolumeVisible(true);
        VUiUtils::insertWidget(mUi.gpsEditMovieScrubberFrame, mMovieScrubber, QMargins(0, 0, 0, 0));
        connect(mMovieScrubber, &ScrubberWidget::playClickedSignal, this, &GPSEditorDialog::onMovieScrubberPlayClicked);
        connect(mMovieScrubber, &ScrubberWidget::pauseClickedSignal, this,
                &GPSEditorDialog::onMovieScrubberPauseClicked);
        connect(mMovieScrubber, &ScrubberWidget::stepBackButtonClickedSignal, this,
                &GPSEditorDialog::onMovieScrubberStepBackButtonClicked);
        connect(mMovieScrubber, &ScrubberWidget::stepForwardButtonClickedSignal, this,
                &GPSEditorDialog::onMovieScrubberStepForwardButtonClicked);
        connect(mMovieScrubber, &ScrubberWidget::currentPointPressedSignal, this,
                &GPSEditorDialog::handleMovieScrubBegin);
        connect(mMovieScrubber, &ScrubberWidget::currentPointReleasedSignal, this,
                &GPSEditorDialog::handleMovieScrubEnd);
        connect(mMovieScrubber, &ScrubberWidget::currentPointMovedSignal, this,
                &GPSEditorDialog::handleMovieScrubberMoved);
        connect(mMovieScrubber, &ScrubberWidget::currentPointChangedSignal, this,
                &GPSEditorDialog::handleMovieScrubberChanged);
        connect(mMovieScrubber, &ScrubberWidget::audioClickedSignal, this, &GPSEditorDialog::handleAudioClicked);
        connect(mMovieScrubber, &ScrubberWidget::volumeChangedSignal, this, &GPSEditorDialog::handleVolumeChanged);
    }

    if (!mMapWidget) {
        mMapWidget = new MapGPSWidget();
        mMapWidget->setMode(MapGPSWidget::InsetMap);
        VUiUtils::insertWidget(mUi.mapFrame, mMapWidget, 0);
        connect(mMapWidget, &MapGPSWidget::mapClicked, this, &GPSEditorDialog::onMapClicked);
    }
    mMapWidget->clearTrack();

    if (!mMapScrubber) {
        mMapScrubber = new ScrubberWidget();
        mMapScrubber->setClippingEnabled(false);
        mMapScrubber->setClippingVisible(false);
        mMapScrubber->setVolumeVisible(false);
        VUiUtils::insertWidget(mUi.gpsEditMapScrubberFrame, mMapScrubber, 0);
        connect(mMapScrubber, &ScrubberWidget::currentPointPressedSignal, this, &GPSEditorDialog::handleMapScrubBegin);
        connect(mMapScrubber, &ScrubberWidget::currentPointMovedSignal, this,
                &GPSEditorDialog::handleMapScrubberMoved);
        connect(mMapScrubber, &ScrubberWidget::currentPointChangedSignal, this,
                &GPSEditorDialog::handleMapScrubberChanged);
    }

    loadMovieTrack();

    mMovieScrubber->setPaused();
    updateSyncButton(false);
    connect(mMoviePlayer, &MoviePlayerView::movieTimeChanged, this, &GPSEditorDialog::handleMovieTimeChanged,
            Qt::UniqueConnection);
    // The player loops; should it stop at the end all the same, the play
    // button shows Play, and its click plays the movie again.
    connect(mMoviePlayer, &MoviePlayerView::playingStoppedAtEnd, this, &GPSEditorDialog::handlePlayingStoppedAtEnd,
            Qt::UniqueConnection);
    if (movie)
        mMoviePlayer->open(movie->path());

    mMovieScrubber->resetAudioVolume();
    const float volume = mMovieScrubber->audioVolume();
    mMoviePlayer->setMute(volume == 0.0f);
    mMoviePlayer->setVolume(volume);

    mMovieLength = mMoviePlayer->movieTimeInSeconds();
    mMovieScrubber->setTotalTime(qint64(mMovieLength * 1000.0f));
    // The marker shows the fix that Save writes at each movie time: Save fits
    // the track to this length.
    mMapWidget->setMovieLength(movie && movie->lengthInMilliSeconds() > 0 ? movie->lengthInMilliSeconds()
                                                                           : qint64(mMovieLength * 1000.0f));
    moveAllToStart();

    if (mAutoSession) {
        saveForAutoSession();
        QApplication::restoreOverrideCursor();
    } else {
        QApplication::restoreOverrideCursor();
        onHelp();
    }
}

void GPSEditorDialog::loadMovieTrack()
{
    VMovie* movie = mMovie;
    // A movie without fixes (none read yet, or a side-car without them) is
    // read from its file, which also tells why a track it holds is not read.
    const VGpsTrack* held = movie ? movie->gpsTrack() : nullptr;
    if (movie && (!held || held->isEmpty()))
        movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
    // The movie keeps such a track: the page without a map says why it is
    // not shown, and a save asks before it replaces it.
    const QString unread = movie ? movie->unreadGpsTrackReason() : QString();
    mUi.mUnreadTrackLabel->setText(
        unread.isEmpty() ? QString()
                         : tr("This movie's own GPS track is not shown: %1 The movie keeps it; saving another track "
                              "asks before replacing it.")
                               .arg(unread));
    mUi.mUnreadTrackLabel->setVisible(!unread.isEmpty());
    VGpsTrack* track = movie ? movie->gpsTrack(false) : nullptr;
    if (track && movie->haveValidGpsData(ForExport)) {
        mUi.mGpsEditorGpsTrackCaptionLabel->setText(tr("Movie's GPS Data Track"));
        mUi.mapStack->setCurrentIndex(1);
        setTrack(*track);
    } else {
        mUi.mGpsEditorGpsTrackCaptionLabel->clear();
        mUi.mapStack->setCurrentIndex(0);
        VGpsTrack empty;
        setTrack(empty);
    }
}

void GPSEditorDialog::setTrack(VGpsTrack& track)
{
    mGpsTrack = track;
    mMapWidget->setTrack(&mGpsTrack);
    onResetTrack();
    const bool have = !mGpsTrack.isEmpty();
    mMapScrubber->setVisible(have);
    mUi.browseButton->setVisible(have);
    mUi.saveButton->setEnabled(have);
    mUi.resetTrackButton->setEnabled(have);
    mUi.syncButton->setEnabled(have);
}

void GPSEditorDialog::pauseMovie()
{
    pausePlayer();
    if (mMovieScrubber)
        mMovieScrubber->setPaused();
}

void GPSEditorDialog::pausePlayer()
{
    if (!mMoviePlayer || !mMoviePlayer->isPlaying())
        return;
    mMoviePlayer->pause();
    // The scrubbers and a locked map stand where the picture stopped, not
    // where the last tick of the player's sync timer saw it: a step or a
    // lock goes from there.
    handleMovieTimeChanged(mMoviePlayer->currentMovieTimeInSeconds());
}

void GPSEditorDialog::onResetTrack()
{
    pauseMovie();
    mGpsTrack.setMediaTimeOffset(0);
    if (mMapScrubber)
        mMapScrubber->setTotalTime(mGpsTrack.isEmpty() ? 0 : qint64(mGpsTrack.maxMediaTime() * 1000.0));
    if (!mSyncingPositions)
        moveAllToStart();
    if (mMapWidget)
        mMapWidget->centerMapToCurrentMediaTime();
}

void GPSEditorDialog::moveAllToStart()
{
    if (mSyncingPositions)
        return;
    mSyncingPositions = true;
    quietly(mMoviePlayer, [](MoviePlayerView* player) { player->setCurrentMovieTimeInSeconds(0.0f); });
    quietly(mMovieScrubber, [](ScrubberWidget* scrubber) { scrubber->setCurrentValue(0); });
    quietly(mMapWidget, [](MapGPSWidget* map) { map->setMediaTime(0.0f); });
    showMapTimeOnTrackScrubber(0.0f);
    mSyncingPositions = false;
}

void GPSEditorDialog::showMapTimeOnTrackScrubber(float mapSeconds)
{
    quietly(mMapScrubber, [&](ScrubberWidget* scrubber) {
        scrubber->setCurrentValue(
            trackScrubberValueFor(mapSeconds, mGpsTrack.mediaTimeOffset(), scrubber->totalTime()));
    });
}

void GPSEditorDialog::seekMovieQuietly(float seconds)
{
    const float time = qBound(0.0f, seconds, qMax(0.0f, mMovieLength));
    quietly(mMoviePlayer, [&](MoviePlayerView* player) { player->setCurrentMovieTimeInSeconds(time); });
    quietly(mMovieScrubber, [&](ScrubberWidget* scrubber) {
        scrubber->setCurrentValue(scrubberValueFor(time, mMovieLength, scrubber->totalTime()));
    });
}

void GPSEditorDialog::handleMovieTimeChanged(float mediaTime)
{
    if (mMovieScrubberChanging || mSyncingPositions)
        return;
    mSyncingPositions = true;
    quietly(mMovieScrubber, [&](ScrubberWidget* scrubber) {
        scrubber->setCurrentValue(scrubberValueFor(mediaTime, mMovieLength, scrubber->totalTime()));
    });
    if (mGpsLocked) {
        quietly(mMapWidget, [&](MapGPSWidget* map) { map->setMediaTime(mediaTime); });
        showMapTimeOnTrackScrubber(mediaTime);
    }
    mSyncingPositions = false;
}

void GPSEditorDialog::handleMovieScrubberChanged(qint64 clickValue)
{
    if (mMovieScrubberChanging)
        return;
    movieScrubberChanged(clickValue);
}

void GPSEditorDialog::handleMovieScrubberMoved(qint64 clickValue)
{
    movieScrubberChanged(clickValue);
}

void GPSEditorDialog::movieScrubberChanged(qint64 value)
{
    if (!mMovieScrubber)
        return;
    const bool wasChanging = mMovieScrubberChanging;
    mMovieScrubberChanging = true;
    const float time = timeForScrubberValue(value, mMovieLength, mMovieScrubber->totalTime());
    if (!mSyncingPositions) {
        mSyncingPositions = true;
        quietly(mMoviePlayer, [&](MoviePlayerView* player) { player->setCurrentMovieTimeInSeconds(time); });
        if (mGpsLocked) {
            quietly(mMapWidget, [&](MapGPSWidget* map) { map->setMediaTime(time); });
            showMapTimeOnTrackScrubber(time);
        }
        mSyncingPositions = false;
    }
    mMovieScrubberChanging = wasChanging;
}

void GPSEditorDialog::handleMapScrubberChanged(qint64 clickValue)
{
    if (mMapScrubberChanging)
        return;
    mapScrubberChanged(clickValue);
}

void GPSEditorDialog::handleMapScrubberMoved(qint64 clickValue)
{
    mapScrubberChanged(clickValue);
}

void GPSEditorDialog::mapScrubberChanged(qint64 value)
{
    if (!mMapScrubber)
        return;
    const bool wasChanging = mMapScrubberChanging;
    mMapScrubberChanging = true;
    if (!mSyncingPositions) {
        // The value is the track's own time, which the label shows in whole
        // seconds: the map shows the fix of that time (the last one at or
        // before it), which the next lock lines up with the movie. A locked
        // movie goes to the time that fix shows at (within the movie).
        const float time =
            mapTimeForTrackScrubberValue(fixTimeAtOrBefore(mGpsTrack, value), mGpsTrack.mediaTimeOffset());
        mSyncingPositions = true;
        if (mGpsLocked)
            seekMovieQuietly(time);
        quietly(mMapWidget, [&](MapGPSWidget* map) { map->setMediaTime(time); });
        mSyncingPositions = false;
    }
    mMapScrubberChanging = wasChanging;
}

void GPSEditorDialog::handleMovieScrubBegin()
{
    pauseMovie();
}

void GPSEditorDialog::handleMovieScrubEnd() {}

void GPSEditorDialog::handleMapScrubBegin()
{
    if (mGpsLocked)
        pauseMovie();
}

void GPSEditorDialog::onSyncButton()
{
    if (!mMoviePlayer)
        return;
    // Unlocking pauses the movie while the map still follows it, so that
    // the map stands on the fix of the picture shown and a lock right after
    // keeps the offset.
    if (mGpsLocked)
        pauseMovie();
    mGpsLocked = !mGpsLocked;
    updateSyncButton(true);
    if (mGpsLocked) {
        // Unlocked, the map shows the fix at its own time plus the offset in
        // force: that fix is the one lined up with the movie's picture, and
        // the new offset shows it at the movie's time.
        const qint64 mapMs = qRound64(double(mMapWidget->mediaTime()) * 1000.0);
        const qint64 movieMs = qRound64(double(mMoviePlayer->currentMovieTimeInSeconds()) * 1000.0);
        mGpsTrack.setMediaTimeOffset(mapMs + mGpsTrack.mediaTimeOffset() - movieMs);
        // From now on the map runs on the movie's time.
        const float movieTime = float(double(movieMs) / 1000.0);
        mSyncingPositions = true;
        quietly(mMapWidget, [&](MapGPSWidget* map) { map->setMediaTime(movieTime); });
        showMapTimeOnTrackScrubber(movieTime);
        mSyncingPositions = false;
    }
    mUi.saveButton->setEnabled(mGpsLocked);
    mUi.browseButton->setEnabled(mGpsLocked);
}

void GPSEditorDialog::updateSyncButton(bool hover)
{
    const QString images = QLatin1String(kImages);
    if (mGpsLocked) {
        mUi.syncStatusBar->setStyleSheet(
            QStringLiteral("background-image: url(:/module_gpseditordialog/images/sync_statusbar.png)"));
        mUi.syncButton->setToolTip(tr("Unlock GPS from Movie"));
        mUi.syncButton->setIcon(QIcon(images + (hover ? "ic_sync_over.png" : "ic_sync_rest.png")));
    } else {
        mUi.syncStatusBar->setStyleSheet(
            QStringLiteral("background-image: url(:/module_gpseditordialog/images/unsync_statusbar.png)"));
        mUi.syncButton->setToolTip(tr("Lock GPS with Movie"));
        mUi.syncButton->setIcon(QIcon(images + (hover ? "ic_unsync_over.png" : "ic_unsync_rest.png")));
    }
}

bool GPSEditorDialog::eventFilter(QObject* object, QEvent* event)
{
    if (object && object->objectName() == QLatin1String("syncButton")
        && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        updateSyncButton(event->type() == QEvent::Enter);
        return true;
    }
    return false;
}

void GPSEditorDialog::handlePlayingStoppedAtEnd()
{
    if (mMovieScrubber)
        mMovieScrubber->setPaused();
}

void GPSEditorDialog::onMovieScrubberPlayClicked()
{
    if (mMoviePlayer)
        mMoviePlayer->play();
}

void GPSEditorDialog::onMovieScrubberPauseClicked()
{
    pausePlayer();
}

// The scrubber moves its own point by one step and reports it as a change,
// which seeks the movie.
void GPSEditorDialog::onMovieScrubberStepBackButtonClicked()
{
    pauseMovie();
}

void GPSEditorDialog::onMovieScrubberStepForwardButtonClicked()
{
    pauseMovie();
}

void GPSEditorDialog::handleAudioClicked(bool muted)
{
    if (!mMoviePlayer)
        return;
    mMoviePlayer->setVolume(mMovieScrubber ? mMovieScrubber->audioVolume() : 0.0f);
    mMoviePlayer->setMute(muted);
}

void GPSEditorDialog::handleVolumeChanged(float volume)
{
    if (!mMoviePlayer)
        return;
    mMoviePlayer->setVolume(volume);
    mMoviePlayer->setMute(volume == 0.0f);
}

void GPSEditorDialog::onHelp()
{
    pauseMovie();
    // The help is a child of the editor: should the editor go away while the
    // help runs, the help goes with it.
    QPointer<GPSEditorDialogHelp> help = new GPSEditorDialogHelp(this, mDialogMode);
    VModalResponder::exec(*help);
    delete help;
}

void GPSEditorDialog::onSave()
{
    if (!mMoviePlayer)
        return;
    pauseMovie();
    VMovie* movie = mMovie;
    if (!movie) {
        QLOG_ERROR() << "GPSEditorDialog::onSave(): the movie is gone.";
        return;
    }
    if (movie->lengthInMilliSeconds() <= 0) {
        const qint64 ms = qint64(mMoviePlayer->movieTimeInSeconds() * 1000.0f);
        if (ms > 0) {
            movie->setLength(ms, true);
        } else {
            QLOG_ERROR() << "Movie length not available!";
        }
    }

    QPointer<GPSEditorDialog> self(this);
    if (mAutoSession && app) {
        const qint64 offset = app->autoSessionParameterValueLong(QStringLiteral("offset-milliseconds"), 0, nullptr);
        if (offset != 0)
            mGpsTrack.setMediaTimeOffset(offset);
    }
    // A lock that leaves fewer than two fixes with a position for the movie
    // gives no track to write: the whole track unaligned, or one of fixes
    // without a position, is never written in its place.
    VGpsTrack fitted;
    fitted = mGpsTrack;
    if (!fitted.fitToMovie(movie->lengthInMilliSeconds(), mGpsTrack.mediaTimeOffset())
        || fitted.ownPositionCount(mGpsTrack) < 2) {
        QLOG_ERROR() << "GPSEditorDialog::onSave(): the aligned track leaves fewer than two fixes with a position"
                     << "for the movie; nothing written. Offset:" << mGpsTrack.mediaTimeOffset();
        if (mAutoSession) {
            closeDialog(false);
            return;
        }
        QMessageBox box(QMessageBox::Warning, mCaption,
                        alignmentRefusedMessage(mGpsTrack, movie->lengthInMilliSeconds()), QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return;
    }
    // A track the movie cannot hold whole (more fixes or bytes than a GPS
    // track may have) is not written, neither whole nor cut: a load would
    // refuse it.
    QString tooLarge;
    if (!MovieMedia::canHoldGpsTrack(fitted, false, &tooLarge)) {
        QLOG_ERROR() << "GPSEditorDialog::onSave(): the track cannot be held by the movie; nothing written:"
                     << tooLarge;
        if (mAutoSession) {
            closeDialog(false);
            return;
        }
        QMessageBox box(QMessageBox::Warning, mCaption,
                        tr("The GPS track was not saved: %1 The movie keeps the track it had.").arg(tooLarge),
                        QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return;
    }
    // A track the movie file holds but that is not shown (past the bounds
    // of a GPS track, or damaged: the load of the editor's track told why)
    // is asked about as a shown one.
    if (!mAutoSession && (movie->haveValidGpsData(ForExport) || !movie->unreadGpsTrackReason().isEmpty())) {
        const int answer = VMessageBox::showYesNoMessageBox(
            tr("The movie already has GPS data associated with it.  Do you want to overwrite it?"), QString(),
            QString());
        if (!self || !mMovie)
            return;
        if (answer != QMessageBox::Yes) {
            VEventTracker::instance()->incrementCounter(QStringLiteral("GpsImportCancel"));
            return;
        }
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool saved = movie->setGpsTrack(mGpsTrack, true);
    // Whether the movie file keeps the new track though the save failed.
    bool changed = false;
    if (saved) {
        mMoviePlayer->close();
        saved = movie->saveEmbeddedGpsTrack(&changed);
    }
    mUi.mProgressBar->setValue(mUi.mProgressBar->maximum());
    QApplication::restoreOverrideCursor();

    if (!mAutoSession) {
        QString text;
        if (saved) {
            // The movie's track as read back from the file after the write.
            const VGpsTrack* written = movie->gpsTrack();
            const int count = written ? written->count() : 0;
            text = tr("The GPS track was saved successfully. It contains %1 data points.").arg(count);
            VEventTracker::instance()->incrementCounter(QStringLiteral("GpsImportSave"));
        } else if (!changed) {
            // Nothing of it was kept: the movie and its side-cars hold the
            // track they had.
            text = tr("The GPS track was not saved: %1 The movie keeps the track it had.").arg(movie->latestError());
            VEventTracker::instance()->incrementCounter(QStringLiteral("GpsImportError"));
        } else {
            // The movie file keeps the new track; the error says what the
            // library records.
            text = tr("The GPS track was saved, but an error was reported: %1 Please check the movie.")
                       .arg(movie->latestError());
            VEventTracker::instance()->incrementCounter(QStringLiteral("GpsImportError"));
        }
        if (saved) {
            std::unique_ptr<QMessageBox> box(VMessageBox::initMessageBox(text, VMessageBox::InformationIcon, false));
            box->addButton(tr("OK"), QMessageBox::AcceptRole);
            VModalResponder::exec(*box);
        } else {
            VMessageBox::showMessageBox(text, VMessageBox::StopIcon, false, false);
        }
        if (!self)
            return;
    }
    mUi.mProgressBar->hide();
    closeDialog(true);
}

// The session's GPS file stands in for the user's choice; without one the
// editor's track is saved as it stands. A file that cannot be imported
// writes nothing.
void GPSEditorDialog::saveForAutoSession()
{
    const QString path = app ? app->autoSessionParameterPath(QStringLiteral("gps-track"), nullptr) : QString();
    if (!path.isEmpty()) {
        QPointer<GPSEditorDialog> self(this);
        const bool imported = importTrackFile(path);
        if (!self)
            return;
        if (!imported) {
            QLOG_ERROR() << "GPSEditorDialog: the session's GPS track could not be imported:" << path;
            closeDialog(false);
            return;
        }
    }
    onSave();
}

void GPSEditorDialog::onBrowseButton()
{
    pauseMovie();
    QString path;
    if (mAutoSession && app)
        path = app->autoSessionParameterPath(QStringLiteral("gps-track"), nullptr);
    if (path.isEmpty()) {
        QPointer<GPSEditorDialog> self(this);
        path = VModalResponder::getOpenFileName(this, tr("Open GPS Track File"), VFileUtils::desktopOrHomePath(),
                                                VFileUtils::fileDialogFileFilter(VFileUtils::GpsTrackFileFilter));
        if (!self)
            return;
    }
    if (path.isEmpty())
        return;

    importTrackFile(path);
}

bool GPSEditorDialog::importTrackFile(const QString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    VGpsTrack track;
    QString message;
    bool loaded = false;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("mov"), Qt::CaseInsensitive) == 0) {
        loaded = loadMovieFileTrack(path, &track, &message);
    } else if (suffix.compare(QLatin1String("gpx"), Qt::CaseInsensitive) == 0
               || suffix.compare(QLatin1String("nmea"), Qt::CaseInsensitive) == 0) {
        loaded = track.load(path, suffix.toLower());
        if (!loaded)
            message = track.latestError();
    } else if (suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
        VGpsTrackImportConfig config;
        const int result = config.load(path);
        if (result != 0)
            message = configurationMessage(result, config.errorWithFilePath(), config.parsingErrorSegmentIndex(),
                                           config.parsingErrorLine());
        const bool trackLoaded = track.load(config);
        if (!trackLoaded)
            message = track.latestError();
        loaded = result == 0 && trackLoaded;
    } else {
        message = tr("This selected file has an unknown extension and cannot be openend.");
    }
    // A receiver without a fix (indoors) writes its sentences with a time
    // and no position: such a track cannot be shown or given to the movie.
    if (loaded && withPosition(track.dataList()).isEmpty()) {
        loaded = false;
        message = noPositionMessage(path);
        QLOG_ERROR() << "GPSEditorDialog: the GPS data of" << path << "holds no fix with a position.";
    }
    QApplication::restoreOverrideCursor();

    if (!loaded) {
        QMessageBox box(QMessageBox::Warning, mCaption, message, QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return false;
    }
    mUi.mGpsEditorGpsTrackCaptionLabel->setText(VStringUtils::ellipseString(
        mUi.mGpsEditorGpsTrackCaptionLabel, QFileInfo(path).fileName(),
        QObject::tr("...", "ellipse for truncated string")));
    mUi.mapStack->setCurrentIndex(1);
    setTrack(track);
    return true;
}

bool GPSEditorDialog::loadMovieFileTrack(const QString& path, VGpsTrack* track, QString* message)
{
    const QString name = QFileInfo(path).fileName();
    std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    if (!media || !media->open(path, false)) {
        *message = tr("The movie \"%1\" could not be opened.").arg(name);
        return false;
    }
    bool loaded = false;
    bool hasTrack = false;
    bool read = false;
    QString why;
    if (media->containsTextTrack(TextTrackTypeNmea)) {
        hasTrack = true;
        read = media->loadGpsTrack(track);
        why = media->gpsTrackError();
        loaded = read && !track->isEmpty();
        if (!loaded) {
            QLOG_ERROR() << "GPSEditorDialog: loading the GPS track of" << path << "failed.";
        }
    }
    media->close();
    if (!loaded) {
        // A track whose samples all lack a time (recorded indoors from the
        // start) has no fix to read; one that cannot be read whole (past the
        // bounds of a GPS track, or damaged) is not taken in part.
        *message = !hasTrack ? tr("The movie \"%1\" does not contain a GPS track.").arg(name)
                   : read    ? noPositionMessage(path)
                   : why.isEmpty() ? tr("The GPS track of the movie \"%1\" could not be read whole.").arg(name)
                                   : tr("The GPS track of the movie \"%1\" could not be read whole: %2").arg(name, why);
        return false;
    }
    track->setValidDataCounts();
    track->calculateStats(true);
    return true;
}

// The map has moved its own marker to the clicked fix and gives the movie
// time at which that fix shows. The track scrubber goes to the fix's own
// time; locked, the movie seeks to its time (within the movie) and its
// scrubber follows. The map keeps its marker on the clicked fix.
void GPSEditorDialog::onMapClicked(qint64 milliseconds)
{
    if (!mMapScrubber)
        return;
    const float time = float(double(milliseconds) / 1000.0);
    mSyncingPositions = true;
    showMapTimeOnTrackScrubber(time);
    if (mGpsLocked) {
        pauseMovie();
        seekMovieQuietly(time);
    }
    mSyncingPositions = false;
}

void GPSEditorDialog::closeDialog(bool accepted)
{
    if (mMoviePlayer)
        mMoviePlayer->close();
    if (mAutoSession && app)
        app->finishCurrentAutoSessionTask(QLatin1String(kImportTaskType));
    if (accepted)
        accept();
    else
        reject();
}

void GPSEditorDialog::onCancel()
{
    VEventTracker::instance()->incrementCounter(QStringLiteral("GpsImportCancel"));
    closeDialog(false);
}

void GPSEditorDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    closeDialog(false);
}

void GPSEditorDialog::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    auto* window = qobject_cast<VApplicationWindow*>(mainWidget);
    if (window && window->subView(SubViewGpsEditor) == static_cast<VSubView*>(this))
        window->removeSubView(this, true);
    else
        deleteLater();
}
