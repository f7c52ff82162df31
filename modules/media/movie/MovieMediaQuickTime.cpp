/*
 * Exposes the shared box-based movie media with tracks named directly by their index, and with
 * text entries positioned by media time instead of a sample id. Most methods forward to the base
 * class unchanged; the time conversions add a guard for a scale of 0 and a fallback to the video
 * scale.
 */
#include "MovieMediaQuickTime.h"

MovieMediaQuickTime::MovieMediaQuickTime(QObject* parent) : BoxMovieMedia(QuickTimeFamily, parent)
{
}

TextTrackEntryQT MovieMediaQuickTime::nextTextTrackEntry(int track, const TextTrackEntryQT& previous,
                                                         const QChar* startChar)
{
    Cursor from;
    // The cursor carries the previous entry's time value, not a sample number, and the next entry
    // is found from that time.
    from.timeValue = previous.timeValue();
    from.timeScale = previous.timeScale();
    const Cursor c = nextEntry(track, from, startChar);
    TextTrackEntryQT entry;
    // Returns a default entry, whose isValid() is false.
    if (!c.valid)
        return entry;
    entry.setTimeValue(c.timeValue);
    entry.setDuration(c.duration);
    entry.setTimeScale(qint32(c.timeScale));
    entry.setContent(c.content);
    entry.setIsValid(true);
    return entry;
}

TextTrackType_t MovieMediaQuickTime::determineTextTrackType(int track, int count)
{
    return classify(track, count);
}

int MovieMediaQuickTime::trackForMetaDataType(TextTrackType_t type)
{
    return trackIndexForMetaDataType(type);
}

qint64 MovieMediaQuickTime::trackSampleDuration(int track)
{
    return trackSampleDurationAt(track);
}

qint32 MovieMediaQuickTime::videoTrackTimeScale()
{
    return qint32(videoTimeScale());
}

qint64 MovieMediaQuickTime::timeValue2MilliSeconds(qint64 value, qint64 scale)
{
    // A scale of 0 gives 0; for example 1200 at scale 600 gives 2000 ms.
    return scale != 0 ? qint64(double(value) / double(scale) * 1000.0) : 0;
}

qint64 MovieMediaQuickTime::milliSeconds2TimeValue(qint64 ms, qint64 scale)
{
    // A negative scale stands for the video track's time scale, which is why this method is not
    // static. For example, 2000 ms with scale -1 and a video scale of 600 gives 1200.
    if (scale < 0)
        scale = videoTrackTimeScale();
    return qint64(double(ms) / 1000.0 * double(scale));
}
