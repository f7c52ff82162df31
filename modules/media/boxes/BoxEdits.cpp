/*
 * Edits parsed movie boxes at the byte level: it builds full-box headers, rewrites duration
 * fields, reads and writes edit lists, and cuts a track's presentation short inside a serialised
 * movie box. limitTrackPresentation parses the box into a tree and shortens the chosen track's
 * last edit with makeElst. It updates that track's header duration with withDuration and sets the
 * movie duration to the longest track-header duration. It then serialises the tree and keeps the
 * result only if its byte size is unchanged. withDuration keeps version 1 once a box has it and
 * moves to it when a value passes 32 bits; makeElst uses the wide form only when an entry needs
 * it.
 */
#include "BoxEdits.h"

#include "BoxBytes.h"

#include <algorithm>
#include <cmath>

namespace MovieBoxes
{
// Four bytes, one version byte then 24 bits of flags: the prefix that every full-box payload
// starts with.
QByteArray fullBoxHeader(quint8 version, quint32 flags)
{
    QByteArray b;
    ByteWriter w(b);
    w.u8(version);
    w.u24(flags);
    return b;
}

// Reads the two times in the width the stored version gives, keeps the fixedBefore bytes and
// everything after the old duration, and writes them back around the new value. Example: a version
// 0 'mvhd' given duration 5000000000 (above 0xFFFFFFFF) becomes version 1, with its created and
// modified times widened to 64 bits, so the payload grows by 12 bytes.
QByteArray withDuration(const QByteArray& payload, int fixedBefore, quint64 duration)
{
    ByteReader r(payload);
    const int version = r.u8();
    const quint32 flags = r.u24();
    quint64 created, modified;
    if (version == 1) {
        created = r.u64();
        modified = r.u64();
    } else {
        created = r.u32();
        modified = r.u32();
    }
    // The fixed fields between the times and the duration are copied as they are.
    const QByteArray fixed = r.bytes(fixedBefore);
    // Skips the old duration, whose value is replaced.
    if (version == 1)
        r.u64();
    else
        r.u32();
    const QByteArray rest = r.bytes(r.remaining());
    // A payload too short for its version comes back unchanged rather than half rebuilt.
    if (!r.ok())
        return payload;
    const bool wide = version == 1 || duration > 0xFFFFFFFFull || created > 0xFFFFFFFFull ||
                      modified > 0xFFFFFFFFull;
    QByteArray out = fullBoxHeader(wide ? 1 : 0, flags);
    ByteWriter w(out);
    if (wide) {
        w.u64(created);
        w.u64(modified);
    } else {
        w.u32(quint32(created));
        w.u32(quint32(modified));
    }
    w.bytes(fixed);
    if (wide)
        w.u64(duration);
    else
        w.u32(quint32(duration));
    w.bytes(rest);
    return out;
}

// Skips version/flags and the two time fields (8 bytes in version 0, 16 in version 1) to reach the
// track id.
quint32 trakId(const Box& trak)
{
    const Box* tkhd = trak.child(fourcc("tkhd"));
    if (!tkhd)
        return 0;
    ByteReader r(tkhd->payload);
    const int version = r.u8();
    r.skip(3 + (version == 1 ? 16 : 8));
    return r.u32();
}

// Writes version 1 when any duration needs more than 32 bits or any media time falls outside the
// signed 32-bit range, with -1 allowed. In version 0 a media time of -1 is stored as 0xFFFFFFFF
// through the signed cast. The rate is 32 bits in both versions.
Box makeElst(const QVector<EditEntry>& edits)
{
    bool wide = false;
    for (const EditEntry& e : edits)
        wide = wide || e.segmentDuration > 0xFFFFFFFFull || e.mediaTime > 0x7FFFFFFF || e.mediaTime < -1;
    QByteArray p = fullBoxHeader(wide ? 1 : 0, 0);
    ByteWriter w(p);
    w.u32(quint32(edits.size()));
    for (const EditEntry& e : edits) {
        if (wide) {
            w.u64(e.segmentDuration);
            w.u64(quint64(e.mediaTime));
        } else {
            w.u32(quint32(e.segmentDuration));
            w.u32(quint32(qint32(e.mediaTime)));
        }
        w.u32(quint32(e.mediaRate));
    }
    return Box(fourcc("elst"), p);
}

namespace
{
// Reads the movie header's time scale after the same version-dependent skip as trakId. It returns
// 0 when there is no 'mvhd' or the header is cut short, and the caller treats 0 as unusable.
quint32 movieTimeScale(const Box& moov)
{
    const Box* mvhd = moov.child(fourcc("mvhd"));
    if (!mvhd)
        return 0;
    ByteReader r(mvhd->payload);
    const int version = r.u8();
    r.skip(3 + (version == 1 ? 16 : 8));
    const quint32 scale = r.u32();
    return r.ok() ? scale : 0;
}

// Skips the times, then 8 bytes of track id and reserved word, to reach the track-header duration.
quint64 tkhdDuration(const Box& trak)
{
    const Box* tkhd = trak.child(fourcc("tkhd"));
    if (!tkhd)
        return 0;
    ByteReader r(tkhd->payload);
    const int version = r.u8();
    r.skip(3 + (version == 1 ? 16 : 8) + 8);
    return version == 1 ? r.u64() : r.u32();
}

} // namespace

// canRead checks room for n entries of 20 bytes (version 1: 8 duration, 8 time, 4 rate) or 12
// bytes before looping, so a huge count from a damaged box fails before anything is appended.
// Entries are added after whatever edits already holds.
bool readEditList(const Box& elst, QVector<EditEntry>* edits)
{
    ByteReader r(elst.payload);
    const int version = r.u8();
    r.skip(3);
    const quint32 n = r.u32();
    if (!r.canRead(n, version == 1 ? 20 : 12))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        EditEntry e;
        e.segmentDuration = version == 1 ? r.u64() : r.u32();
        e.mediaTime = version == 1 ? r.s64() : r.s32();
        e.mediaRate = r.s32();
        edits->append(e);
    }
    return r.ok();
}
// The size check compares the stored 32-bit size with the array length, so a movie box with a
// 64-bit size header is refused. !(seconds > 0) also rejects NaN.
bool limitTrackPresentation(QByteArray& moovBox, quint32 trackId, double seconds)
{
    if (moovBox.size() < 8 || getU32(moovBox.constData() + 4) != fourcc("moov") ||
        getU32(moovBox.constData()) != quint32(moovBox.size()) || !(seconds > 0))
        return false;
    Box moov = Box::makeContainer(fourcc("moov"));
    QString error;
    if (!parseContainerPayload(moovBox.constData() + 8, moovBox.size() - 8, moov, 0, &error))
        return false;
    const quint32 scale = movieTimeScale(moov);
    if (scale == 0)
        return false;
    // Converts seconds to movie units with rounding: 2.5 s at scale 600 gives 1500.
    const quint64 limit = quint64(std::llround(seconds * scale));
    quint64 movieDuration = 0;
    bool found = false;
    for (Box& trak : moov.children) {
        if (trak.type != fourcc("trak"))
            continue;
        if (trakId(trak) == trackId) {
            Box* edts = trak.child(fourcc("edts"));
            Box* elst = edts ? edts->child(fourcc("elst")) : nullptr;
            QVector<EditEntry> edits;
            if (!elst || !readEditList(*elst, &edits) || edits.isEmpty())
                return false;
            // Sums the segments before the last one, empty edits included, so the limit is
            // measured from the start of the presentation. Example: edits of 300 and 2000 with
            // limit 1500 give before = 300 and a last segment of 1200. A limit at or below 300, or
            // at or past 2300, leaves the list as it was.
            quint64 before = 0;
            for (int i = 0; i + 1 < edits.size(); ++i)
                before += edits[i].segmentDuration;
            if (limit > before && limit - before < edits.last().segmentDuration)
                edits.last().segmentDuration = limit - before;
            // The track header takes the sum of all segments, which is its presentation length in
            // movie units.
            quint64 total = 0;
            for (const EditEntry& e : edits)
                total += e.segmentDuration;
            *elst = makeElst(edits);
            Box* tkhd = trak.child(fourcc("tkhd"));
            tkhd->payload = withDuration(tkhd->payload, 8, total);
            found = true;
        }
        // Every track, edited or not, counts toward the movie duration, which becomes the longest
        // track-header duration.
        movieDuration = std::max(movieDuration, tkhdDuration(trak));
    }
    if (!found)
        return false;
    Box* mvhd = moov.child(fourcc("mvhd"));
    mvhd->payload = withDuration(mvhd->payload, 4, movieDuration);
    const QByteArray out = moov.serialized();
    // A change of version (32-bit to 64-bit fields) grows a box; in that case the caller's bytes
    // are left untouched.
    if (out.size() != moovBox.size())
        return false;
    moovBox = out;
    return true;
}
} // namespace MovieBoxes
