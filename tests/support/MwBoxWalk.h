#pragma once

// A walk of the boxes of an ISO-BMFF (.mp4) or QuickTime (.mov) file held in
// memory, of the tests' own: what fixtures read and patch in movies without
// the program's box layer.

#include <QByteArray>
#include <QVector>

namespace MwTest
{
// Big-endian numbers at a place of the bytes; 0 past their end.
inline quint32 be32(const QByteArray& a, qint64 at)
{
    if (at < 0 || at + 4 > a.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(a.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

inline quint64 be64(const QByteArray& a, qint64 at)
{
    return quint64(be32(a, at)) << 32 | be32(a, at + 4);
}

inline void putBe32(QByteArray& a, qint64 at, quint32 value)
{
    for (int k = 0; k < 4; ++k)
        a[int(at + k)] = char(value >> (24 - 8 * k));
}

// One box: its type and where its payload lies.
struct BoxSpan
{
    QByteArray type;
    qint64 start = 0; // of the payload
    qint64 end = 0;
};

// The boxes between from and to, each with its payload.
inline QVector<BoxSpan> boxesIn(const QByteArray& a, qint64 from, qint64 to)
{
    QVector<BoxSpan> spans;
    while (from + 8 <= to) {
        quint64 size = be32(a, from);
        qint64 header = 8;
        if (size == 1) {
            size = be64(a, from + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(to - from);
        }
        if (size < quint64(header) || from + qint64(size) > to)
            break;
        spans.append({a.mid(int(from + 4), 4), from + header, from + qint64(size)});
        from += qint64(size);
    }
    return spans;
}

// The first child box of the type, or an empty span.
inline BoxSpan childBox(const QByteArray& a, const BoxSpan& parent, const QByteArray& type)
{
    for (const BoxSpan& s : boxesIn(a, parent.start, parent.end))
        if (s.type == type)
            return s;
    return BoxSpan();
}
} // namespace MwTest
