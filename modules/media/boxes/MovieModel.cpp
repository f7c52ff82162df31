/*
 * Reads a movie file's top-level box layout and its first movie box into a MovieModel, and
 * provides the box-table helpers the editor uses. readTopLevel splits the file into top-level
 * boxes and records whether they cover it exactly. load then refuses fragmented or compressed
 * movies, reads the movie header, and hands each 'trak' to parseTrack. parseTrack uses buildTables
 * to turn the sample tables into per-sample sizes, offsets and times, plus per-chunk ranges.
 * chunkOutsideFile checks those ranges against the file size, and parseStoredTrack checks a stored
 * track's bytes against its own tables. The 'mdta' helpers find and decode the keyed metadata box.
 */
#include "MovieModel.h"

#include "BoxBytes.h"
#include "BoxEdits.h"

#include <QsLog.h>

#include <algorithm>

namespace MovieBoxes
{
namespace
{
// Movie boxes larger than this are refused rather than read into memory.
constexpr qint64 kMaxMovieBoxSize = 512ll * 1024 * 1024;
// Tracks with more samples than this are refused (memory bound of the tables).
constexpr quint32 kMaxSamples = 100u * 1000 * 1000;

// Walks the box headers from offset 0, advancing by each box's size. tiled stays true only when
// the boxes end exactly at the end of the file. Example: a 100-byte file holding one 96-byte box
// leaves 4 bytes, so tiled becomes false and incompleteTail is 96.
bool readTopLevel(QFile& file, MovieModel& m, QString* error)
{
    m.fileSize = file.size();
    qint64 pos = 0;
    m.tiled = true;
    while (pos < m.fileSize) {
        // Fewer than 8 bytes cannot hold a box header, so the rest is treated as an incomplete
        // tail rather than an error.
        if (m.fileSize - pos < 8) {
            m.tiled = false;
            m.incompleteTail = pos;
            break;
        }
        // Sized for the 8-byte header plus the 64-bit size that follows it when the 32-bit size
        // field is 1.
        char h[16];
        if (!file.seek(pos) || file.read(h, 8) != 8) {
            *error = QStringLiteral("cannot read the box header at %1").arg(pos);
            return false;
        }
        TopLevelBox b;
        b.offset = pos;
        b.type = getU32(h + 4);
        quint64 size = getU32(h);
        // A size field of 1 means the real size is the 64-bit value after the type; the header is
        // then 16 bytes.
        if (size == 1) {
            if (file.read(h + 8, 8) != 8) {
                *error = QStringLiteral("cannot read the 64-bit box header at %1").arg(pos);
                return false;
            }
            size = getU64(h + 8);
            b.headerSize = 16;
        } else if (size == 0) {
            size = quint64(m.fileSize - pos);
            m.tiled = false; // the box runs to the end of the file: nothing can follow it
        }
        // Rejects sizes smaller than the header, such as 2 to 7 with an 8-byte header, which would
        // describe a box shorter than its own header.
        if (size < quint64(b.headerSize)) {
            *error = QStringLiteral("top-level box '%1' at %2 has an invalid size").arg(fourccToString(b.type)).arg(pos);
            return false;
        }
        // Clamping makes pos land exactly on the file size, so the loop ends after this box.
        if (size > quint64(m.fileSize - pos)) {
            // A truncated last box: readable, but nothing may be appended after it.
            size = quint64(m.fileSize - pos);
            m.tiled = false;
            m.incompleteTail = pos;
        }
        b.size = qint64(size);
        m.topLevel.append(b);
        pos += b.size;
    }
    return true;
}

// Reads a big-endian 16-bit value; an index past the end yields 0 rather than failing.
quint16 readU16At(const QByteArray& a, int at)
{
    if (at + 2 > a.size())
        return 0;
    return quint16(quint8(a[at]) << 8 | quint8(a[at + 1]));
}
} // namespace

int MovieModel::trackIndexForId(quint32 trackId) const
{
    for (int i = 0; i < tracks.size(); ++i)
        if (tracks[i].info.trackId == trackId)
            return i;
    return -1;
}

// Returns the first non-empty chunk, over all tracks with readable tables, that does not lie
// wholly within the file. It also reports that chunk's track index when asked. Tracks with
// unusable tables are skipped, not reported.
const ChunkEntry* MovieModel::chunkOutsideFile(int* trackIndex) const
{
    for (int i = 0; i < tracks.size(); ++i) {
        const TrackModel& t = tracks[i];
        if (!t.tablesValid)
            continue;
        // QuickTime sound whose table gives every sample one byte counts
        // sound samples there, several of which may share a byte (ADPCM): a
        // chunk's bytes are not its sample count, only its start is known.
        const bool lengthUnknown =
            t.info.handlerType == fourcc("soun") && !t.tables.sizes.isEmpty()
            && std::all_of(t.tables.sizes.cbegin(), t.tables.sizes.cend(), [](quint32 size) { return size == 1; });
        for (const ChunkEntry& c : t.tables.chunks) {
            if (c.size <= 0)
                continue;
            // With unknown lengths only the chunk's first byte must be inside the file. Example:
            // with a file size of 1000, offset 999 passes and offset 1000 fails.
            const qint64 length = lengthUnknown ? 1 : c.size;
            // Comparing against fileSize - offset avoids overflowing offset + length.
            if (c.offset < 0 || c.offset > fileSize || length > fileSize - c.offset) {
                if (trackIndex)
                    *trackIndex = i;
                return &c;
            }
        }
    }
    return nullptr;
}

bool MovieModel::load(QFile& file, QString* error)
{
    if (!readTopLevel(file, *this, error))
        return false;
    for (int i = 0; i < topLevel.size(); ++i) {
        const TopLevelBox& b = topLevel[i];
        // Any 'moof' or 'mfra' anywhere at the top level refuses the file, even before a movie box
        // is looked for.
        if (b.type == fourcc("moof") || b.type == fourcc("mfra")) {
            *error = QStringLiteral("fragmented movies are not supported");
            return false;
        }
        // Only the first 'moov' becomes the movie; later ones stay in topLevel as ordinary boxes.
        if (b.type == fourcc("moov") && moovIndex < 0)
            moovIndex = i;
    }
    // Without an 'ftyp' the file counts as QuickTime; otherwise only a major brand of 'qt  ' in
    // the first 'ftyp' does.
    quickTime = true;
    for (const TopLevelBox& b : topLevel) {
        if (b.type == fourcc("ftyp")) {
            char brand[4];
            if (file.seek(b.offset + b.headerSize) && file.read(brand, 4) == 4)
                quickTime = getU32(brand) == fourcc("qt  ");
            break;
        }
    }
    if (moovIndex < 0) {
        *error = QStringLiteral("no movie box found");
        return false;
    }
    const TopLevelBox& mb = topLevel[moovIndex];
    const qint64 payloadSize = mb.size - mb.headerSize;
    // The size cap is checked before the payload is read, so an oversized movie box is never
    // loaded into memory.
    if (payloadSize > kMaxMovieBoxSize) {
        *error = QStringLiteral("movie box too large (%1 bytes)").arg(payloadSize);
        return false;
    }
    if (!file.seek(mb.offset + mb.headerSize)) {
        *error = QStringLiteral("cannot seek to the movie box");
        return false;
    }
    const QByteArray payload = file.read(payloadSize);
    if (payload.size() != payloadSize) {
        *error = QStringLiteral("movie box truncated");
        return false;
    }
    moov = Box();
    moov.type = fourcc("moov");
    if (!parseContainerPayload(payload.constData(), payload.size(), moov, 0, error))
        return false;
    if (moov.child(fourcc("mvex"))) {
        *error = QStringLiteral("fragmented movies are not supported");
        return false;
    }
    if (moov.child(fourcc("cmov"))) {
        *error = QStringLiteral("compressed movie boxes are not supported");
        return false;
    }
    const Box* mvhd = moov.child(fourcc("mvhd"));
    if (!mvhd) {
        *error = QStringLiteral("movie header missing");
        return false;
    }
    // The version decides the field widths: version 1 has 64-bit creation and modification times
    // (16 bytes) and a 64-bit duration, version 0 has 32-bit ones.
    ByteReader r(mvhd->payload);
    mvhdVersion = r.u8();
    r.skip(3);
    if (mvhdVersion == 1) {
        r.skip(16);
        movieTimeScale = r.u32();
        movieDuration = r.u64();
    } else {
        r.skip(8);
        movieTimeScale = r.u32();
        movieDuration = r.u32();
    }
    // Skips rate, volume, reserved, matrix and pre-defined fields to reach the next track id. A
    // single ok() check covers every read, so a short header fails here.
    r.skip(4 + 2 + 10 + 36 + 24);
    nextTrackId = r.u32();
    if (!r.ok() || movieTimeScale == 0) {
        *error = QStringLiteral("invalid movie header");
        return false;
    }
    // trakIndex is the position among all moov children, not among tracks only, so it indexes
    // moov.children directly.
    for (int i = 0; i < int(moov.children.size()); ++i) {
        if (moov.children[size_t(i)].type != fourcc("trak"))
            continue;
        TrackModel t;
        t.trakIndex = i;
        QString trackError;
        // Only missing or unreadable headers fail the load; a track with bad sample tables is kept
        // with tablesValid false. The error names tracks counting from 1.
        if (!parseTrack(moov.children[size_t(i)], movieTimeScale, fileSize, &t, &trackError)) {
            *error = QStringLiteral("track %1: %2").arg(tracks.size() + 1).arg(trackError);
            return false;
        }
        tracks.append(t);
    }
    // Tracks named by any 'chap' reference are flagged as chapter tracks; ids that match no track
    // are ignored.
    for (quint32 id : referencedTrackIds(moov, fourcc("chap"))) {
        const int index = trackIndexForId(id);
        if (index >= 0)
            tracks[index].info.chapterTrack = true;
    }
    // The result is not checked, so items decoded before a malformed entry stay in metadata.
    if (const Box* meta = findMdtaMeta(moov))
        parseMdtaMeta(*meta, &metadata);
    return true;
}

// Collects, across all tracks, the distinct non-zero ids of the given reference type in first-seen
// order. Each 'tref' payload is read as a run of entries made of a size, a type and 32-bit ids. A
// 'tref' parsed as a container is skipped.
QVector<quint32> referencedTrackIds(const Box& moov, quint32 referenceType)
{
    QVector<quint32> ids;
    for (const Box& trak : moov.children) {
        if (trak.type != fourcc("trak"))
            continue;
        const Box* tref = trak.child(fourcc("tref"));
        if (!tref || tref->container)
            continue;
        ByteReader r(tref->payload);
        while (r.remaining() >= 8) {
            const quint32 size = r.u32();
            const quint32 type = r.u32();
            // An entry whose size is under 8 or runs past the payload ends the scan of that
            // track's references.
            if (size < 8 || !r.canRead(size - 8, 1))
                break;
            for (quint32 i = 0; i < (size - 8) / 4; ++i) {
                const quint32 id = r.u32();
                if (type == referenceType && id != 0 && !ids.contains(id))
                    ids.append(id);
            }
            // Leftover bytes that do not fill a whole id are skipped, so the next entry starts at
            // the right place.
            r.skip((size - 8) % 4);
        }
    }
    return ids;
}

// Sample sizes come from 'stsz' or 'stz2' and durations from 'stts', with decode times as their
// running sum. Chunk offsets come from 'stco' or 'co64'. 'stsc' then places each sample in its
// chunk, giving per-sample file offsets and per-chunk byte ranges.
bool buildTables(const Box& stbl, qint64 fileSize, TrackTables& t, QString* error)
{
    // Sample sizes.
    quint32 count = 0;
    if (const Box* stsz = stbl.child(fourcc("stsz"))) {
        ByteReader r(stsz->payload);
        r.skip(4);
        const quint32 constant = r.u32();
        count = r.u32();
        if (!r.ok()) {
            *error = QStringLiteral("bad 'stsz'");
            return false;
        }
        if (constant != 0) {
            // A constant size stores no table, so the count is bounded by how many such samples
            // the file could hold. Example: constant 1000 and a 10000-byte file allow at most 11
            // samples.
            if (count > kMaxSamples || quint64(count) > quint64(fileSize) / constant + 1) {
                *error = QStringLiteral("'stsz' sample count larger than the file");
                return false;
            }
            t.sizes.fill(constant, int(count));
        } else {
            // The table must really hold count 4-byte entries before memory is allocated for them.
            if (!r.canRead(count, 4)) {
                *error = QStringLiteral("'stsz' shorter than its sample count");
                return false;
            }
            t.sizes.resize(int(count));
            for (quint32 i = 0; i < count; ++i)
                t.sizes[int(i)] = r.u32();
        }
    } else if (const Box* stz2 = stbl.child(fourcc("stz2"))) {
        ByteReader r(stz2->payload);
        // Skips version/flags and three reserved bytes; the next byte gives the field width in
        // bits.
        r.skip(4 + 3);
        const int field = r.u8();
        count = r.u32();
        if (!r.ok() || (field != 4 && field != 8 && field != 16)) {
            *error = QStringLiteral("bad 'stz2'");
            return false;
        }
        if (!r.canRead((quint64(count) * quint64(field) + 7) / 8, 1)) {
            *error = QStringLiteral("'stz2' shorter than its sample count");
            return false;
        }
        t.sizes.resize(int(count));
        quint8 pending = 0;
        for (quint32 i = 0; i < count; ++i) {
            if (field == 16) {
                t.sizes[int(i)] = r.u16();
            } else if (field == 8) {
                t.sizes[int(i)] = r.u8();
            } else {
                // Four-bit sizes pack two per byte, high nibble first. Example: byte 0x52 gives
                // sizes 5 then 2.
                if (i % 2 == 0) {
                    pending = r.u8();
                    t.sizes[int(i)] = pending >> 4;
                } else {
                    t.sizes[int(i)] = pending & 0x0F;
                }
            }
        }
    } else {
        *error = QStringLiteral("no sample size table");
        return false;
    }

    // This cap holds for both size tables; the per-table checks only bound the counts by payload
    // or file size.
    if (count > kMaxSamples) {
        *error = QStringLiteral("too many samples (%1)").arg(count);
        return false;
    }

    // Durations and decode times.
    t.durations.fill(0, int(count));
    t.decodeTimes.resize(int(count));
    if (const Box* stts = stbl.child(fourcc("stts"))) {
        ByteReader r(stts->payload);
        r.skip(4);
        const quint32 entries = r.u32();
        if (!r.canRead(entries, 8)) {
            *error = QStringLiteral("bad 'stts'");
            return false;
        }
        quint32 s = 0;
        for (quint32 e = 0; e < entries && s < count; ++e) {
            const quint32 n = r.u32();
            const quint32 delta = r.u32();
            for (quint32 k = 0; k < n && s < count; ++k)
                t.durations[int(s++)] = delta;
        }
    }
    // Example: durations 10, 10, 20 give decode times 0, 10, 20.
    quint64 time = 0;
    for (quint32 i = 0; i < count; ++i) {
        t.decodeTimes[int(i)] = time;
        time += t.durations[int(i)];
    }

    // Chunk offsets.
    QVector<qint64> chunkOffsets;
    if (const Box* stco = stbl.child(fourcc("stco"))) {
        ByteReader r(stco->payload);
        r.skip(4);
        const quint32 n = r.u32();
        if (!r.canRead(n, 4)) {
            *error = QStringLiteral("bad 'stco'");
            return false;
        }
        chunkOffsets.resize(int(n));
        for (quint32 i = 0; i < n; ++i)
            chunkOffsets[int(i)] = r.u32();
    } else if (const Box* co64 = stbl.child(fourcc("co64"))) {
        ByteReader r(co64->payload);
        r.skip(4);
        const quint32 n = r.u32();
        if (!r.canRead(n, 8)) {
            *error = QStringLiteral("bad 'co64'");
            return false;
        }
        chunkOffsets.resize(int(n));
        for (quint32 i = 0; i < n; ++i)
            chunkOffsets[int(i)] = r.s64();
    } else if (count > 0) {
        *error = QStringLiteral("no chunk offset table");
        return false;
    }

    // Samples to chunks.
    t.offsets.resize(int(count));
    if (count > 0) {
        const Box* stsc = stbl.child(fourcc("stsc"));
        if (!stsc) {
            *error = QStringLiteral("no sample-to-chunk table");
            return false;
        }
        ByteReader r(stsc->payload);
        r.skip(4);
        const quint32 entries = r.u32();
        if (!r.canRead(entries, 12) || entries == 0) {
            *error = QStringLiteral("bad 'stsc'");
            return false;
        }
        // Each run gives its first chunk (1-based), samples per chunk and sample description
        // index. It applies until the next run's first chunk; the last run applies through the
        // final chunk.
        struct Run { quint32 first, perChunk, desc; };
        QVector<Run> runs;
        runs.resize(int(entries));
        for (quint32 e = 0; e < entries; ++e)
            runs[int(e)] = {r.u32(), r.u32(), r.u32()};
        quint32 sample = 0;
        const quint32 chunkCount = quint32(chunkOffsets.size());
        for (int e = 0; e < runs.size() && sample < count; ++e) {
            const quint32 first = runs[e].first;
            const quint32 last = (e + 1 < runs.size()) ? runs[e + 1].first : chunkCount + 1;
            // Runs must start at chunk 1 or later, be in non-decreasing order, and start no later
            // than one past the last chunk.
            if (first < 1 || last < first || first > chunkCount + 1) {
                *error = QStringLiteral("bad 'stsc' entry");
                return false;
            }
            // A sample's offset is its chunk's offset plus the sizes of the earlier samples in
            // that chunk. Example: a chunk at 1000 with sizes 10, 20, 30 gives offsets 1000, 1010,
            // 1030 and a chunk size of 60. Chunks after the last sample get no entry.
            for (quint32 c = first; c < last && c <= chunkCount && sample < count; ++c) {
                ChunkEntry ch;
                ch.offset = chunkOffsets[int(c - 1)];
                ch.firstSample = sample;
                ch.descriptionIndex = runs[e].desc;
                qint64 at = ch.offset;
                for (quint32 k = 0; k < runs[e].perChunk && sample < count; ++k, ++sample) {
                    t.offsets[int(sample)] = at;
                    at += t.sizes[int(sample)];
                }
                ch.sampleCount = sample - ch.firstSample;
                ch.size = at - ch.offset;
                t.chunks.append(ch);
            }
        }
        // Samples left without a chunk make the tables unusable rather than leaving offsets unset.
        if (sample < count) {
            *error = QStringLiteral("sample tables cover fewer samples than 'stsz' lists");
            return false;
        }
    }

    if (const Box* stss = stbl.child(fourcc("stss"))) {
        ByteReader r(stss->payload);
        r.skip(4);
        const quint32 n = r.u32();
        if (!r.canRead(n, 4)) {
            *error = QStringLiteral("bad 'stss'");
            return false;
        }
        // Sync sample numbers are kept as stored, 1-based, without checking them against the
        // sample count.
        t.hasSyncTable = true;
        t.syncSamples.resize(int(n));
        for (quint32 i = 0; i < n; ++i)
            t.syncSamples[int(i)] = r.u32();
    }
    // Only the presence of 'ctts' is recorded; its offsets are not read.
    t.hasCompositionOffsets = stbl.child(fourcc("ctts")) != nullptr;
    return true;
}

bool parseTrack(const Box& trak, quint32 movieTimeScale, qint64 fileSize, TrackModel* track, QString* error)
{
    TrackInfo& info = track->info;
    const Box* tkhd = trak.child(fourcc("tkhd"));
    const Box* mdhd = trak.find({fourcc("mdia"), fourcc("mdhd")});
    const Box* hdlr = trak.find({fourcc("mdia"), fourcc("hdlr")});
    const Box* stbl = trak.find({fourcc("mdia"), fourcc("minf"), fourcc("stbl")});
    if (!tkhd || !mdhd || !hdlr || !stbl) {
        *error = QStringLiteral("missing track header, media header, handler or sample table");
        return false;
    }
    {
        // Bit 0 of the flags is the enabled bit. After the id and duration come reserved bytes,
        // layer, alternate group, volume, reserved and the matrix. Then width and height follow as
        // 16.16 fixed point. Example: 0x01400000 gives 320.0.
        ByteReader r(tkhd->payload);
        const int version = r.u8();
        const quint32 flags = r.u24();
        info.enabled = flags & 1;
        if (version == 1) {
            r.skip(16);
            info.trackId = r.u32();
            r.skip(4);
            info.trackDuration = r.u64();
        } else {
            r.skip(8);
            info.trackId = r.u32();
            r.skip(4);
            info.trackDuration = r.u32();
        }
        r.skip(8 + 2 + 2 + 2 + 2 + 36);
        info.displayWidth = r.u32() / 65536.0;
        info.displayHeight = r.u32() / 65536.0;
        if (!r.ok()) {
            *error = QStringLiteral("bad track header");
            return false;
        }
    }
    {
        ByteReader r(mdhd->payload);
        const int version = r.u8();
        r.skip(3);
        if (version == 1) {
            r.skip(16);
            info.timeScale = r.u32();
            info.mediaDuration = r.u64();
        } else {
            r.skip(8);
            info.timeScale = r.u32();
            info.mediaDuration = r.u32();
        }
        // The packed 16-bit language code follows the duration directly.
        info.language = r.u16();
        if (!r.ok()) {
            *error = QStringLiteral("bad media header");
            return false;
        }
    }
    {
        ByteReader r(hdlr->payload);
        r.skip(8);
        info.handlerType = r.u32();
    }
    if (const Box* stsd = stbl->child(fourcc("stsd"))) {
        ByteReader r(stsd->payload);
        r.skip(4);
        const quint32 entries = r.u32();
        if (entries > 0) {
            const quint32 entrySize = r.u32();
            info.sampleEntryType = r.u32();
            // In a visual sample entry, width and height lie 32 and 34 bytes into the entry, which
            // starts at payload offset 8.
            if (info.handlerType == fourcc("vide") && entrySize >= 36 && stsd->payload.size() >= 8 + 36) {
                info.width = readU16At(stsd->payload, 8 + 32);
                info.height = readU16At(stsd->payload, 8 + 34);
            }
        }
    }
    if (const Box* elst = trak.find({fourcc("edts"), fourcc("elst")})) {
        // An edit list that cannot be read is dropped instead of failing the track.
        if (!readEditList(*elst, &info.edits))
            info.edits.clear();
    }
    Q_UNUSED(movieTimeScale);
    // Table errors do not fail parseTrack; the error is kept in tablesError and logged, and the
    // sample fields stay unset.
    track->tablesValid = buildTables(*stbl, fileSize, track->tables, &track->tablesError);
    if (track->tablesValid) {
        info.sampleCount = quint32(track->tables.sizes.size());
        if (!track->tables.decodeTimes.isEmpty())
            info.sampleDurationSum = track->tables.decodeTimes.last() + track->tables.durations.last();
    } else {
        QLOG_WARN() << "Movie track" << info.trackId << "has unusable sample tables:" << track->tablesError;
    }
    return true;
}

// Returns the entry count of 'stco' (4-byte entries) or else 'co64' (8-byte entries). Returns -1
// when neither exists or the count exceeds the payload.
qint64 chunkOffsetCount(const Box& stbl)
{
    const Box* table = stbl.child(fourcc("stco"));
    const quint64 entrySize = table ? 4 : 8;
    if (!table)
        table = stbl.child(fourcc("co64"));
    if (!table)
        return -1;
    ByteReader r(table->payload);
    r.skip(4);
    const quint32 n = r.u32();
    return r.ok() && r.canRead(n, entrySize) ? qint64(n) : -1;
}

// Parses the stored bytes as if they were a movie box payload and requires exactly one container
// 'trak'. The file size passed to parseTrack is the stored byte count, so the constant-size bound
// applies to the stored data. The time scale passed is unused.
bool parseStoredTrack(const StoredTrack& stored, Box* trak, TrackModel* model, QString* error)
{
    Box holder;
    holder.type = fourcc("moov");
    if (!parseContainerPayload(stored.trackBox.constData(), stored.trackBox.size(), holder, 0, error))
        return false;
    if (holder.children.size() != 1 || holder.children.front().type != fourcc("trak") ||
        !holder.children.front().container) {
        *error = QStringLiteral("the stored bytes are not one track box");
        return false;
    }
    *trak = holder.children.front();
    *model = TrackModel();
    if (!parseTrack(*trak, 1, stored.byteCount(), model, error))
        return false;
    if (!model->tablesValid) {
        *error = model->tablesError;
        return false;
    }
    // stbl is non-null here because parseTrack succeeded, and it fails without a sample table.
    const Box* stbl = trak->find({fourcc("mdia"), fourcc("minf"), fourcc("stbl")});
    const QVector<ChunkEntry>& chunks = model->tables.chunks;
    // The stored chunks must match the offset table one for one. There may be more offset entries
    // than chunks holding samples, when the samples run out early.
    if (chunkOffsetCount(*stbl) != stored.chunks.size() || chunks.size() > stored.chunks.size()) {
        *error = QStringLiteral("the stored chunks are not those of the track's tables");
        return false;
    }
    for (int i = 0; i < stored.chunks.size(); ++i) {
        // Chunks beyond those holding samples must be empty. Example: with three offsets and two
        // chunks holding samples, stored chunk 3 must have zero bytes.
        if (stored.chunks.at(i).size() != (i < chunks.size() ? chunks.at(i).size : 0)) {
            *error = QStringLiteral("stored chunk %1 has a size other than its samples'").arg(i + 1);
            return false;
        }
    }
    return true;
}

// The handler type sits after version/flags and pre_defined; a missing or short 'hdlr' yields 0.
quint32 metaHandlerType(const Box& meta)
{
    const Box* hdlr = meta.child(fourcc("hdlr"));
    if (!hdlr)
        return 0;
    ByteReader r(hdlr->payload);
    r.skip(8);
    const quint32 t = r.u32();
    return r.ok() ? t : 0;
}

// Looks in moov first, then in moov/udta; only a container 'meta' with handler 'mdta' counts.
const Box* findMdtaMeta(const Box& moov)
{
    const Box* meta = moov.child(fourcc("meta"));
    if (meta && meta->container && metaHandlerType(*meta) == fourcc("mdta"))
        return meta;
    meta = moov.find({fourcc("udta"), fourcc("meta")});
    if (meta && meta->container && metaHandlerType(*meta) == fourcc("mdta"))
        return meta;
    return nullptr;
}

Box* findMdtaMeta(Box& moov)
{
    return const_cast<Box*>(findMdtaMeta(static_cast<const Box&>(moov)));
}

// 'keys' lists key names whose 1-based positions are the indexes used in 'ilst'. Each 'ilst' item
// holds a size, a key index and nested boxes, and the first 'data' box becomes the item. Returns
// false without 'keys' or on a malformed key or item; items appended before that stay.
bool parseMdtaMeta(const Box& meta, QVector<MetadataItem>* items)
{
    const Box* keys = meta.child(fourcc("keys"));
    const Box* ilst = meta.child(fourcc("ilst"));
    if (!keys)
        return false;
    QVector<QByteArray> names;
    {
        ByteReader r(keys->payload);
        r.skip(4);
        const quint32 n = r.u32();
        // Each key entry is a size, a 4-byte namespace, then the name in the remaining size - 8
        // bytes.
        for (quint32 i = 0; i < n && r.ok(); ++i) {
            const quint32 size = r.u32();
            r.skip(4); // key namespace
            if (size < 8)
                return false;
            names.append(r.bytes(size - 8));
        }
        if (!r.ok())
            return false;
    }
    if (!ilst)
        return true;
    ByteReader r(ilst->payload);
    while (r.remaining() >= 8) {
        const quint32 size = r.u32();
        const quint32 index = r.u32();
        if (size < 8 || !r.canRead(size - 8, 1))
            return false;
        const QByteArray itemBytes = r.bytes(size - 8);
        ByteReader item(itemBytes);
        while (item.remaining() >= 8) {
            const quint32 dsize = item.u32();
            const quint32 dtype = item.u32();
            if (dsize < 8 || !item.canRead(dsize - 8, 1))
                break;
            // A 'data' box needs at least 16 bytes: its 8-byte header, a 4-byte type and a 4-byte
            // locale. Items whose index names no key are skipped, and only the first 'data' box of
            // an item is used.
            if (dtype == fourcc("data") && dsize >= 16 && index >= 1 && index <= quint32(names.size())) {
                MetadataItem mi;
                mi.key = names[int(index - 1)];
                // The top byte of the type field is masked off, leaving the 24-bit data type.
                mi.dataType = item.u32() & 0x00FFFFFF;
                mi.locale = item.u32();
                mi.value = item.bytes(dsize - 16);
                items->append(mi);
                break;
            }
            item.skip(dsize - 8);
        }
    }
    return true;
}
} // namespace MovieBoxes
