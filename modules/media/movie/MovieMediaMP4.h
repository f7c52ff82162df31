#pragma once

#include "BoxMovieMedia.h"
#include "TextTrackEntry.h"

// Movie media of MP4 files (suffix "mp4" in any case). Text tracks are walked
// by sample number; a track's sample duration is the sum of all its samples'
// durations; the GPS text track is a plain text track timed like the video.
// Each object has its own file: two objects may hold two files at once.
class MovieMediaMP4 : public BoxMovieMedia
{
    Q_OBJECT

public:
    explicit MovieMediaMP4(QObject* parent = nullptr);

    // Tracks are named by their track id; 0 is none.
    TextTrackEntryMP4 nextTextTrackEntry(quint32 trackId, const TextTrackEntryMP4& previous, const QChar* startChar);
    TextTrackType_t determineTextTrackType(quint32 trackId, int count);
    quint32 trackForMetaDataType(TextTrackType_t type);
    quint32 trackForMP4TrackType(const QString& type);
    qint64 trackSampleDuration(quint32 trackId);
    quint32 videoTrackTimeScale();

    static qint64 timeValue2MilliSeconds(quint64 value, quint64 scale);
    static quint64 milliSeconds2TimeValue(qint64 ms, quint64 scale);
    static TrackType_t mp4TrackType2TrackType(const QString& type);

private:
    int indexForId(quint32 trackId);
};
