#pragma once

#include "MovieInterface.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QWidget>

namespace QuickTime
{
class VideoPlayerWidget;

// A widget that shows and plays one movie of the engine library: the
// engine's movie view goes into the player itself or into a child
// VideoPlayerWidget, transport commands go to the engine and the engine's
// playback callbacks come back as signals. GUI thread only.
class MoviePlayer : public QWidget, public MovieInterface
{
    Q_OBJECT

public:
    explicit MoviePlayer(QWidget* parent = nullptr, bool fullScreen = false, bool useVideoWidget = false);
    ~MoviePlayer() override;

    bool isFullScreen() const { return mFullScreen; }
    // Position in seconds (-1 without a movie).
    float movieTimeIndex();
    // Seeks to whole seconds.
    int setMovieTimeIndex(int seconds);
    int setVolume(float level);
    float volume();
    int mute(bool on);
    bool isMuted();
    // The engine's view size (0 x 0 without a movie).
    QSize movieSize();
    // The video widget's maximum size, kept equal to the fitted movie; the
    // fitted movie itself without a video widget.
    QSize movieScaledViewSize();
    VideoPlayerWidget* videoWidget() const { return mVideoWidget; }
    int fakeOpeningMovieFileForInitializationPurposes();

signals:
    void playingStarted();
    void playing(float timeIndex);
    void playingPaused(float timeIndex);
    void saveClipFinished(int errorCode);

public slots:
    int openMovieFile(QString filePath, int width, int height);
    void closeMovie();
    int playMovie();
    int pauseMovie();
    int stopMovie();
    int setPlaybackRate(float playRate);
    void positionChanged(float postion);
    void startedPlaying();
    void stoppedPlaying();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool guard() const;

    bool mUseVideoWidget;
    bool mFullScreen;
    VideoPlayerWidget* mVideoWidget = nullptr;
};

// The child of a MoviePlayer that holds the engine's movie view.
class VideoPlayerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VideoPlayerWidget(MoviePlayer* player);
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MoviePlayer* player() const;
};

// A position at a time.
class GeolocationTracker
{
public:
    GeolocationTracker() = default;
    GeolocationTracker(const QDateTime& at, float latitude, float longitude, float mediatime)
        : mAt(at), mLatitude(latitude), mLongitude(longitude), mMediatime(mediatime)
    {
    }
    GeolocationTracker(const GeolocationTracker&) = default;
    GeolocationTracker& operator=(const GeolocationTracker&) = default;

    QDateTime at() const { return mAt; }
    float latitude() const { return mLatitude; }
    float longitude() const { return mLongitude; }
    float mediatime() const { return mMediatime; }
    bool isNull() const { return mAt.isNull() && mLatitude == 0.0f && mLongitude == 0.0f; }

private:
    QDateTime mAt;
    float mLatitude = 0.0f;
    float mLongitude = 0.0f;
    float mMediatime = 0.0f;
};

// The other platform's version query: never that version here.
bool IsWindows7();
} // namespace QuickTime
