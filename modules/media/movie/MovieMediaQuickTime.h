#pragma once

#include "BoxMovieMedia.h"
#include "TextTrackEntry.h"

// Movie media of every movie that is not an MP4 file (QuickTime .mov first of
// all). Text tracks are walked by media time; a track's sample duration is
// that of its first sample; the GPS text track is written disabled, below the
// picture.
class MovieMediaQuickTime : public BoxMovieMedia
{
    Q_OBJECT

public:
    explicit MovieMediaQuickTime(QObject* parent = nullptr);

    // Tracks are named by their place in tracks(), from 0; -1 is none.
    TextTrackEntryQT nextTextTrackEntry(int track, const TextTrackEntryQT& previous, const QChar* startChar);
    TextTrackType_t determineTextTrackType(int track, int count);
    int trackForMetaDataType(TextTrackType_t type);
    qint64 trackSampleDuration(int track);
    qint32 videoTrackTimeScale();

    static qint64 timeValue2MilliSeconds(qint64 value, qint64 scale);
    qint64 milliSeconds2TimeValue(qint64 ms, qint64 scale);
};
