/*
 * Keeps an edit movie's timeline of segments, its overlay pictures and its texts as plain values
 * in the movie time scale, and edits the timeline by splitting segments at a time, dropping or
 * inserting whole pieces, then renumbering. renumber() restores the rule that positions run from 0
 * without gaps and drops segments of length zero or less; setTimeScale(), removeRange() and
 * insertSegments() all end with it. splitAt() keeps positions consistent on its own. copyRange()
 * and segmentAt() only read.
 */
#include "ComposeMovie.h"

#include <algorithm>
#include <cmath>

namespace Compose
{

qint64 toUnits(double seconds, qint64 timeScale)
{
    // Truncates toward zero: 1.999 s at 600 is 1199.4, giving 1199.
    return static_cast<qint64>(std::trunc(seconds * static_cast<double>(timeScale)));
}

const Picture* PictureTrack::pictureAt(qint64 movieTime, qint64 movieTimeScale) const
{
    if (!inserted || movieTimeScale <= 0)
        return nullptr;
    // Into media time, without rounding up: the picture that starts at or before it.
    const qint64 mediaTime = (movieTime - trackStart) * kPictureTimeScale / movieTimeScale;
    if (movieTime < trackStart || mediaTime >= mediaDuration)
        return nullptr;
    // Needs media sorted by mediaStart: finds the first picture starting after the time and steps
    // back to the one before it.
    auto it = std::upper_bound(media.cbegin(), media.cend(), mediaTime,
                               [](qint64 t, const Picture& p) { return t < p.mediaStart; });
    if (it == media.cbegin())
        return nullptr;
    --it;
    // A time in a gap between two pictures shows nothing.
    return mediaTime < it->mediaStart + it->duration ? &*it : nullptr;
}

qint64 Movie::duration() const
{
    return segments.isEmpty() ? 0 : segments.last().position + segments.last().length;
}

QSize Movie::naturalSize() const
{
    return segments.isEmpty() ? QSize() : segments.first().size;
}

void Movie::setTimeScale(qint64 scale)
{
    if (scale <= 0 || scale == timeScale)
        return;
    // Truncating integer rescale: 1001 units from 1000 to 600 become 600. Positions are not
    // rescaled here; renumber() rebuilds them, and segments cut to length 0 are dropped.
    auto rescale = [&](qint64 v) { return v * scale / timeScale; };
    for (Segment& s : segments) {
        s.sourceStart = rescale(s.sourceStart);
        s.length = rescale(s.length);
    }
    for (auto& track : pictureTracks)
        track->trackStart = rescale(track->trackStart);
    for (TextSample& t : texts) {
        t.start = rescale(t.start);
        t.duration = rescale(t.duration);
    }
    timeScale = scale;
    renumber();
}

void Movie::renumber()
{
    qint64 at = 0;
    QVector<Segment> kept;
    kept.reserve(segments.size());
    for (Segment& s : segments) {
        if (s.length <= 0)
            continue;
        s.position = at;
        at += s.length;
        kept.append(s);
    }
    segments = kept;
}

void Movie::splitAt(qint64 time)
{
    for (int i = 0; i < segments.size(); ++i) {
        Segment& s = segments[i];
        // Only a time strictly inside a segment splits it: position 100, length 50, time 120
        // leaves a head of 20 and a tail at 120 of length 30 whose sourceStart is 20 further on.
        if (time > s.position && time < s.position + s.length) {
            Segment tail = s;
            const qint64 head = time - s.position;
            s.length = head;
            tail.sourceStart += head;
            tail.length -= head;
            tail.position = time;
            segments.insert(i + 1, tail);
            return;
        }
    }
}

QVector<Segment> Movie::copyRange(qint64 start, qint64 length) const
{
    QVector<Segment> out;
    const qint64 end = start + length;
    for (const Segment& s : segments) {
        const qint64 from = std::max(start, s.position);
        const qint64 to = std::min(end, s.position + s.length);
        if (to <= from)
            continue;
        Segment piece = s;
        piece.sourceStart += from - s.position;
        piece.length = to - from;
        // Pieces are placed relative to start, so the result begins at 0.
        piece.position = from - start;
        out.append(piece);
    }
    return out;
}

void Movie::removeRange(qint64 start, qint64 length)
{
    if (length <= 0)
        return;
    // Splitting at both ends makes the range a run of whole segments, which the loop then drops.
    splitAt(start);
    splitAt(start + length);
    QVector<Segment> kept;
    for (const Segment& s : segments) {
        if (s.position >= start && s.position + s.length <= start + length)
            continue;
        kept.append(s);
    }
    segments = kept;
    renumber();
}

void Movie::insertSegments(qint64 at, const QVector<Segment>& inserted)
{
    // The insertion point becomes a segment boundary; index ends at the first segment at or after
    // it. The inserted segments' own positions are ignored and rebuilt by renumber().
    at = std::clamp<qint64>(at, 0, duration());
    splitAt(at);
    int index = 0;
    while (index < segments.size() && segments[index].position < at)
        ++index;
    for (const Segment& s : inserted)
        segments.insert(index++, s);
    renumber();
}

const Segment* Movie::segmentAt(qint64 time) const
{
    for (const Segment& s : segments) {
        if (time >= s.position && time < s.position + s.length)
            return &s;
    }
    return nullptr;
}

PictureTrack* Movie::findTrack(const void* track) const
{
    for (const auto& t : pictureTracks) {
        if (t.get() == track)
            return t.get();
    }
    return nullptr;
}

} // namespace Compose
