/*
 * Stages edits to a movie against the model the reader built: new text tracks, appended text
 * samples, deleted and restored tracks, and 'mdta' metadata items. It then commits them without
 * overwriting existing sample data. commit checks that the file is unchanged and consistent and
 * removes leftovers of interrupted writes. It builds a Plan of which top-level boxes stay, which
 * text chunks move and what new sample data is written, then a tail of one 'mdat' and a new movie
 * box. The tail is appended, the old movie box is renamed 'free', and relocate may move the tail
 * into dead space. A failed staging call sets mFailed and blocks commit until discard().
 */
#include "MovieEditor.h"

#include "BoxBytes.h"
#include "BoxEdits.h"
#include "BoxTree.h"
#include "MovieModel.h"

#include <QsLog.h>

#include <algorithm>

namespace MovieBoxes
{
namespace
{
// Gives the fate of a top-level box in the new file: kept where it is, no longer needed, or sample
// data of movable text tracks that may be moved.
enum class BoxUse { Fixed, Dead, MovableLive };

// Edit lists the editor can extend: none, or one edit of the whole media from
// time 0 at normal rate, optionally after one empty edit.
bool isSimpleEditList(const QVector<EditEntry>& edits)
{
    if (edits.isEmpty())
        return true;
    int i = 0;
    if (edits.size() == 2 && edits[0].mediaTime == -1)
        i = 1;
    // Example: an empty edit of 300 followed by an edit from media time 0 at rate 0x10000
    // qualifies; a single edit starting at media time 100 does not.
    return edits.size() == i + 1 && edits[i].mediaTime == 0 && edits[i].mediaRate == 0x10000;
}

// Converts value from time scale `from` to `to`, rounding up. It uses 128-bit arithmetic so the
// product cannot overflow, and returns 0 when from is 0. Example: 1001 units at 30000 to scale 600
// is 20.02, returned as 21.
quint64 rescaleUp(quint64 value, quint32 from, quint32 to)
{
    if (from == 0)
        return 0;
    const unsigned __int128 v = (unsigned __int128)value * to + (from - 1);
    return quint64(v / from);
}

// Builds a QuickTime 'text' sample description of 60 bytes, which matches the size written first.
// The bytes run: 8 of header, 8 of reserved bytes and data reference index, display flags,
// justification, background colour, the default text box, then reserved, font and colour fields
// and an empty name.
QByteArray textSampleEntry(const TextTrackSpec& s)
{
    QByteArray e;
    ByteWriter w(e);
    w.u32(60);
    w.u32(fourcc("text"));
    w.zeros(6);
    w.u16(1); // data reference index: the file itself
    w.u32(s.displayFlags);
    w.u32(quint32(s.justification));
    for (quint16 c : s.background)
        w.u16(c);
    w.u16(quint16(s.boxTop));
    w.u16(quint16(s.boxLeft));
    w.u16(quint16(s.boxBottom));
    w.u16(quint16(s.boxRight));
    w.zeros(8);  // reserved
    w.u16(0);    // font number
    w.u16(0);    // font face
    w.u8(0);     // reserved
    w.u16(0);    // reserved
    w.zeros(6);  // foreground colour
    w.u8(0);     // empty font name
    return e;
}

// Builds the handler of a new metadata box: version/flags, a zero word, handler type 'mdta', 12
// reserved bytes and an empty name.
Box makeMetaHandler()
{
    QByteArray p = fullBoxHeader(0, 0);
    ByteWriter w(p);
    w.u32(0);
    w.u32(fourcc("mdta"));
    w.zeros(12);
    w.u8(0);
    return Box(fourcc("hdlr"), p);
}

// Rebuilds 'keys' and 'ilst' from the whole item list. Key i is stored as a size, the namespace
// 'mdta' and the key bytes. Item i is an 'ilst' box whose type is the 1-based index i + 1, holding
// one 'data' box with type and locale. Example: a 5-byte value gives a 'data' box of 21 bytes
// inside an item box of 29.
void writeMetadata(Box& meta, const QVector<MetadataItem>& items)
{
    QByteArray keys = fullBoxHeader(0, 0);
    QByteArray ilst;
    ByteWriter k(keys);
    ByteWriter l(ilst);
    k.u32(quint32(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        const MetadataItem& item = items[i];
        k.u32(quint32(8 + item.key.size()));
        k.u32(fourcc("mdta"));
        k.bytes(item.key);
        l.u32(quint32(8 + 16 + item.value.size()));
        l.u32(quint32(i + 1));
        l.u32(quint32(16 + item.value.size()));
        l.u32(fourcc("data"));
        // Clears the top byte of the type word, leaving 24 bits of type.
        l.u32(item.dataType & 0x00FFFFFF);
        l.u32(item.locale);
        l.bytes(item.value);
    }
    auto put = [&](quint32 type, const QByteArray& payload) {
        // An existing box is turned into a leaf and overwritten, keeping its place among the
        // metadata box's children; a missing one is appended.
        if (Box* b = meta.child(type)) {
            b->container = false;
            b->children.clear();
            b->payload = payload;
        } else {
            meta.children.push_back(Box(type, payload));
        }
    };
    put(fourcc("keys"), keys);
    put(fourcc("ilst"), ilst);
}

// Takes out a metadata box left without items, and user data left empty by
// that, so that adding and removing items restores the movie box. A box
// holding anything besides its handler, keys and items stays.
void removeEmptyMetadata(Box& moov, Box* meta)
{
    // 'free' padding counts like the metadata boxes here, so padding alone does not keep the box.
    for (const Box& b : meta->children) {
        if (b.type != fourcc("hdlr") && b.type != fourcc("keys") && b.type != fourcc("ilst") &&
            b.type != fourcc("free"))
            return;
    }
    // Matches meta by address, so only the box the caller found is removed, never another box of
    // the same type.
    auto removeFrom = [meta](Box& parent) {
        for (auto it = parent.children.begin(); it != parent.children.end(); ++it) {
            if (&*it == meta) {
                parent.children.erase(it);
                return true;
            }
        }
        return false;
    };
    if (removeFrom(moov))
        return;
    Box* udta = moov.child(fourcc("udta"));
    // User data is removed only when this removal left it with no children, prefix or trailer.
    if (udta && removeFrom(*udta) && udta->children.empty() && udta->payload.isEmpty() && udta->trailer.isEmpty())
        moov.removeChildren(fourcc("udta"));
}

// Rewrites each track's 'tref' without the deleted id; each reference entry is a size, a type and
// 32-bit ids. An entry left without ids is dropped, and a 'tref' left empty or with an unreadable
// entry is removed. Example: 'chap' [2, 5] with 5 deleted becomes 'chap' [2], 12 bytes.
void removeTrackReferences(Box& moov, quint32 deletedId)
{
    for (Box& trak : moov.children) {
        if (trak.type != fourcc("trak"))
            continue;
        Box* tref = trak.child(fourcc("tref"));
        if (!tref || tref->container)
            continue;
        QByteArray out;
        ByteReader r(tref->payload);
        while (r.remaining() >= 8) {
            const quint32 size = r.u32();
            const quint32 type = r.u32();
            // A size under 8 or past the payload end makes the whole 'tref' unreadable: out is
            // cleared, so the box is removed below.
            if (size < 8 || !r.canRead(size - 8, 1)) {
                out.clear();
                break;
            }
            QByteArray ids;
            ByteWriter w(ids);
            for (quint32 i = 0; i < (size - 8) / 4; ++i) {
                const quint32 id = r.u32();
                if (id != deletedId)
                    w.u32(id);
            }
            // Bytes beyond a whole number of ids are skipped, so the next entry is read from its
            // header.
            r.skip((size - 8) % 4);
            if (!ids.isEmpty())
                writeBoxHeader(out, type, quint64(ids.size())), out.append(ids);
        }
        if (out.isEmpty())
            trak.removeChildren(fourcc("tref"));
        else
            tref->payload = out;
    }
}
} // namespace

// Describes a chunk as it will be listed in the new sample-to-chunk and chunk offset tables.
struct ChunkOut
{
    qint64 offset = 0;      // absolute, or relative to the new sample data when inTail
    bool inTail = false;
    qint64 size = 0;
    quint32 sampleCount = 0;
    quint32 descriptionIndex = 1;
};

// Describes a track whose sample tables are written anew. For an existing track this is a copy of
// its tables from the model plus appended samples and moved chunks; for a new track it is built
// from spec.
struct TrackOut
{
    quint32 trackId = 0;
    bool isNew = false;
    // Index into the model's tracks; -1 for a new track.
    int modelIndex = -1;
    TextTrackSpec spec;
    QVector<quint32> sizes;
    QVector<quint32> durations;
    QVector<ChunkOut> chunks;
    QVector<quint32> syncSamples;
    bool hasSyncTable = false;
    // Whether the chunk offset table needs 64-bit entries ('co64' instead of 'stco').
    bool use64 = false;
    bool timingChanged = false; // samples were added: durations and edits follow
    QVector<EditEntry> edits;
    // The media duration is the sum of sample durations, in the track's media time scale.
    quint64 mediaDuration() const
    {
        quint64 d = 0;
        for (quint32 v : durations)
            d += v;
        return d;
    }
};

// Holds what a commit writes, worked out once from the model and reused when the tail is rebuilt
// for another position.
struct MovieEditor::Plan
{
    qint64 fileSize = 0;
    qint64 suffixStart = 0;                 // everything from here to the old end is dead after the switch
    QVector<QPair<qint64, qint64>> deadRuns; // earlier dead space: start, size
    // Holds the bytes of the new 'mdat' in order: moved text chunks, appended samples per track,
    // then restored chunks. Every tail offset indexes into this.
    QByteArray mdatPayload;
    QVector<TrackOut> tracks;
    // Of each restored track: where its chunks lie in the new sample data.
    QVector<QVector<qint64>> restoredChunks;
    QVector<bool> restoredUse64;
};

MovieEditor::MovieEditor() = default;
MovieEditor::~MovieEditor() = default;

// Records the message as errorString() and logs it; it returns false so callers can return its
// result directly.
bool MovieEditor::fail(const QString& message)
{
    mError = message;
    QLOG_ERROR() << "MovieEditor:" << message;
    return false;
}

// Like fail, but also marks the staged edits unusable: commit refuses until discard(), open() or
// close() clears mFailed.
bool MovieEditor::stageFailure(const QString& message)
{
    mFailed = true;
    return fail(message);
}

// A successful open is followed by discard(), which resets staging and takes the metadata and next
// track id from the freshly read model.
bool MovieEditor::open(const QString& path)
{
    close();
    mPath = path;
    if (!mReader.open(path)) {
        mError = mReader.errorString();
        return false;
    }
    discard();
    return true;
}

void MovieEditor::close()
{
    // Drops the model and every staged edit, including the failure mark.
    mReader.close();
    mStaged.clear();
    mDeleted.clear();
    mRestored.clear();
    mMetadata.clear();
    mMetadataChanged = false;
    mFailed = false;
}

// Rereads the file at mPath so the model matches what is on disk; staged edits are kept.
bool MovieEditor::reload()
{
    if (!mReader.open(mPath)) {
        mError = mReader.errorString();
        return false;
    }
    return true;
}

// Sets the next id above the movie header's next id and above every existing track id. Example:
// the header says 3 and tracks 1 and 7 exist, so the next id is 8.
void MovieEditor::discard()
{
    mStaged.clear();
    mDeleted.clear();
    mRestored.clear();
    mMetadataChanged = false;
    mFailed = false;
    // Metadata is staged as a full copy of the file's items, and the whole list is written when
    // anything in it changed.
    mMetadata = mReader.metadataItems();
    mNextTrackId = 1;
    if (const MovieModel* m = mReader.model()) {
        mNextTrackId = std::max<quint32>(m->nextTrackId, 1);
        for (const TrackModel& t : m->tracks)
            mNextTrackId = std::max(mNextTrackId, t.info.trackId + 1);
    }
}

bool MovieEditor::hasChanges() const
{
    return !mStaged.isEmpty() || !mDeleted.isEmpty() || !mRestored.isEmpty() || mMetadataChanged;
}

// A staged entry that is not new is an append to an existing track, which the reader check below
// already covers.
bool MovieEditor::trackIdInUse(quint32 trackId) const
{
    if (mStaged.contains(trackId) && mStaged.value(trackId).isNew)
        return true;
    if (mReader.trackIndexForId(trackId) >= 0 && !mDeleted.contains(trackId))
        return true;
    for (const RestoredTrack& r : mRestored)
        if (r.trackId == trackId)
            return true;
    return false;
}

// Parses the stored track box. When its id is 0 or already in use, the track takes mNextTrackId,
// patched into the 'tkhd' in place. The id sits at byte 12 in version 0 (version/flags plus two
// 4-byte times) and at byte 20 in version 1. Restored tracks are kept sorted by stored position,
// and one with an equal position goes after the earlier ones.
quint32 MovieEditor::restoreTrack(const StoredTrack& stored)
{
    if (!isOpen()) {
        stageFailure(QStringLiteral("restoreTrack() called on a closed movie"));
        return 0;
    }
    RestoredTrack r;
    TrackModel model;
    QString why;
    if (!parseStoredTrack(stored, &r.trak, &model, &why)) {
        stageFailure(QStringLiteral("restoreTrack(): the stored track is unusable: %1").arg(why));
        return 0;
    }
    r.chunks = stored.chunks;
    r.position = stored.position;
    r.trackDuration = model.info.trackDuration;
    r.trackId = model.info.trackId;
    if (r.trackId == 0 || trackIdInUse(r.trackId)) {
        if (mNextTrackId == 0xFFFFFFFFu) {
            stageFailure(QStringLiteral("restoreTrack(): no track id left"));
            return 0;
        }
        r.trackId = mNextTrackId++;
        Box* tkhd = r.trak.child(fourcc("tkhd"));
        const int at = tkhd->payload.isEmpty() || quint8(tkhd->payload.at(0)) != 1 ? 12 : 20;
        if (tkhd->payload.size() < at + 4) {
            stageFailure(QStringLiteral("restoreTrack(): the stored track header is cut short"));
            return 0;
        }
        putU32(tkhd->payload.data() + at, r.trackId);
    } else if (r.trackId >= mNextTrackId) {
        // Keeps the next id above the restored one, staying at 0xFFFFFFFF instead of wrapping to
        // 0.
        mNextTrackId = r.trackId == 0xFFFFFFFFu ? r.trackId : r.trackId + 1;
    }
    auto at = std::upper_bound(mRestored.begin(), mRestored.end(), r.position,
                               [](int position, const RestoredTrack& other) { return position < other.position; });
    mRestored.insert(at, r);
    return r.trackId;
}

// A new track is only recorded here; its boxes are built at commit from spec and its appended
// samples.
quint32 MovieEditor::addTextTrack(const TextTrackSpec& spec)
{
    if (!isOpen()) {
        stageFailure(QStringLiteral("addTextTrack() called on a closed movie"));
        return 0;
    }
    if (spec.timeScale == 0) {
        stageFailure(QStringLiteral("addTextTrack(): the time scale must be above 0"));
        return 0;
    }
    if (mNextTrackId == 0xFFFFFFFFu) {
        stageFailure(QStringLiteral("addTextTrack(): no track id left"));
        return 0;
    }
    const quint32 id = mNextTrackId++;
    StagedTrack t;
    t.isNew = true;
    t.spec = spec;
    mStaged.insert(id, t);
    return id;
}

// The first append to an existing track checks that track once. It must be a text track with
// readable tables, no composition offsets, an edit list the editor can extend and at least one
// sample. Later appends go straight to the staged entry.
bool MovieEditor::appendSample(quint32 trackId, const QByteArray& data, quint32 duration)
{
    if (!isOpen())
        return stageFailure(QStringLiteral("appendSample() called on a closed movie"));
    if (duration == 0)
        return stageFailure(QStringLiteral("appendSample(): a sample of track %1 has no duration").arg(trackId));
    if (mDeleted.contains(trackId))
        return stageFailure(QStringLiteral("appendSample(): track %1 is being deleted").arg(trackId));
    auto it = mStaged.find(trackId);
    if (it == mStaged.end()) {
        const MovieModel* m = mReader.model();
        const int index = m->trackIndexForId(trackId);
        if (index < 0)
            return stageFailure(QStringLiteral("appendSample(): no track %1").arg(trackId));
        const TrackModel& t = m->tracks[index];
        if (!isTextTrack(t.info) || !t.tablesValid || t.tables.hasCompositionOffsets ||
            !isSimpleEditList(t.info.edits) || t.info.sampleCount == 0)
            return stageFailure(QStringLiteral("appendSample(): track %1 cannot take samples").arg(trackId));
        it = mStaged.insert(trackId, StagedTrack());
    }
    it->samples.append({data, duration});
    return true;
}

bool MovieEditor::deleteTrack(quint32 trackId)
{
    if (!isOpen())
        return stageFailure(QStringLiteral("deleteTrack() called on a closed movie"));
    auto it = mStaged.find(trackId);
    // Deleting a track staged as new, or a restored one, just drops it from staging. An existing
    // track is marked deleted, and any appends staged for it are dropped.
    if (it != mStaged.end() && it->isNew) {
        mStaged.erase(it);
        return true;
    }
    for (int i = 0; i < mRestored.size(); ++i) {
        if (mRestored.at(i).trackId == trackId) {
            mRestored.remove(i);
            return true;
        }
    }
    // An unknown id, or a second delete of the same track, fails and marks the staging failed.
    if (mReader.trackIndexForId(trackId) < 0 || mDeleted.contains(trackId))
        return stageFailure(QStringLiteral("deleteTrack(): no track %1").arg(trackId));
    mStaged.remove(trackId);
    mDeleted.insert(trackId);
    return true;
}

// Replaces the value of an existing key in place, keeping the item order, or appends a new key;
// either way the locale becomes 0.
void MovieEditor::setMetadataItem(const QByteArray& key, const QByteArray& value, quint32 dataType)
{
    MetadataItem item;
    item.key = key;
    item.value = value;
    item.dataType = dataType;
    for (MetadataItem& m : mMetadata) {
        if (m.key == key) {
            m = item;
            mMetadataChanged = true;
            return;
        }
    }
    mMetadata.append(item);
    mMetadataChanged = true;
}

bool MovieEditor::removeMetadataItem(const QByteArray& key)
{
    for (int i = 0; i < mMetadata.size(); ++i) {
        if (mMetadata[i].key == key) {
            mMetadata.remove(i);
            mMetadataChanged = true;
            return true;
        }
    }
    return false;
}

// Decides which top-level boxes the new file still needs and gathers the new sample data. A box is
// Fixed when it holds a chunk of a kept track that cannot be moved, or when it is of a kind the
// editor does not manage. An 'mdat' whose only chunks belong to movable text tracks is
// MovableLive, and unused movie, free and 'mdat' boxes are Dead. A kept track with unreadable
// tables keeps every such box.
bool MovieEditor::buildPlan(BoxFileWriter& writer, Plan& plan)
{
    const MovieModel& m = *mReader.model();
    const int n = m.topLevel.size();
    plan.fileSize = m.fileSize;

    // Which top-level boxes the new movie still needs.
    QVector<bool> fixedRef(n, false), movableRef(n, false);
    bool unknownRefs = false;
    // Binary search for the last top-level box starting at or before offset, giving -1 before the
    // first box; topLevel must be in file order.
    auto boxAt = [&](qint64 offset) {
        int lo = 0, hi = n - 1, found = -1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (m.topLevel[mid].offset <= offset) {
                found = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        return found;
    };
    QVector<bool> trackMovable(m.tracks.size(), false);
    for (int ti = 0; ti < m.tracks.size(); ++ti) {
        const TrackModel& t = m.tracks[ti];
        if (mDeleted.contains(t.info.trackId))
            continue;
        if (!t.tablesValid) {
            unknownRefs = true;
            continue;
        }
        // Only text tracks with plain timing and edits may have their chunks moved.
        trackMovable[ti] = isTextTrack(t.info) && !t.tables.hasCompositionOffsets &&
                           isSimpleEditList(t.info.edits);
        for (const ChunkEntry& c : t.tables.chunks) {
            if (c.size <= 0)
                continue;
            const int b = boxAt(c.offset);
            if (b < 0)
                continue;
            const TopLevelBox& tb = m.topLevel[b];
            const bool inside = c.offset >= tb.offset + tb.headerSize && c.offset + c.size <= tb.end();
            // A chunk wholly inside an 'mdat' of a movable track makes that box movable. Any other
            // chunk pins every box it touches, from the one it starts in to the last one starting
            // before its end.
            if (inside && tb.type == fourcc("mdat") && trackMovable[ti]) {
                movableRef[b] = true;
            } else {
                for (int k = b; k < n && m.topLevel[k].offset < c.offset + c.size; ++k)
                    fixedRef[k] = true;
            }
        }
    }
    QVector<BoxUse> use(n, BoxUse::Fixed);
    for (int i = 0; i < n; ++i) {
        const quint32 type = m.topLevel[i].type;
        // Readers use the first movie box: the current one is replaced, and
        // any later one is a stale copy left by an interrupted relocation.
        // Sample data found anywhere keeps its box.
        if (type == fourcc("moov") || type == fourcc("free") || type == fourcc("skip") || type == fourcc("wide"))
            use[i] = (fixedRef[i] || movableRef[i] || unknownRefs) ? BoxUse::Fixed : BoxUse::Dead;
        else if (type == fourcc("mdat") && !fixedRef[i] && !unknownRefs)
            use[i] = movableRef[i] ? BoxUse::MovableLive : BoxUse::Dead;
    }

    // The movable end of the file: dead boxes and text-only sample data.
    int suffix = n;
    // The suffix is the longest run of non-Fixed boxes at the end of the file.
    while (suffix > 0 && use[suffix - 1] != BoxUse::Fixed)
        --suffix;
    // fullStart is the offset of the first suffix box, or the file size when the last box is
    // Fixed.
    const qint64 fullStart = suffix < n ? m.topLevel[suffix].offset : m.fileSize;
    int lastMovable = -1;
    for (int i = suffix; i < n; ++i)
        if (use[i] == BoxUse::MovableLive)
            lastMovable = i;
    qint64 moveFrom = -1;
    plan.suffixStart = fullStart;
    // If live text data lies in the suffix, it is moved only when the dead space before the last
    // live box exceeds kCompactionThreshold; the whole suffix then becomes dead. Otherwise the
    // suffix starts after that box and the data stays. Example: a small dead box followed by a
    // text 'mdat' at the end gives a suffixStart at the end of that 'mdat'.
    if (lastMovable >= 0) {
        qint64 dead = 0;
        for (int i = suffix; i < lastMovable; ++i)
            if (use[i] == BoxUse::Dead)
                dead += m.topLevel[i].size;
        if (dead > kCompactionThreshold)
            moveFrom = fullStart;
        else
            plan.suffixStart = m.topLevel[lastMovable].end();
    }
    // Earlier runs of dead boxes, where the new tail may go instead.
    for (int i = 0; i < suffix; ++i) {
        if (use[i] != BoxUse::Dead)
            continue;
        const qint64 start = m.topLevel[i].offset;
        qint64 end = m.topLevel[i].end();
        // Adjacent dead boxes before the suffix merge into one hole, recorded as start and size.
        while (i + 1 < suffix && use[i + 1] == BoxUse::Dead)
            end = m.topLevel[++i].end();
        plan.deadRuns.append({start, end - start});
    }

    // Tracks whose sample tables are written anew.
    for (int ti = 0; ti < m.tracks.size(); ++ti) {
        const TrackModel& t = m.tracks[ti];
        const quint32 id = t.info.trackId;
        if (mDeleted.contains(id) || !t.tablesValid)
            continue;
        const bool appended = mStaged.contains(id);
        bool moves = false;
        // A track is rewritten when samples are appended to it or when its movable chunks lie in
        // the part being compacted. Chunks from moveFrom onward are read now, and their offsets
        // become positions in the new 'mdat' payload.
        if (moveFrom >= 0 && trackMovable[ti])
            for (const ChunkEntry& c : t.tables.chunks)
                moves = moves || (c.offset >= moveFrom && c.size > 0);
        if (!appended && !moves)
            continue;
        TrackOut out;
        out.trackId = id;
        out.modelIndex = ti;
        out.timingChanged = appended;
        out.sizes = t.tables.sizes;
        out.durations = t.tables.durations;
        out.syncSamples = t.tables.syncSamples;
        out.hasSyncTable = t.tables.hasSyncTable;
        out.edits = t.info.edits;
        for (const ChunkEntry& c : t.tables.chunks) {
            ChunkOut co;
            co.offset = c.offset;
            co.size = c.size;
            co.sampleCount = c.sampleCount;
            co.descriptionIndex = c.descriptionIndex;
            if (moves && c.offset >= moveFrom && c.size > 0) {
                const QByteArray data = writer.readAt(c.offset, c.size);
                // A short read means the data could not be read back; nothing has been written
                // yet.
                if (data.size() != c.size)
                    return fail(QStringLiteral("cannot read text samples to move: %1").arg(writer.errorString()));
                co.offset = plan.mdatPayload.size();
                co.inTail = true;
                plan.mdatPayload.append(data);
            }
            out.chunks.append(co);
        }
        plan.tracks.append(out);
    }
    // New tracks get a TrackOut with no tables; their samples come with the appended ones below.
    for (auto it = mStaged.cbegin(); it != mStaged.cend(); ++it) {
        if (!it->isNew)
            continue;
        TrackOut out;
        out.trackId = it.key();
        out.isNew = true;
        out.timingChanged = true;
        out.spec = it->spec;
        plan.tracks.append(out);
    }
    // Appended samples: one chunk per track, after the moved data.
    for (TrackOut& out : plan.tracks) {
        auto it = mStaged.constFind(out.trackId);
        if (it == mStaged.cend() || it->samples.isEmpty())
            continue;
        ChunkOut co;
        co.offset = plan.mdatPayload.size();
        co.inTail = true;
        // The appended chunk reuses the sample description of the track's last chunk, or
        // description 1 for a new track.
        co.descriptionIndex = out.chunks.isEmpty() ? 1 : out.chunks.last().descriptionIndex;
        for (const StagedSample& s : it->samples) {
            out.sizes.append(quint32(s.data.size()));
            out.durations.append(s.duration);
            // With a sync table, each appended sample is listed as a sync sample under its 1-based
            // number, which is the new size of the sizes table.
            if (out.hasSyncTable)
                out.syncSamples.append(quint32(out.sizes.size()));
            plan.mdatPayload.append(s.data);
            co.size += s.data.size();
            ++co.sampleCount;
        }
        out.chunks.append(co);
    }
    // Restored tracks: their chunks as they were, one after the other.
    for (const RestoredTrack& r : qAsConst(mRestored)) {
        QVector<qint64> offsets;
        for (const QByteArray& chunk : r.chunks) {
            offsets.append(plan.mdatPayload.size());
            plan.mdatPayload.append(chunk);
        }
        plan.restoredChunks.append(offsets);
    }
    // Offsets in the tail are decided at the end of the file, the farthest
    // place the tail can go; the table type chosen there fits everywhere.
    const qint64 base = m.fileSize + 8;
    for (TrackOut& out : plan.tracks)
        for (const ChunkOut& c : out.chunks)
            out.use64 = out.use64 || (c.inTail ? base + c.offset : c.offset) + c.size > 0xFFFFFFFFll;
    for (int i = 0; i < mRestored.size(); ++i) {
        bool use64 = false;
        for (int k = 0; k < mRestored.at(i).chunks.size(); ++k)
            use64 = use64 || base + plan.restoredChunks.at(i).at(k) + mRestored.at(i).chunks.at(k).size() > 0xFFFFFFFFll;
        plan.restoredUse64.append(use64);
    }
    return true;
}

namespace
{
// Writes fresh time-to-sample, sample-to-chunk, sample size and chunk offset tables from t, plus a
// sync table when the track had one. Older tables are removed, including 'stz2', 'co64' and
// 'sdtp', and the new ones go right after the sample description. Tail chunks get base added, the
// file offset where the new 'mdat' payload starts.
void rewriteSampleTables(Box& stbl, const TrackOut& t, qint64 base)
{
    QByteArray stts = fullBoxHeader(0, 0), stsc = fullBoxHeader(0, 0), stsz = fullBoxHeader(0, 0),
               stco = fullBoxHeader(0, 0), stss = fullBoxHeader(0, 0);
    {
        // Consecutive equal durations share one entry. Example: durations 100, 100, 50 give (2,
        // 100) and (1, 50).
        QVector<QPair<quint32, quint32>> runs;
        for (quint32 d : t.durations) {
            if (!runs.isEmpty() && runs.last().second == d)
                ++runs.last().first;
            else
                runs.append({1, d});
        }
        ByteWriter w(stts);
        w.u32(quint32(runs.size()));
        for (const auto& r : runs) {
            w.u32(r.first);
            w.u32(r.second);
        }
    }
    {
        QByteArray entries;
        ByteWriter e(entries);
        quint32 count = 0, lastPer = 0, lastDesc = 0;
        quint32 chunkNo = 0;
        for (const ChunkOut& c : t.chunks) {
            ++chunkNo;
            // Starts a new entry only where samples per chunk or description change, keyed by the
            // 1-based chunk number. Example: chunks of 1, 1 and 3 samples give (1, 1, d) and (3,
            // 3, d).
            if (count == 0 || c.sampleCount != lastPer || c.descriptionIndex != lastDesc) {
                e.u32(chunkNo);
                e.u32(c.sampleCount);
                e.u32(c.descriptionIndex);
                ++count;
                lastPer = c.sampleCount;
                lastDesc = c.descriptionIndex;
            }
        }
        ByteWriter w(stsc);
        w.u32(count);
        w.bytes(entries);
    }
    {
        ByteWriter w(stsz);
        // A sample size of 0 means each sample's size is listed after the count.
        w.u32(0);
        w.u32(quint32(t.sizes.size()));
        for (quint32 s : t.sizes)
            w.u32(s);
    }
    {
        ByteWriter w(stco);
        w.u32(quint32(t.chunks.size()));
        for (const ChunkOut& c : t.chunks) {
            const qint64 at = c.inTail ? base + c.offset : c.offset;
            if (t.use64)
                w.u64(quint64(at));
            else
                w.u32(quint32(at));
        }
    }
    {
        ByteWriter w(stss);
        w.u32(quint32(t.syncSamples.size()));
        for (quint32 s : t.syncSamples)
            w.u32(s);
    }
    for (quint32 type : {fourcc("stts"), fourcc("stsc"), fourcc("stsz"), fourcc("stz2"), fourcc("stco"),
                         fourcc("co64"), fourcc("stss"), fourcc("sdtp")})
        stbl.removeChildren(type);
    // The tables are inserted right after 'stsd', or at the end when there is no 'stsd'.
    auto at = stbl.children.begin();
    while (at != stbl.children.end() && at->type != fourcc("stsd"))
        ++at;
    if (at != stbl.children.end())
        ++at;
    std::vector<Box> tables;
    tables.emplace_back(fourcc("stts"), stts);
    if (t.hasSyncTable)
        tables.emplace_back(fourcc("stss"), stss);
    tables.emplace_back(fourcc("stsc"), stsc);
    tables.emplace_back(fourcc("stsz"), stsz);
    tables.emplace_back(t.use64 ? fourcc("co64") : fourcc("stco"), stco);
    stbl.children.insert(at, tables.begin(), tables.end());
}

// Points the chunk offset table of a sample table at new places; the other
// tables stay as they are.
void replaceChunkOffsets(Box& stbl, const QVector<qint64>& offsets, qint64 base, bool use64)
{
    // Offsets are relative to the restored chunks' place in the new 'mdat' payload; base turns
    // them into file offsets.
    QByteArray table = fullBoxHeader(0, 0);
    ByteWriter w(table);
    w.u32(quint32(offsets.size()));
    for (qint64 offset : offsets) {
        if (use64)
            w.u64(quint64(base + offset));
        else
            w.u32(quint32(base + offset));
    }
    // Replaces the existing table in place, switching between 'stco' and 'co64' as use64 asks;
    // when there is none, one is appended.
    for (Box& b : stbl.children) {
        if (b.type == fourcc("stco") || b.type == fourcc("co64")) {
            b = Box(use64 ? fourcc("co64") : fourcc("stco"), table);
            return;
        }
    }
    stbl.children.emplace_back(use64 ? fourcc("co64") : fourcc("stco"), table);
}

// Builds the box tree of a new text track. It holds a track header with the spec's flags, size and
// vertical offset, and one edit covering trackDuration from media time 0. It adds a media header
// with the spec's time scale and language, a 'text' handler, a 'gmhd' header and a self-contained
// data reference. The sample table holds only the description, and rewriteSampleTables adds the
// rest. Creation times stay 0, and durations go through withDuration, which moves a header to
// version 1 when needed.
Box makeTextTrak(const TrackOut& t, bool quickTime, quint64 trackDuration)
{
    const TextTrackSpec& s = t.spec;
    Box trak = Box::makeContainer(fourcc("trak"));
    {
        // Flag 1 marks the track enabled and flag 2 in the movie; a disabled track keeps only flag
        // 2.
        QByteArray p = fullBoxHeader(0, s.enabled ? 0x3 : 0x2);
        ByteWriter w(p);
        w.u32(0); // created
        w.u32(0); // modified
        w.u32(t.trackId);
        w.u32(0);
        w.u32(0); // duration, set below
        w.zeros(8);
        w.u16(0); // layer
        w.u16(0); // alternate group
        w.u16(0); // volume
        w.u16(0);
        // Identity matrix in 16.16 and 2.30 fixed point, translated down by offsetY pixels.
        const quint32 matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, quint32(s.offsetY) << 16, 0x40000000};
        for (quint32 v : matrix)
            w.u32(v);
        // Width and height are written in 16.16 fixed point.
        w.u32(quint32(s.width) << 16);
        w.u32(quint32(s.height) << 16);
        trak.children.push_back(Box(fourcc("tkhd"), withDuration(p, 8, trackDuration)));
    }
    Box edts = Box::makeContainer(fourcc("edts"));
    EditEntry edit;
    edit.segmentDuration = trackDuration;
    edts.children.push_back(makeElst({edit}));
    trak.children.push_back(edts);

    Box mdia = Box::makeContainer(fourcc("mdia"));
    {
        QByteArray p = fullBoxHeader(0, 0);
        ByteWriter w(p);
        w.u32(0);
        w.u32(0);
        w.u32(s.timeScale);
        w.u32(0);
        w.u16(s.language);
        w.u16(0);
        mdia.children.push_back(Box(fourcc("mdhd"), withDuration(p, 4, t.mediaDuration())));
    }
    {
        QByteArray p = fullBoxHeader(0, 0);
        ByteWriter w(p);
        // QuickTime handlers name the component type 'mhlr'; ISO files write 0 there.
        w.u32(quickTime ? fourcc("mhlr") : 0);
        w.u32(fourcc("text"));
        w.zeros(12);
        w.u8(0);
        mdia.children.push_back(Box(fourcc("hdlr"), p));
    }
    Box minf = Box::makeContainer(fourcc("minf"));
    {
        // Builds the 'gmhd' payload as raw bytes: a 24-byte 'gmin' box followed by a 44-byte
        // 'text' box holding a matrix.
        QByteArray p;
        ByteWriter w(p);
        w.u32(24);
        w.u32(fourcc("gmin"));
        w.u32(0);
        w.u16(0x40);
        w.u16(0x8000);
        w.u16(0x8000);
        w.u16(0x8000);
        w.u16(0);
        w.u16(0);
        w.u32(44);
        w.u32(fourcc("text"));
        for (quint32 v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u})
            w.u32(v);
        minf.children.push_back(Box(fourcc("gmhd"), p));
    }
    {
        QByteArray p = fullBoxHeader(0, 0);
        ByteWriter w(p);
        // One data reference entry, a 12-byte 'url ' box whose flag 1 says the media is in this
        // file.
        w.u32(1);
        w.u32(12);
        w.u32(fourcc("url "));
        w.u32(1); // self-contained
        Box dinf = Box::makeContainer(fourcc("dinf"));
        dinf.children.push_back(Box(fourcc("dref"), p));
        minf.children.push_back(dinf);
    }
    Box stbl = Box::makeContainer(fourcc("stbl"));
    {
        QByteArray p = fullBoxHeader(0, 0);
        ByteWriter w(p);
        w.u32(1);
        w.bytes(textSampleEntry(s));
        stbl.children.push_back(Box(fourcc("stsd"), p));
    }
    minf.children.push_back(stbl);
    mdia.children.push_back(minf);
    trak.children.push_back(mdia);
    return trak;
}
} // namespace

// Builds the bytes to be written at position: an 'mdat' with the plan's sample data when there is
// any, then a new movie box made from a copy of the model's. It removes deleted tracks and
// references to them, puts restored tracks back, and gives rewritten tracks new tables and
// durations. The movie header gets the new duration and next track id, and metadata is written.
// *moovOffset receives where the movie box starts in the result. Offsets depend on position, so
// relocate builds the tail again.
QByteArray MovieEditor::buildTail(const Plan& plan, qint64 position, int* moovOffset)
{
    const MovieModel& m = *mReader.model();
    const bool hasData = !plan.mdatPayload.isEmpty();
    // base adds 8 for the 'mdat' header when there is data.
    const qint64 base = position + (hasData ? 8 : 0);
    Box moov = m.moov;

    for (quint32 id : mDeleted) {
        for (auto it = moov.children.begin(); it != moov.children.end(); ++it) {
            // Only the first 'trak' with the id is removed.
            if (it->type == fourcc("trak") && trakId(*it) == id) {
                moov.children.erase(it);
                break;
            }
        }
        removeTrackReferences(moov, id);
    }

    quint64 movieDuration = m.movieDuration;
    // nextId is raised above every restored, rewritten and new track id.
    quint32 nextId = std::max<quint32>(m.nextTrackId, 1);
    // Restored tracks go back to their places, in the order of those places.
    for (int i = 0; i < mRestored.size(); ++i) {
        const RestoredTrack& r = mRestored.at(i);
        Box trak = r.trak;
        replaceChunkOffsets(*trak.find({fourcc("mdia"), fourcc("minf"), fourcc("stbl")}), plan.restoredChunks.at(i),
                            base, plan.restoredUse64.at(i));
        // Finds the track at index r.position among the tracks. A position past the last one
        // inserts after the last track, and with no tracks at all at the end of the movie box.
        int traks = 0;
        auto at = moov.children.end();
        auto afterLast = moov.children.end();
        for (auto it = moov.children.begin(); it != moov.children.end(); ++it) {
            if (it->type != fourcc("trak"))
                continue;
            if (traks++ == r.position) {
                at = it;
                break;
            }
            afterLast = it + 1;
        }
        moov.children.insert(at != moov.children.end() ? at : afterLast, trak);
        nextId = std::max(nextId, r.trackId + 1);
        // A restored track's stored duration can lengthen the movie.
        movieDuration = std::max(movieDuration, r.trackDuration);
    }
    for (const TrackOut& t : plan.tracks) {
        nextId = std::max(nextId, t.trackId + 1);
        // The media duration is rescaled up to the movie time scale, so the track never ends
        // before its last sample.
        const quint32 mediaScale = t.isNew ? t.spec.timeScale : m.tracks[t.modelIndex].info.timeScale;
        const quint64 trackDuration = rescaleUp(t.mediaDuration(), mediaScale, m.movieTimeScale);
        quint64 emptyEdits = 0;
        if (t.isNew) {
            Box trak = makeTextTrak(t, m.quickTime, trackDuration);
            rewriteSampleTables(*trak.find({fourcc("mdia"), fourcc("minf"), fourcc("stbl")}), t, base);
            auto at = moov.children.end();
            // A new track goes after the last existing track, or at the end when there is none.
            for (auto it = moov.children.begin(); it != moov.children.end(); ++it)
                if (it->type == fourcc("trak"))
                    at = it + 1;
            moov.children.insert(at, trak);
        } else {
            Box* trak = nullptr;
            for (Box& b : moov.children)
                if (b.type == fourcc("trak") && trakId(b) == t.trackId)
                    trak = &b;
            if (!trak)
                continue;
            rewriteSampleTables(*trak->find({fourcc("mdia"), fourcc("minf"), fourcc("stbl")}), t, base);
            if (!t.timingChanged)
                continue; // only its data moved
            Box* mdhd = trak->find({fourcc("mdia"), fourcc("mdhd")});
            mdhd->payload = withDuration(mdhd->payload, 4, t.mediaDuration());
            if (!t.edits.isEmpty()) {
                QVector<EditEntry> edits = t.edits;
                // Empty edits before the last one keep their length, while the last edit stretches
                // to the new track duration. The track header gets both together. Example: an
                // empty edit of 300 and 1200 units of media give a 'tkhd' duration of 1500.
                for (int i = 0; i + 1 < edits.size(); ++i)
                    emptyEdits += edits[i].segmentDuration;
                edits.last().segmentDuration = trackDuration;
                if (Box* edts = trak->child(fourcc("edts"))) {
                    edts->removeChildren(fourcc("elst"));
                    // The new edit list is written only when the track has an 'edts' box, and it
                    // goes first in it.
                    edts->children.insert(edts->children.begin(), makeElst(edits));
                }
            }
            Box* tkhd = trak->child(fourcc("tkhd"));
            tkhd->payload = withDuration(tkhd->payload, 8, emptyEdits + trackDuration);
        }
        movieDuration = std::max(movieDuration, emptyEdits + trackDuration);
    }
    if (Box* mvhd = moov.child(fourcc("mvhd"))) {
        mvhd->payload = withDuration(mvhd->payload, 4, movieDuration);
        // The next track id is the last 4 bytes of the movie header payload.
        const int at = mvhd->payload.size() - 4;
        if (at > 0)
            putU32(mvhd->payload.data() + at, nextId);
    }

    if (mMetadataChanged) {
        Box* meta = findMdtaMeta(moov);
        if (!meta && !mMetadata.isEmpty()) {
            // QuickTime keeps its metadata box, a plain container, in the movie
            // box; ISO files a full box in the user data.
            Box fresh = Box::makeContainer(fourcc("meta"), m.quickTime ? QByteArray() : fullBoxHeader(0, 0));
            fresh.children.push_back(makeMetaHandler());
            // The new box goes into the movie box when the movie box has no 'meta' of its own and
            // either the movie is QuickTime or user data already has a 'meta' that findMdtaMeta
            // did not return. Otherwise it goes into user data, and a 'udta' that was not parsed
            // as a container is replaced by an empty one.
            Box* udta = moov.child(fourcc("udta"));
            if (moov.child(fourcc("meta")) == nullptr &&
                (m.quickTime || (udta && udta->child(fourcc("meta"))))) {
                // User data already holds another kind of 'meta': use the movie box.
                moov.children.push_back(fresh);
                meta = &moov.children.back();
            } else {
                if (!udta || !udta->container) {
                    moov.removeChildren(fourcc("udta"));
                    moov.children.push_back(Box::makeContainer(fourcc("udta")));
                    udta = &moov.children.back();
                }
                udta->children.push_back(fresh);
                meta = &udta->children.back();
            }
        }
        // With no items left the found box is removed where removeEmptyMetadata allows; a fresh
        // one is never made in that case.
        if (meta && mMetadata.isEmpty())
            removeEmptyMetadata(moov, meta);
        else if (meta)
            writeMetadata(*meta, mMetadata);
    }

    QByteArray tail;
    if (hasData) {
        writeBoxHeader(tail, fourcc("mdat"), quint64(plan.mdatPayload.size()));
        tail.append(plan.mdatPayload);
    }
    *moovOffset = tail.size();
    moov.serialize(tail);
    return tail;
}

// Returns true at once when nothing is staged. Otherwise it checks that the file keeps its read
// size and consistent samples, removes leftovers of interrupted writes, then plans and builds the
// tail at the current end. After the FAT check it appends and syncs the tail, then renames the old
// movie box to 'free' and syncs. Until that rename lands, the old movie box is the first one, so
// an interruption leaves the old movie. A later relocation failure still leaves a valid file, so
// its result is not checked. Finally the model is reloaded and staging discarded.
bool MovieEditor::commit()
{
    if (!isOpen())
        return fail(QStringLiteral("commit() called on a closed movie"));
    if (mFailed)
        return fail(QStringLiteral("commit(): a staged change failed; nothing is written"));
    if (!hasChanges())
        return true;
    // mWriterFactory lets a test supply its own writer.
    std::unique_ptr<BoxFileWriter> writer = mWriterFactory ? mWriterFactory() : std::make_unique<PosixBoxFileWriter>();
    if (!writer->open(mPath))
        return fail(QStringLiteral("commit(): cannot open \"%1\" for writing: %2").arg(mPath, writer->errorString()));
    if (writer->size() != mReader.model()->fileSize)
        return fail(QStringLiteral("commit(): \"%1\" changed since it was read; not changed").arg(mPath));
    if (!checkSamplesIntact())
        return false;
    // An incomplete tail is only looked at when the top-level boxes do not tile the file.
    if (!mReader.model()->tiled && !dropIncompleteTail(*writer))
        return false;
    if (!dropLeftovers(*writer))
        return false;
    const MovieModel& m = *mReader.model();

    Plan plan;
    if (!buildPlan(*writer, plan))
        return false;
    const qint64 end = m.fileSize;
    int moovOffset = 0;
    const QByteArray tail = buildTail(plan, end, &moovOffset);
    // The limit is checked against the file with the tail appended; relocation only shrinks it
    // later.
    if (end + tail.size() > writer->maximumFileSize()) {
        QLOG_ERROR() << "MovieEditor::commit(): writing" << tail.size() << "bytes would take" << mPath
                     << "past the 4 GB limit of its FAT volume; not changed";
        mError = QStringLiteral("the file would pass the 4 GB limit of its FAT volume");
        return false;
    }

    // 1. New data and movie box after everything else.
    if (!writer->writeAt(end, tail) || !writer->sync()) {
        const QString why = writer->errorString();
        // On failure the appended bytes are cut off again, so the file is left as it was.
        writer->truncate(end);
        writer->sync();
        reload();
        return fail(QStringLiteral("commit(): cannot append to \"%1\": %2; not changed").arg(mPath, why));
    }
    // 2. The switch: the old movie box becomes free space.
    const qint64 oldMoovType = m.moovBox().offset + 4;
    if (!writer->writeAt(oldMoovType, QByteArrayLiteral("free"))) {
        const QString why = writer->errorString();
        writer->truncate(end);
        writer->sync();
        reload();
        return fail(QStringLiteral("commit(): cannot switch the movie box of \"%1\": %2; not changed").arg(mPath, why));
    }
    // A failed sync after the switch cannot be undone: the rename may or may not be on disk, so
    // this message does not say "not changed".
    if (!writer->sync()) {
        const QString why = writer->errorString();
        reload();
        return fail(QStringLiteral("commit(): cannot confirm the switch in \"%1\": %2").arg(mPath, why));
    }
    QLOG_INFO() << "MovieEditor::commit(): wrote" << tail.size() << "bytes to" << mPath;

    // 3. Optional: move the tail into dead space and give the rest back.
    relocate(*writer, plan, end, tail.size());
    writer->close();
    writer.reset();
    const bool ok = reload();
    discard();
    return ok;
}

// Refuses a commit when any track's tables are unreadable, a sample lies outside the file, or a
// chunk overlaps any movie box.
bool MovieEditor::checkSamplesIntact()
{
    const MovieModel& m = *mReader.model();
    for (const TrackModel& t : m.tracks) {
        if (!t.tablesValid)
            return fail(QStringLiteral("commit(): track %1 of \"%2\" has unreadable sample tables (%3); not changed")
                            .arg(t.info.trackId)
                            .arg(mPath, t.tablesError));
    }
    QString outside;
    if (!mReader.samplesInsideFile(&outside))
        return fail(QStringLiteral("commit(): \"%1\": %2; not changed").arg(mPath, outside));
    // Every movie box of the file, in file order: sample data running into
    // any of them would be read as a movie once the first one is switched
    // off (and the switch itself changes a type inside the first).
    QVector<const TopLevelBox*> moovs;
    for (const TopLevelBox& box : m.topLevel)
        if (box.type == fourcc("moov"))
            moovs.append(&box);
    for (const TrackModel& t : m.tracks) {
        for (const ChunkEntry& c : t.tables.chunks) {
            if (c.size <= 0)
                continue;
            // Top-level boxes do not overlap: only the last movie box that
            // starts before the chunk's end can reach into it.
            const auto after = std::upper_bound(moovs.cbegin(), moovs.cend(), c.offset + c.size - 1,
                                                [](qint64 at, const TopLevelBox* b) { return at < b->offset; });
            // upper_bound gives the first movie box starting after the chunk's last byte, so only
            // the box before it can overlap. Example: movie boxes at 100 (ending at 500) and at
            // 900; a 50-byte chunk at 400 finds the box at 100, which ends past 400, so the commit
            // is refused.
            if (after != moovs.cbegin() && (*(after - 1))->end() > c.offset)
                return fail(QStringLiteral("commit(): samples of track %1 of \"%2\" overlap %3; not changed")
                                .arg(t.info.trackId)
                                .arg(mPath,
                                     *(after - 1) == &m.moovBox() ? QStringLiteral("its movie box")
                                                                  : QStringLiteral("another movie box")));
        }
    }
    return true;
}

// Cuts off everything after the last box the current movie needs and renames unused movie boxes
// after the one in use to 'free'. Both are what a commit leaves when it stops after appending. The
// model is reloaded afterwards because the file size changes.
bool MovieEditor::dropLeftovers(BoxFileWriter& writer)
{
    const MovieModel& m = *mReader.model();
    const int n = m.topLevel.size();
    // Boxes the current movie needs: its movie box, every box holding a
    // sample of any of its tracks, and boxes of kinds this layer does not know.
    QVector<bool> needed(n, false);
    needed[m.moovIndex] = true;
    for (int i = 0; i < n; ++i) {
        const quint32 type = m.topLevel[i].type;
        // Boxes of kinds this layer does not manage are always needed.
        needed[i] = needed[i] || !(type == fourcc("moov") || type == fourcc("mdat") || type == fourcc("free") ||
                                   type == fourcc("skip") || type == fourcc("wide"));
    }
    for (const TrackModel& t : m.tracks) {
        for (const ChunkEntry& c : t.tables.chunks) {
            if (c.size <= 0)
                continue;
            // The last box starting at or before the chunk, then those it runs into.
            int i = int(std::upper_bound(m.topLevel.cbegin(), m.topLevel.cend(), c.offset,
                                         [](qint64 at, const TopLevelBox& b) { return at < b.offset; }) -
                        m.topLevel.cbegin()) - 1;
            for (i = std::max(i, 0); i < n && m.topLevel[i].offset < c.offset + c.size; ++i)
                needed[i] = true;
        }
    }
    int last = n - 1;
    // The cut never goes below the end of the movie box in use.
    while (last > m.moovIndex && !needed[last])
        --last;
    QVector<qint64> staleMoovs;
    for (int i = m.moovIndex + 1; i <= last; ++i)
        if (m.topLevel[i].type == fourcc("moov") && !needed[i])
            staleMoovs.append(m.topLevel[i].offset);
    const qint64 cut = m.topLevel[last].end();
    // When there is nothing to do, the file and the model are left untouched.
    if (cut == m.fileSize && staleMoovs.isEmpty())
        return true;
    for (qint64 at : staleMoovs)
        if (!writer.writeAt(at + 4, QByteArrayLiteral("free")))
            return fail(QStringLiteral("commit(): cannot clear a stale movie box in \"%1\": %2")
                            .arg(mPath, writer.errorString()));
    if ((cut < m.fileSize && !writer.truncate(cut)) || !writer.sync())
        return fail(QStringLiteral("commit(): cannot cut leftovers of an earlier write off \"%1\": %2")
                        .arg(mPath, writer.errorString()));
    QLOG_INFO() << "MovieEditor::commit(): removed" << (m.fileSize - cut) << "bytes and" << staleMoovs.size()
                << "stale movie boxes left by an earlier write from" << mPath;
    // After the reload the model matches the shorter file; a size mismatch means something else
    // changed the file meanwhile.
    if (!reload())
        return false;
    if (writer.size() != mReader.model()->fileSize)
        return fail(QStringLiteral("commit(): \"%1\" changed while leftovers were cut").arg(mPath));
    return true;
}

// Runs only when the top-level boxes do not tile the file. The bytes from incompleteTail onward
// are cut only when the incomplete part starts after the movie box, every track's tables are
// readable and no chunk reaches past the cut. After the reload the file must tile.
bool MovieEditor::dropIncompleteTail(BoxFileWriter& writer)
{
    const MovieModel& m = *mReader.model();
    const qint64 cut = m.incompleteTail;
    bool referenced = cut < 0 || cut <= m.moovBox().offset;
    for (const TrackModel& t : m.tracks) {
        referenced = referenced || !t.tablesValid;
        for (const ChunkEntry& c : t.tables.chunks)
            referenced = referenced || (c.size > 0 && c.offset + c.size > cut);
    }
    if (referenced)
        return fail(QStringLiteral("commit(): \"%1\" does not end with a complete box; not changed").arg(mPath));
    // Left by an append that was cut off: nothing refers to it.
    if (!writer.truncate(cut) || !writer.sync())
        return fail(QStringLiteral("commit(): cannot cut an interrupted write off \"%1\": %2")
                        .arg(mPath, writer.errorString()));
    QLOG_WARN() << "MovieEditor::commit(): removed" << (m.fileSize - cut) << "bytes of an interrupted write from"
                << mPath;
    if (!reload())
        return false;
    // Cutting must leave a file whose boxes tile it; otherwise the commit stops here.
    if (!mReader.model()->tiled || writer.size() != mReader.model()->fileSize)
        return fail(QStringLiteral("commit(): \"%1\" still does not end with a complete box").arg(mPath));
    return true;
}

// Moves the tail into dead space to shorten the file: the first earlier hole it fits, otherwise
// the dead suffix just before the appended tail. A hole fits when it is within a 32-bit box size
// and either exactly the tail's size or at least 8 bytes bigger, leaving room for a 'free' header
// on the rest. The tail is rebuilt for the new position and must keep its size. Returns false when
// a step fails.
bool MovieEditor::relocate(BoxFileWriter& writer, const Plan& plan, qint64 tailStart, qint64 tailSize)
{
    auto fits = [&](qint64 capacity) {
        const qint64 rest = capacity - tailSize;
        return capacity <= 0xFFFFFFFFll && (rest == 0 || rest >= 8);
    };
    // An earlier hole (such as the old movie box at the front) leaves the
    // shortest file; else the dead space at the end.
    qint64 target = -1, capacity = 0, newEnd = -1;
    for (const auto& run : plan.deadRuns) {
        if (fits(run.second)) {
            target = run.first;
            capacity = run.second;
            // With the tail in an earlier hole, both the dead suffix and the appended tail are
            // given back.
            newEnd = plan.suffixStart;
            break;
        }
    }
    if (target < 0 && plan.suffixStart < tailStart && fits(tailStart - plan.suffixStart)) {
        target = plan.suffixStart;
        capacity = tailStart - plan.suffixStart;
        // In the suffix, the file ends right after the moved tail.
        newEnd = target + tailSize;
    }
    if (target < 0)
        return true;
    int moovOffset = 0;
    QByteArray tail = buildTail(plan, target, &moovOffset);
    if (tail.size() != tailSize) {
        QLOG_WARN() << "MovieEditor: relocated tail changed size; left at the end of" << mPath;
        return false;
    }
    // The movie box goes in as free space and becomes the movie box with one
    // small write; the rest of the hole stays free space.
    putU32(tail.data() + moovOffset + 4, fourcc("free"));
    const qint64 rest = capacity - tailSize;
    // The leftover becomes its own 'free' box, so the boxes chain to the end of the hole.
    if (rest > 0) {
        QByteArray pad;
        ByteWriter w(pad);
        w.u32(quint32(rest));
        w.u32(fourcc("free"));
        tail.append(pad);
    }
    // The hole is first written as one 'free' box covering all of it.
    QByteArray hole;
    ByteWriter h(hole);
    h.u32(quint32(capacity));
    h.u32(fourcc("free"));
    // The hole is one free box while its body is written, so the boxes of the
    // file chain up whatever part of the body reached the disk; the first
    // header is put in last.
    const bool ok = writer.writeAt(target, hole) && writer.sync() && writer.writeAt(target + 8, tail.mid(8)) &&
                    writer.sync() && writer.writeAt(target, tail.left(8)) && writer.sync() &&
                    writer.writeAt(target + moovOffset + 4, QByteArrayLiteral("moov")) && writer.sync();
    // Until the final rename, a failure leaves the relocated box named 'free' inside free space,
    // and the appended movie box stays in use. Once renamed, the relocated box lies before the
    // appended one, so readers take it.
    if (!ok) {
        QLOG_WARN() << "MovieEditor: could not move the new movie box of" << mPath << "into free space:"
                    << writer.errorString();
        return false;
    }
    if (!writer.truncate(newEnd) || !writer.sync()) {
        QLOG_WARN() << "MovieEditor: could not give back dead space at the end of" << mPath << ":"
                    << writer.errorString();
        return false;
    }
    return true;
}
} // namespace MovieBoxes
