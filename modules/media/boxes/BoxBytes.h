#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace MovieBoxes
{
// Big-endian reading of a byte range; every read past the end sets a sticky
// failure flag and returns 0, so callers check ok() once after a group of reads.
class ByteReader
{
public:
    ByteReader(const char* data, qint64 size) : mData(reinterpret_cast<const uchar*>(data)), mSize(size) {}
    // Reads the array in place: the array must outlive the reader.
    explicit ByteReader(const QByteArray& data) : ByteReader(data.constData(), data.size()) {}
    explicit ByteReader(QByteArray&&) = delete;

    quint8 u8();
    quint16 u16();
    quint32 u24();
    quint32 u32();
    quint64 u64();
    qint32 s32() { return static_cast<qint32>(u32()); }
    qint64 s64() { return static_cast<qint64>(u64()); }
    QByteArray bytes(qint64 count);
    void skip(qint64 count);
    qint64 position() const { return mPos; }
    qint64 remaining() const { return mOk ? mSize - mPos : 0; }
    bool ok() const { return mOk; }
    // True when count items of itemSize bytes can still be read.
    bool canRead(quint64 count, quint64 itemSize) const;

private:
    bool take(qint64 count);
    const uchar* mData;
    qint64 mSize;
    qint64 mPos = 0;
    bool mOk = true;
};

// Big-endian appending to a byte array.
class ByteWriter
{
public:
    explicit ByteWriter(QByteArray& out) : mOut(out) {}
    void u8(quint8 v) { mOut.append(char(v)); }
    void u16(quint16 v);
    void u24(quint32 v);
    void u32(quint32 v);
    void u64(quint64 v);
    void zeros(int count) { mOut.append(QByteArray(count, '\0')); }
    void bytes(const QByteArray& b) { mOut.append(b); }
    qint64 size() const { return mOut.size(); }

private:
    QByteArray& mOut;
};

void putU32(char* at, quint32 v);
void putU64(char* at, quint64 v);
quint32 getU32(const char* at);
quint64 getU64(const char* at);
} // namespace MovieBoxes
