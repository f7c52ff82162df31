#include "MovieMedia.h"

MovieMedia::MovieMedia(QObject* parent) : QObject(parent)
{
}

bool MovieMedia::readStoredGpsTracks(StoredGpsTracks*)
{
    return false;
}

bool MovieMedia::putStoredGpsTracks(const StoredGpsTracks&)
{
    return false;
}

MovieTrack MovieMedia::track(TrackType_t type) const
{
    for (const MovieTrack& t : mTracks)
        if (t.type() == type)
            return MovieTrack(t);
    return MovieTrack();
}

QString MovieMedia::trimGPSSampleData(const unsigned char* data, unsigned int length, const QChar* startChar)
{
    return trimSampleText(data, length, length, startChar);
}

QString MovieMedia::trimSampleText(const unsigned char* data, unsigned int searchLength, unsigned int dataLength,
                                   const QChar* startChar)
{
    if (!data || searchLength < 2)
        return QString();
    const unsigned int searchEnd = qMin(searchLength - 1, dataLength);
    for (unsigned int i = 0; i < searchEnd; ++i) {
        const unsigned char c = data[i];
        if (c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20)
            continue;
        if (startChar && QChar::fromLatin1(char(c)) != *startChar)
            continue;
        unsigned int end = i;
        while (end < dataLength && data[end] != 0)
            ++end;
        return QString::fromLatin1(reinterpret_cast<const char*>(data + i), int(end - i)).trimmed();
    }
    return QString();
}
