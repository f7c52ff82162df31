#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class MoviePlayerBase;
class MoviePlayerQTMac;
class QStackedWidget;
class QTimer;

// The movie widget every player of the program goes through: forwards to one
// back end kept in a stack, caches the open movie's length, turns seconds
// into the back end's time units for seeking and reports the playing position
// every 100 ms (movieTimeChanged) and a stop at the end (playingStoppedAtEnd).
class MoviePlayerView : public QWidget
{
    Q_OBJECT

public:
    enum PlayerType
    {
        PlayerTypeNone = -1,
        PlayerTypeQTKit = 0
    };
    enum MoviePlayerViewError
    {
        NoError = 0,
        QTKitInitError = 1
    };

    explicit MoviePlayerView(QWidget* parent = nullptr);

    MoviePlayerViewError init(PlayerType type);
    // The threads that decode the pictures of the movies opened from now
    // on; 0 (the default) for as many as the machine has cores. A view that
    // is only moved from one position to the next needs one or two.
    void setDecoderThreads(int threads) { mDecoderThreads = threads; }

    // For tests: the back end in use, and the length and scale cached.
    MoviePlayerBase* currentBackEnd() const { return mCurrent; }
    int cachedLengthIndex() const { return mLengthIndex; }
    float cachedLengthInSeconds() const { return mLengthInSeconds; }
    bool syncTimerActive() const;

    // The back end's index of a time in seconds, scaled by the cached length
    // in single precision and truncated; 0 for a length of 0. Not clamped.
    static int timeIndexFor(float seconds, int lengthIndex, float lengthInSeconds);

signals:
    void movieTimeChanged(float currentTime);
    void playingStoppedAtEnd();

public slots:
    bool open(QString moviePath);
    bool isOpen();
    bool close();
    bool play();
    bool pause();
    bool isPlaying();
    bool isPaused();
    // The open movie stands at its end, stopped there or still playing out
    // its sound; a play of the stopped movie starts it from the beginning.
    bool atEnd();
    bool stepFrameForward();
    bool stepFrameBack();
    void startScrubbing();
    void endScrubbing();
    QSize movieNaturalSize();
    float movieTimeInSeconds();
    float currentMovieTimeInSeconds();
    bool setCurrentMovieTimeInSeconds(float newTime);
    float volume();
    bool setVolume(float volume);
    bool isMuted();
    bool setMute(bool mute);
    bool setPlaybackRate(float playRate);
    float playbackRate();
    void setLoop(bool on);
    bool loop();
    MoviePlayerViewError setPlayer(PlayerType playerType);
    PlayerType currentPlayer();

private slots:
    void generateSyncMovieEvents();

private:
    bool ready() const { return mInitialised && mCurrent; }
    void refreshCachedTimes();
    bool stepFrame(bool forward);

    bool mInitialised = false;
    PlayerType mPlayerType = PlayerTypeNone;
    MoviePlayerQTMac* mQTMac = nullptr;
    QStackedWidget* mStack = nullptr;
    MoviePlayerBase* mCurrent = nullptr;
    QTimer* mSyncTimer = nullptr;
    double mLastReportedTime = -1.0;
    int mTimeScale = 0;
    float mLengthInSeconds = 0.0f;
    int mLengthIndex = 0;
    bool mPlayRequested = false;
    int mDecoderThreads = 0;
};
