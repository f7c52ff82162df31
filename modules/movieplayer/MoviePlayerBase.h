#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

// A movie back end: a widget that shows one movie and plays it. Keeps the
// state every back end shares (open flag, path, volume, mute, rate, loop);
// the back end stores a value here once it has applied it, or, while no
// movie is open, to apply it to the next movie opened.
class MoviePlayerBase : public QWidget
{
    Q_OBJECT

public:
    explicit MoviePlayerBase(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    virtual bool init() { return true; }
    virtual bool open(QString const& path) = 0;
    virtual bool close() = 0;
    virtual bool isOpen() { return mOpen; }
    virtual QString moviePath() { return mMoviePath; }
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool isPlaying() = 0;
    virtual bool isPaused() = 0;
    virtual bool stepFrameForward() = 0;
    virtual bool stepFrameBack() = 0;
    // The length in the back end's time units.
    virtual int movieLengthIndex() = 0;
    virtual float movieLengthInSeconds() = 0;
    // Time units per second.
    virtual int movieTimeScale() = 0;
    virtual QSize movieNaturalSize() = 0;
    virtual float currentMovieTimeInSeconds() = 0;
    virtual int currentMovieTimeIndex() = 0;
    virtual bool setCurrentMovieTimeInSeconds(float seconds) = 0;
    virtual bool setCurrentMovieTimeIndex(int index) = 0;
    virtual float volume() const { return mVolume; }
    virtual bool setVolume(float volume) = 0;
    virtual bool isMuted() const { return mMuted; }
    virtual bool setMute(bool mute) = 0;
    virtual bool setPlaybackRate(float rate) = 0;
    virtual float playbackRate() { return mPlaybackRate; }
    virtual bool setLoop(bool on) = 0;
    virtual bool loop() { return mLoop; }

protected:
    bool mOpen = false;
    bool mMuted = false;
    float mVolume = 0.0f;
    float mPlaybackRate = 1.0f;
    QString mMoviePath;
    bool mLoop = false;
};
