#include "MwClaimedSampleSizes.h"

#include <QByteArray>
#include <QFile>
#include <QVector>

namespace
{
quint32 be32(const QByteArray& a, qint64 at)
{
    if (at < 0 || at + 4 > a.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(a.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

void putBe32(QByteArray& a, qint64 at, quint32 value)
{
    for (int k = 0; k < 4; ++k)
        a[int(at + k)] = char(value >> (24 - 8 * k));
}

struct Box
{
    QByteArray type;
    qint64 start = 0; // of the payload
    qint64 end = 0;
};

// The boxes between from and to (32-bit and 64-bit sizes).
QVector<Box> boxesIn(const QByteArray& a, qint64 from, qint64 to)
{
    QVector<Box> boxes;
    while (from + 8 <= to) {
        quint64 size = be32(a, from);
        qint64 header = 8;
        if (size == 1) {
            size = quint64(be32(a, from + 8)) << 32 | be32(a, from + 12);
            header = 16;
        } else if (size == 0) {
            size = quint64(to - from);
        }
        if (size < quint64(header) || from + qint64(size) > to)
            break;
        boxes.append({a.mid(int(from + 4), 4), from + header, from + qint64(size)});
        from += qint64(size);
    }
    return boxes;
}

Box child(const QByteArray& a, const Box& parent, const QByteArray& type)
{
    for (const Box& b : boxesIn(a, parent.start, parent.end))
        if (b.type == type)
            return b;
    return Box();
}

// Sets the size of every sample of the track's tables to the rest of the
// file from its chunk; false unless each sample is alone in its chunk.
bool claimRest(QByteArray& file, const Box& stbl, qint64 totalBytes)
{
    Box offsets = child(file, stbl, "stco");
    const bool wide = offsets.type.isEmpty();
    if (wide)
        offsets = child(file, stbl, "co64");
    const Box sizes = child(file, stbl, "stsz");
    const Box runs = child(file, stbl, "stsc");
    if (offsets.type.isEmpty() || sizes.type.isEmpty() || runs.type.isEmpty() || be32(file, sizes.start + 4) != 0)
        return false;
    const quint32 chunks = be32(file, offsets.start + 4);
    const quint32 count = be32(file, sizes.start + 8);
    for (quint32 r = 0; r < be32(file, runs.start + 4); ++r) {
        if (be32(file, runs.start + 12 + r * 12) != 1)
            return false;
    }
    if (count != chunks)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 at = offsets.start + 8 + qint64(i) * (wide ? 8 : 4);
        const qint64 offset =
            wide ? qint64(quint64(be32(file, at)) << 32 | be32(file, at + 4)) : qint64(be32(file, at));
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
    const qint64 grown = totalBytes - file.size();
    if (file.isEmpty() || grown < 8 || grown > qint64(0xFFFFFFFFu))
        return false;
    Box moov;
    for (const Box& b : boxesIn(file, 0, file.size()))
        if (b.type == "moov")
            moov = b;
    int claimed = 0;
    for (const Box& trak : boxesIn(file, moov.start, moov.end)) {
        if (trak.type != "trak")
            continue;
        const Box mdia = child(file, trak, "mdia");
        const QByteArray handler = file.mid(int(child(file, mdia, "hdlr").start + 8), 4);
        if (handler != "text" && handler != "sbtl")
            continue;
        if (!claimRest(file, child(file, child(file, mdia, "minf"), "stbl"), totalBytes))
            return false;
        ++claimed;
    }
    if (claimed == 0)
        return false;
    QByteArray free(8, '\0');
    putBe32(free, 0, quint32(grown));
    free.replace(4, 4, "free");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || out.write(free) != free.size())
        return false;
    return out.resize(totalBytes);
}
} // namespace MwTest
