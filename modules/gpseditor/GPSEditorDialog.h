#pragma once

#include "GPSEditorDialogForm.h"

#include <VGpsTrack.h>
#include <VMovie.h>
#include <VSubView.h>

#include <QDialog>
#include <QPointer>

class MapGPSWidget;
class MoviePlayerView;
class ScrubberWidget;

// The window in which the user gives one library movie its GPS track and
// aligns the track in time with the picture: the movie in a looping player
// of its own above a scrubber, the track on a map above a second scrubber,
// and a lock that couples the two sides. Deletes itself once hidden.
class GPSEditorDialog : public QDialog, public VSubView
{
    Q_OBJECT

public:
    // Any int is a valid value; an unknown one acts as EditMode.
    enum DialogMode : int
    {
        AlignMode = 0,
        ImportMode = 1,
        EditMode = 2
    };

    explicit GPSEditorDialog(QWidget* parent = nullptr);
    ~GPSEditorDialog() override;

    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }

    void init(VMovie* movie, const QString& caption, DialogMode mode);

    // For tests and the help: the parts and the state the dialog works with.
    VMovie* movie() const { return mMovie; }
    DialogMode dialogMode() const { return mDialogMode; }
    bool gpsLocked() const { return mGpsLocked; }
    float movieLength() const { return mMovieLength; }
    const VGpsTrack& gpsTrack() const { return mGpsTrack; }
    MoviePlayerView* moviePlayer() const { return mMoviePlayer; }
    MapGPSWidget* mapWidget() const { return mMapWidget; }
    ScrubberWidget* movieScrubber() const { return mMovieScrubber; }
    ScrubberWidget* mapScrubber() const { return mMapScrubber; }
    const Ui_GPSEditDialog& form() const { return mUi; }

    // A time in seconds as a value of the movie scrubber, and back.
    static qint64 scrubberValueFor(float seconds, float movieLength, qint64 totalTime);
    static float timeForScrubberValue(qint64 value, float movieLength, qint64 totalTime);
    // The track scrubber spans the track's own time: its value is a fix's
    // media time in milliseconds, as its label shows. The map runs on the
    // movie's time line, where a fix shows at its media time less the
    // track's offset. A map time as a track scrubber value (kept within the
    // scrubber), and back.
    static qint64 trackScrubberValueFor(float mapSeconds, qint64 offsetMs, qint64 totalTime);
    static float mapTimeForTrackScrubberValue(qint64 value, qint64 offsetMs);
    // The media time in milliseconds of the track's last fix at or before
    // ms (of its first fix when none is); ms itself for an empty track.
    static qint64 fixTimeAtOrBefore(const VGpsTrack& track, qint64 ms);

    // The warning when a GPS file or movie chosen as the source holds no fix
    // with a position (a receiver without a fix, a movie recorded indoors).
    static QString noPositionMessage(const QString& path);

    // The warning when the fitting leaves fewer than two fixes with a
    // position of the track for a movie of this length. It says what can work: another lock, or,
    // where no lock can (a track of one fix, fixes farther apart than the
    // movie is long), another GPS file.
    static QString alignmentRefusedMessage(const VGpsTrack& track, qint64 movieLengthMs);

    // The warning for a GPS import configuration that failed to load with
    // this result; the indexes count from 0, negative when unknown.
    static QString configurationMessage(int result, const QString& filePath, int segmentIndex, int lineIndex);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

protected slots:
    void onHelp();
    void onCancel();
    void onSave();
    void onResetTrack();
    void onBrowseButton();
    void onMapClicked(qint64 milliseconds);
    void onSyncButton();
    void handleMovieTimeChanged(float mediaTime);
    // The player stopped by itself at the movie's end: the play button shows it.
    void handlePlayingStoppedAtEnd();
    void onMovieScrubberPlayClicked();
    void onMovieScrubberPauseClicked();
    void onMovieScrubberStepBackButtonClicked();
    void onMovieScrubberStepForwardButtonClicked();
    void handleMovieScrubBegin();
    void handleMovieScrubEnd();
    void handleMovieScrubberMoved(qint64 clickValue);
    void handleMovieScrubberChanged(qint64 clickValue);
    void handleMapScrubBegin();
    void handleMapScrubberMoved(qint64 clickValue);
    void handleMapScrubberChanged(qint64 clickValue);
    void handleAudioClicked(bool muted);
    void handleVolumeChanged(float volume);

private:
    void loadMovieTrack();
    void setTrack(VGpsTrack& track);
    void updateSyncButton(bool hover);
    void moveAllToStart();
    void movieScrubberChanged(qint64 value);
    void mapScrubberChanged(qint64 value);
    void pauseMovie();
    // Pauses a playing movie and tells the other views where it stopped.
    void pausePlayer();
    // The track scrubber to the map time, its signals blocked.
    void showMapTimeOnTrackScrubber(float mapSeconds);
    // The player and the movie scrubber to a movie time, kept within the
    // movie, their signals blocked.
    void seekMovieQuietly(float seconds);
    void closeDialog(bool accepted);
    // Reads a GPS file chosen by its suffix into the editor; a failure is
    // shown in a warning and changes nothing.
    bool importTrackFile(const QString& path);
    // The GPS track embedded in a movie file; false with a message when
    // there is none or the file cannot be read.
    bool loadMovieFileTrack(const QString& path, VGpsTrack* track, QString* message);
    void saveForAutoSession();

    Ui_GPSEditDialog mUi;
    QString mCaption;
    bool mGpsLocked = true;
    MoviePlayerView* mMoviePlayer = nullptr;
    MapGPSWidget* mMapWidget = nullptr;
    ScrubberWidget* mMovieScrubber = nullptr;
    ScrubberWidget* mMapScrubber = nullptr;
    QPointer<VMovie> mMovie;
    VGpsTrack mGpsTrack;
    bool mAutoSession = false;
    DialogMode mDialogMode = AlignMode;
    float mMovieLength = 0.0f;
    bool mMovieScrubberChanging = false;
    bool mMapScrubberChanging = false;
    bool mSyncingPositions = false;
};
