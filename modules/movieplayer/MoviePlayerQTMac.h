#pragma once

#include "MoviePlayerBase.h"

#include <cstdint>

// The widget that holds the engine's painted movie view for one open movie.
// A plain widget: it never asks for a native window, so it can move between
// top-level windows. Clicks on it change nothing and open no menu; a click
// in an inactive window activates that window.
class QTMovieViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QTMovieViewWidget(QWidget* parent = nullptr);
    ~QTMovieViewWidget() override;

    // Opens the file in the engine; the movie before it is released only
    // when the new one opened. The new movie stands still.
    bool open(QString const& path);
    // The threads that decode the pictures of the movies opened from now on;
    // 0 for as many as the machine has cores.
    void setDecoderThreads(int threads) { mDecoderThreads = threads; }
    // Releases the engine's handle and with it the file.
    void release();
    int32_t movieHandle() const { return mMovie; }

    bool play();
    bool pause();
    bool isPlaying();
    bool isPaused();
    bool stepFrameForward();
    bool stepFrameBack();
    int movieLengthIndex();
    int movieTimeScale();
    float movieLengthInSeconds();
    int currentMovieTimeIndex();
    float currentMovieTimeInSeconds();
    // Out-of-range positions go to 0 or to the end.
    bool setCurrentMovieTimeIndex(int index);
    bool setCurrentMovieTimeInSeconds(float seconds);
    QSize movieNaturalSize();
    bool setLoop(bool on);
    bool setPlaybackRate(float rate);
    bool setMute(bool mute);
    bool setVolume(float volume);
    void resizeView(int width, int height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool hasMovie() const;

    int32_t mMovie = 0;
    int mDecoderThreads = 0;
};

// The movie back end over the engine library.
class MoviePlayerQTMac : public MoviePlayerBase
{
    Q_OBJECT

public:
    explicit MoviePlayerQTMac(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    bool init() override;
    bool open(QString const& path) override;
    bool close() override;
    bool play() override;
    bool pause() override;
    bool isPlaying() override;
    bool isPaused() override;
    bool stepFrameForward() override;
    bool stepFrameBack() override;
    int movieLengthIndex() override;
    float movieLengthInSeconds() override;
    int movieTimeScale() override;
    QSize movieNaturalSize() override;
    float currentMovieTimeInSeconds() override;
    int currentMovieTimeIndex() override;
    bool setCurrentMovieTimeInSeconds(float seconds) override;
    bool setCurrentMovieTimeIndex(int index) override;
    bool setVolume(float volume) override;
    bool setMute(bool mute) override;
    bool setPlaybackRate(float rate) override;
    bool setLoop(bool on) override;

    QTMovieViewWidget* viewWidget() const { return mView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTMovieViewWidget* mView = nullptr;
};
