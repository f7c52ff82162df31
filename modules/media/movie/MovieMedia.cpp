/*
 * Holds what every movie media shares. This covers the GPS track bounds with their test overrides
 * and the check of whether a track fits before it is written. It also covers the sample text for
 * one point and the extraction of text from a raw sample. The bounds in force come from two atomic
 * overrides read by maxGpsFixes and maxGpsTrackBytes. gpsTrackWithinBounds turns a failed check
 * into a translated message, and canHoldGpsTrack uses it first on the fix count and then on bytes.
 * The stored-track methods return false for subclasses that do not override them.
 */
#include "MovieMedia.h"

#include <VGpsData.h>
#include <VGpsTrack.h>

#include <QAtomicInteger>
#include <QCoreApplication>

#include <algorithm>

namespace
{
// 0 means no override; atomics let a test store a bound while another thread reads it.
QAtomicInteger<qint64> gTestMaxFixes(0);
QAtomicInteger<qint64> gTestMaxBytes(0);
} // namespace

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

qint64 MovieMedia::maxGpsFixes()
{
    const qint64 test = gTestMaxFixes.loadAcquire();
    // Only a positive override replaces the built-in bound.
    return test > 0 ? test : kMaxGpsFixes;
}

qint64 MovieMedia::maxGpsTrackBytes()
{
    const qint64 test = gTestMaxBytes.loadAcquire();
    return test > 0 ? test : kMaxGpsTrackBytes;
}

void MovieMedia::setGpsTrackBoundsForTesting(qint64 fixes, qint64 bytes)
{
    // Clamping lets a test only lower a bound; a negative value becomes 0, which restores the
    // built-in one.
    gTestMaxFixes.storeRelease(qBound<qint64>(0, fixes, kMaxGpsFixes));
    gTestMaxBytes.storeRelease(qBound<qint64>(0, bytes, kMaxGpsTrackBytes));
}

bool MovieMedia::gpsTrackWithinBounds(qint64 fixes, qint64 bytes, QString* why, bool atLeast)
{
    const qint64 mostFixes = maxGpsFixes();
    const qint64 mostBytes = maxGpsTrackBytes();
    // Both counts must be within bounds. When both exceed, the message names the fixes.
    if (fixes <= mostFixes && bytes <= mostBytes)
        return true;
    if (why) {
        // With atLeast, the count is only a lower bound, so the message names the bound rather
        // than the count.
        if (atLeast) {
            *why = fixes > mostFixes
                       ? QCoreApplication::translate("MovieMedia",
                                                     "The GPS track holds more than %1 data points; a movie holds at "
                                                     "most %1.")
                             .arg(mostFixes)
                       : QCoreApplication::translate("MovieMedia",
                                                     "The GPS track takes more than %1 MB; a movie holds at most %1 "
                                                     "MB of GPS data.")
                             .arg(mostBytes / (1024 * 1024));
        } else {
            *why = fixes > mostFixes
                       ? QCoreApplication::translate("MovieMedia",
                                                     "The GPS track holds %1 data points; a movie holds at most %2.")
                             .arg(fixes)
                             .arg(mostFixes)
                       : QCoreApplication::translate("MovieMedia",
                                                     "The GPS track takes %1 MB; a movie holds at most %2 MB of GPS "
                                                     "data.")
                             .arg((bytes + 1024 * 1024 - 1) / (1024 * 1024))
                             .arg(mostBytes / (1024 * 1024));
        }
    }
    return false;
}

bool MovieMedia::canHoldGpsTrack(const VGpsTrack& track, bool rmcFirst, QString* why)
{
    const qint64 fixes = track.count();
    // Passing 0 bytes checks only the fix count here.
    if (!gpsTrackWithinBounds(fixes, 0, why))
        return false;
    // A fix without satellites (no reader fills them) is written in at most
    // kMaxGpsFixBytes: within the fixes' bound a track of such fixes is
    // within the bytes' one too (unless a test lowered it).
    if (fixes * kMaxGpsFixBytes <= maxGpsTrackBytes()
        && std::all_of(track.dataList().cbegin(), track.dataList().cend(),
                       [](const VGpsData& fix) { return fix.satellites().isEmpty(); }))
        return true;
    // Otherwise the text of each fix is formatted and summed. The loop returns at the first sum
    // past the byte bound, so a huge track is not formatted whole.
    qint64 bytes = 0;
    for (int i = 0; i < track.count(); ++i) {
        bytes += gpsSampleText(track.at(i), rmcFirst).size();
        if (bytes > maxGpsTrackBytes())
            return gpsTrackWithinBounds(fixes, bytes, why);
    }
    return true;
}

QByteArray MovieMedia::gpsSampleText(const VGpsData& point, bool rmcFirst)
{
    // The text is turned into Latin-1 bytes, the form the sample stores.
    return (rmcFirst ? point.toNmeaRmcFirst(true) : point.toString(QStringLiteral("nmea"), false, true, false))
        .toLatin1();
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
    // searchLength below 2 gives null, and the guard also keeps searchLength - 1 from wrapping
    // around at 0.
    if (!data || searchLength < 2)
        return QString();
    // The search never passes the data; for example, searchLength 100 and dataLength 40 search 40
    // bytes.
    const unsigned int searchEnd = qMin(searchLength - 1, dataLength);
    for (unsigned int i = 0; i < searchEnd; ++i) {
        const unsigned char c = data[i];
        // NUL, tab, line feed, carriage return and space are skipped before the text starts.
        if (c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20)
            continue;
        // With a start character, every other byte is skipped until that character appears.
        if (startChar && QChar::fromLatin1(char(c)) != *startChar)
            continue;
        unsigned int end = i;
        // The text may run past the search window, up to the first NUL or dataLength.
        while (end < dataLength && data[end] != 0)
            ++end;
        // trimmed() also drops the trailing newline the sentences end with.
        return QString::fromLatin1(reinterpret_cast<const char*>(data + i), int(end - i)).trimmed();
    }
    return QString();
}
