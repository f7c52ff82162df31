#pragma once

#include "VMainView.h"

#include <VMovie.h>

#include <QPointer>

class QLabel;

// Stand-in for the player page until the movie player is built: the main
// view of kind PlayerWidget that takes the movie to play, pauses, and tells
// whether the movie has a clip. It counts the pauses it was asked for.
class PlayerView : public VMainView
{
    Q_OBJECT

public:
    explicit PlayerView(QWidget* parent = nullptr);

    ObjectType_t contentObjectType() const override { return kObjectType_Movie; }
    void load(bool) override {}

    // The movie to play; null when the opened object is not a movie.
    void setMovieFile(VMovie* movie);
    void pauseMovie();

    VMovie* movie() const { return mMovie; }
    int pauseCount() const { return mPauseCount; }

signals:
    void clipPointsChangedSignal(bool clipExists);

private:
    QLabel* mLabel;
    QPointer<VMovie> mMovie;
    int mPauseCount = 0;
};
