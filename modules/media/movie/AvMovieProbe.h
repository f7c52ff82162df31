#pragma once

#include "MovieTrack.h"

#include <VMediaTime.h>

#include <QList>
#include <QString>

// Length and track list of a movie through libavformat, for containers that
// the box layer does not read (.avi, .mpg, ...). Text tracks found this way
// are never classified: they carry no GPS track for this program.
class AvMovieProbe
{
public:
    bool probe(const QString& path);

    qint64 lengthMs() const { return mLengthMs; }
    const VMediaTime& mediaTime() const { return mMediaTime; }
    const QList<MovieTrack>& tracks() const { return mTracks; }
    QString errorString() const { return mError; }

private:
    qint64 mLengthMs = 0;
    VMediaTime mMediaTime;
    QList<MovieTrack> mTracks;
    QString mError;
};
