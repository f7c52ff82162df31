#pragma once

#include "ui_ThumbnailPickerWidget.h"

#include <MoviePlayerView.h>

#include <QFrame>
#include <QPixmap>
#include <QSize>
#include <QString>

class EmbellisherWidget;
class VMovie;

// Lets the user choose the picture that stands for a movie: a frame, found
// with a small player and a compact scrubber, or a picture file of at least
// 640 x 360 pixels. It never writes to the movie: the host reads the three
// public fields below when the user confirms. An optional overlay may lie
// over the still picture.
//
// Calling order: construct, setEmbellisherWidget when an overlay is wanted,
// init, then setMovie.
class ThumbnailPickerWidget : public QFrame, public Ui_ThumbnailPickerWidget
{
    Q_OBJECT

public:
    static const int kMinimumCustomWidth = 640;
    static const int kMinimumCustomHeight = 360;

    explicit ThumbnailPickerWidget(QWidget* parent = nullptr);

    // Initialises the small player; false (with playerError() set) when it
    // cannot be. Otherwise resets the controls and forgets the choice.
    bool init();
    void setMovie(VMovie* movie);
    // The overlay is not owned; the flag is not used.
    void setEmbellisherWidget(EmbellisherWidget* overlay, bool unused = false);
    void setShowPreviousNextFrameButtons(bool show);
    // Sets the text and fixes the button's width to it.
    void setBrowseButtonText(const QString& text);
    void setRemoveCustomThumbnailButtonText(const QString& text);

    QString playerError() const { return mPlayerError; }
    bool movieLoaded() const { return mMovieLoaded; }
    QPixmap thumbnailPixmap() const { return mThumbnailPixmap; }
    QSize thumbnailSize() const { return mThumbnailSize; }

    // The choice, read by the host: whether it changed, the chosen frame's
    // media time in ms (-1 for none) and the chosen picture file (empty for
    // none). A frame and a file exclude each other.
    bool mThumbnailChanged = false;
    qint64 mThumbnailFrameTime = -1;
    QString mCustomThumbnailFile;

public slots:
    void handleSmallScrubberMoved(qint64 ms);
    void handleSmallScrubberClicked(qint64 ms);
    void handleSmallScrubberReleased();
    void handleSmallScrubberPressed();
    void handleThumbnailBrowseButtonClicked();
    void handleDeleteThumbnailButtonClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Initialises the small player with the first back end; a subclass may
    // answer otherwise (a player that cannot start).
    virtual MoviePlayerView::MoviePlayerViewError initPlayer();

    // Places a visible overlay over the still-frame page.
    void placeEmbellisher();

private:
    void resetControls();
    // Shows a custom picture on the file page.
    void showImage(const QPixmap& picture);
    void showEmbellisher(bool show);
    void loadMovie();
    void setThumbnailFrame(qint64 ms, bool load);
    void seekPlayer(qint64 ms);
    // The frame at ms read from the movie file, scaled into size.
    QPixmap movieFrame(qint64 ms, const QSize& size);
    // Moves the scrubber without its signals.
    void setScrubberQuietly(qint64 ms);

    float mMovieLength = 0.0f;
    bool mScrubbingStarted = false;
    bool mUpdating = false;
    VMovie* mMovie = nullptr;
    QString mMoviePath;
    bool mMovieLoaded = false;
    EmbellisherWidget* mEmbellisher = nullptr;
    QPixmap mThumbnailPixmap;
    QString mPlayerError;
    QSize mThumbnailSize{-1, -1};
};
