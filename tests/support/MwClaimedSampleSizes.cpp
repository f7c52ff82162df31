/*
 * Reads a movie file whole and finds its 'moov' box. For each track whose handler is 'text' or
 * 'sbtl', claimRest rewrites the 'stsz' entries so that each sample's size runs from its chunk
 * offset to totalBytes. Everything is patched in memory, and the file is opened for writing only
 * after every text track was claimed. The patched bytes are then written back, followed by an
 * 8-byte 'free' header that covers the growth, and the file is resized to totalBytes.
 */
#include "MwClaimedSampleSizes.h"

#include "MwBoxWalk.h"

#include <QByteArray>
#include <QFile>
#include <QVector>

namespace
{
using MwTest::be32;
using MwTest::be64;
using MwTest::boxesIn;
using MwTest::childBox;
using MwTest::putBe32;
using Box = MwTest::BoxSpan;

// Sets the size of every sample of the track's tables to the rest of the
// file from its chunk; false unless each sample is alone in its chunk.
bool claimRest(QByteArray& file, const Box& stbl, qint64 totalBytes)
{
    Box offsets = childBox(file, stbl, "stco");
    // Without 'stco' the offsets come from 'co64', whose entries are 8 bytes instead of 4.
    const bool wide = offsets.type.isEmpty();
    if (wide)
        offsets = childBox(file, stbl, "co64");
    const Box sizes = childBox(file, stbl, "stsz");
    const Box runs = childBox(file, stbl, "stsc");
    // A nonzero sample_size after the version and flags means that one size stands for all samples
    // and there is no table to patch.
    if (offsets.type.isEmpty() || sizes.type.isEmpty() || runs.type.isEmpty() || be32(file, sizes.start + 4) != 0)
        return false;
    const quint32 chunks = be32(file, offsets.start + 4);
    const quint32 count = be32(file, sizes.start + 8);
    for (quint32 r = 0; r < be32(file, runs.start + 4); ++r) {
        // An 'stsc' entry is 12 bytes after an 8-byte head, and samples_per_chunk lies 4 bytes
        // into it.
        if (be32(file, runs.start + 12 + r * 12) != 1)
            return false;
    }
    // With one sample per chunk, sample i starts at chunk offset i.
    if (count != chunks)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 at = offsets.start + 8 + qint64(i) * (wide ? 8 : 4);
        const qint64 offset =
            wide ? qint64(be64(file, at)) : qint64(be32(file, at));
        // For example, with totalBytes 5000 and offset 1200 the size is 3800. The size must fit in
        // 32 bits.
        if (offset <= 0 || totalBytes - offset > qint64(0xFFFFFFFFu))
            return false;
        putBe32(file, sizes.start + 12 + qint64(i) * 4, quint32(totalBytes - offset));
    }
    return true;
}
} // namespace

namespace MwTest
{
bool claimRestOfFile(const QString& path, qint64 totalBytes)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray file = in.readAll();
    in.close();
    // The trailing 'free' box needs at least its 8-byte header.
    const qint64 grown = totalBytes - file.size();
    if (file.isEmpty() || grown < 8 || grown > qint64(0xFFFFFFFFu))
        return false;
    // If no 'moov' box is found, the span stays empty, no track is claimed, and the call returns
    // false.
    Box moov;
    for (const Box& b : boxesIn(file, 0, file.size()))
        if (b.type == "moov")
            moov = b;
    int claimed = 0;
    for (const Box& trak : boxesIn(file, moov.start, moov.end)) {
        if (trak.type != "trak")
            continue;
        const Box mdia = childBox(file, trak, "mdia");
        // The handler type follows version/flags and pre_defined in the 'hdlr' payload.
        const QByteArray handler = file.mid(int(childBox(file, mdia, "hdlr").start + 8), 4);
        if (handler != "text" && handler != "sbtl")
            continue;
        if (!claimRest(file, childBox(file, childBox(file, mdia, "minf"), "stbl"), totalBytes))
            return false;
        ++claimed;
    }
    if (claimed == 0)
        return false;
    QByteArray free(8, '\0');
    // The size equals grown, so the box spans exactly to totalBytes.
    putBe32(free, 0, quint32(grown));
    free.replace(4, 4, "free");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || out.write(free) != free.size())
        return false;
    return out.resize(totalBytes);
}
} // namespace MwTest
