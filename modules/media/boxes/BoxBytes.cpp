/*
 * Reads and writes big-endian integers and byte runs for the movie box code. A ByteReader checks
 * each read through take(), which fails for good once any read would pass the end, so after a
 * failure every read gives 0 or an empty array and the position stays put. The free put and get
 * functions do the four- and eight-byte conversions for both classes.
 */
#include "BoxBytes.h"

namespace MovieBoxes
{
bool ByteReader::take(qint64 count)
{
    // Comparing count with what is left, rather than with mPos plus count, cannot overflow; a
    // negative count also fails.
    if (!mOk || count < 0 || count > mSize - mPos) {
        mOk = false;
        return false;
    }
    return true;
}

bool ByteReader::canRead(quint64 count, quint64 itemSize) const
{
    if (!mOk)
        return false;
    const quint64 left = quint64(mSize - mPos);
    // Division keeps count times itemSize from overflowing: with 10 bytes left and items of 4, a
    // count of 2 passes and 3 fails; an item size of 0 always passes.
    return itemSize == 0 || count <= left / itemSize;
}

quint8 ByteReader::u8()
{
    if (!take(1))
        return 0;
    return mData[mPos++];
}

quint16 ByteReader::u16()
{
    if (!take(2))
        return 0;
    // E.g. the bytes 12 and 34 (hex) give 0x1234.
    const quint16 v = quint16(mData[mPos] << 8 | mData[mPos + 1]);
    mPos += 2;
    return v;
}

quint32 ByteReader::u24()
{
    if (!take(3))
        return 0;
    const quint32 v = quint32(mData[mPos]) << 16 | quint32(mData[mPos + 1]) << 8 | mData[mPos + 2];
    mPos += 3;
    return v;
}

quint32 ByteReader::u32()
{
    if (!take(4))
        return 0;
    const quint32 v = getU32(reinterpret_cast<const char*>(mData + mPos));
    mPos += 4;
    return v;
}

quint64 ByteReader::u64()
{
    if (!take(8))
        return 0;
    const quint64 v = getU64(reinterpret_cast<const char*>(mData + mPos));
    mPos += 8;
    return v;
}

QByteArray ByteReader::bytes(qint64 count)
{
    if (!take(count))
        return QByteArray();
    QByteArray b(reinterpret_cast<const char*>(mData + mPos), int(count));
    mPos += count;
    return b;
}

void ByteReader::skip(qint64 count)
{
    if (take(count))
        mPos += count;
}

void ByteWriter::u16(quint16 v)
{
    u8(quint8(v >> 8));
    u8(quint8(v));
}

void ByteWriter::u24(quint32 v)
{
    u8(quint8(v >> 16));
    // High byte first, then the low 16 bits, the order in which u24() reads them.
    u16(quint16(v));
}

void ByteWriter::u32(quint32 v)
{
    char b[4];
    putU32(b, v);
    mOut.append(b, 4);
}

void ByteWriter::u64(quint64 v)
{
    char b[8];
    putU64(b, v);
    mOut.append(b, 8);
}

void putU32(char* at, quint32 v)
{
    at[0] = char(v >> 24);
    at[1] = char(v >> 16);
    at[2] = char(v >> 8);
    at[3] = char(v);
}

void putU64(char* at, quint64 v)
{
    putU32(at, quint32(v >> 32));
    putU32(at + 4, quint32(v));
}

quint32 getU32(const char* at)
{
    const uchar* p = reinterpret_cast<const uchar*>(at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

quint64 getU64(const char* at)
{
    return quint64(getU32(at)) << 32 | getU32(at + 4);
}
} // namespace MovieBoxes
