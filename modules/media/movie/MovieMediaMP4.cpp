/*
 * Adapts the shared box-based movie media to MP4 conventions. Callers name tracks by track id, and
 * indexForId turns that id into an index of the staged movie before each call into the base class.
 * Text entries are positioned by a 1-based sample id, which is turned into a 0-based sample index
 * for the cursor and back again. Static helpers convert between time values and milliseconds, and
 * between handler names and track types.
 */
#include "MovieMediaMP4.h"

#include <QsLog.h>

using namespace MovieBoxes;

MovieMediaMP4::MovieMediaMP4(QObject* parent) : BoxMovieMedia(Mp4Family, parent)
{
}

// Scans the tracks in order, so the first track with a matching id wins. Id 0, and any id that no
// track carries, give -1.
int MovieMediaMP4::indexForId(quint32 trackId)
{
    if (trackId == 0)
        return -1;
    StagedMovie& movie = stagedMovie();
    for (int i = 0; i < movie.trackCount(); ++i)
        if (movie.track(i).trackId == trackId)
            return i;
    return -1;
}

TextTrackEntryMP4 MovieMediaMP4::nextTextTrackEntry(quint32 trackId, const TextTrackEntryMP4& previous,
                                                    const QChar* startChar)
{
    Cursor from;
    // Turns the 1-based id into a 0-based index. A fresh entry with id 0 gives -1, which is before
    // the first sample; id 3 gives index 2.
    from.sampleIndex = qint64(previous.sampleId()) - 1;
    from.timeScale = previous.timeScale();
    // While the movie is not open, index 0 is passed and the id is not looked up.
    const Cursor c = nextEntry(isOpen() ? indexForId(trackId) : 0, from, startChar);
    TextTrackEntryMP4 entry;
    // Returns a default entry, whose isValid() is false and whose sample id is 0.
    if (!c.valid)
        return entry;
    // Back to a 1-based id: index 2 gives id 3.
    entry.setSampleId(quint32(c.sampleIndex + 1));
    entry.setTimeValue(quint64(c.timeValue));
    entry.setDuration(quint64(c.duration));
    entry.setTimeScale(quint32(c.timeScale));
    entry.setContent(c.content);
    entry.setIsValid(true);
    return entry;
}

TextTrackType_t MovieMediaMP4::determineTextTrackType(quint32 trackId, int count)
{
    return classify(isOpen() ? indexForId(trackId) : 0, count);
}

quint32 MovieMediaMP4::trackForMetaDataType(TextTrackType_t type)
{
    const int index = trackIndexForMetaDataType(type);
    // A negative index means no track matched, and it maps to 0, the id for none.
    return index < 0 ? 0 : stagedMovie().track(index).trackId;
}

quint32 MovieMediaMP4::trackForMP4TrackType(const QString& type)
{
    if (!isOpen()) {
        logClosed("trackForMP4TrackType");
        return 0;
    }
    // The handler name is lowercased before the lookup, so the caller's case does not matter.
    const int index = trackIndexForHandler(type.toLower().toLatin1().constData());
    return index < 0 ? 0 : stagedMovie().track(index).trackId;
}

qint64 MovieMediaMP4::trackSampleDuration(quint32 trackId)
{
    return trackSampleDurationAt(isOpen() ? indexForId(trackId) : 0);
}

quint32 MovieMediaMP4::videoTrackTimeScale()
{
    return videoTimeScale();
}

qint64 MovieMediaMP4::timeValue2MilliSeconds(quint64 value, quint64 scale)
{
    // A scale of 0 gives 0 rather than a division by zero. The cast truncates; for example 90000
    // at scale 600 is 150 s, so 150000 ms.
    return scale != 0 ? qint64(double(value) / double(scale) * 1000.0) : 0;
}

quint64 MovieMediaMP4::milliSeconds2TimeValue(qint64 ms, quint64 scale)
{
    // For example 1500 ms at scale 600 gives 900; a scale of 0 gives 0.
    return quint64(double(ms) / 1000.0 * double(scale));
}

TrackType_t MovieMediaMP4::mp4TrackType2TrackType(const QString& type)
{
    // Lowercasing makes the match case-insensitive, and any other handler name gives
    // TrackTypeNotSet.
    const QString t = type.toLower();
    if (t == QLatin1String("vide"))
        return TrackTypeVideo;
    if (t == QLatin1String("soun"))
        return TrackTypeAudio;
    if (t == QLatin1String("text"))
        return TrackTypeText;
    return TrackTypeNotSet;
}
