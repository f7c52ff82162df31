// A track that keeps the text it was read from, compressed, and lets its
// fixes go while no one looks at them.
#include "VGpsTrack.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <QsLog.h>

#include <cmath>

namespace
{
// Tracks let go when idle that hold fixes read again, the latest first. Past
// this many, the oldest lets its fixes go on its thread's next turn.
constexpr int kReadAgainKept = 4;

QMutex& readMutex()
{
    static QMutex mutex;
    return mutex;
}

QMutex& idleMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<VGpsTrack*>& readAgain()
{
    static QList<VGpsTrack*> tracks;
    return tracks;
}

// Under idleMutex().
void forget(VGpsTrack* track)
{
    readAgain().removeAll(track);
}

// Under idleMutex(): the track holds fixes it may let go later.
void remember(VGpsTrack* track)
{
    QList<VGpsTrack*>& tracks = readAgain();
    tracks.removeAll(track);
    tracks.prepend(track);
    while (tracks.size() > kReadAgainKept) {
        VGpsTrack* oldest = tracks.takeLast();
        // Posted while the lock is held: the track cannot end before the
        // call is queued, and a track that ends drops its queued calls.
        QMetaObject::invokeMethod(
            oldest,
            [oldest] {
                {
                    QMutexLocker lock(&idleMutex());
                    if (readAgain().contains(oldest))
                        return; // read again since
                }
                oldest->letFixesGo();
            },
            Qt::QueuedConnection);
    }
}
} // namespace

bool VGpsTrack::loadCompact(const QString& path)
{
    const bool loaded = loadFile(path, QStringLiteral("nmea-raw"), true);
    // Held while it is looked at, as after a look.
    if (mLetGoWhenIdle && isCompact() && holdsFixes()) {
        QMutexLocker lock(&idleMutex());
        remember(this);
    }
    return loaded;
}

namespace
{
bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The raw text read back from a track file: the text held, and the
// media-time sentence that the writer puts after it where the text has none.
bool sameRaw(const QByteArray& held, const QByteArray& read)
{
    if (held == read)
        return true;
    const int lineEnd = held.endsWith('\n') ? held.size() : held.size() + 1;
    if (read.size() <= lineEnd || !read.startsWith(held) || (lineEnd > held.size() && read.at(held.size()) != '\n'))
        return false;
    const QByteArray added = read.mid(lineEnd);
    const int newline = added.indexOf('\n');
    return added.startsWith("$GPEMT,") && (newline < 0 || newline == added.size() - 1);
}

// Every field a fix shows or writes.
bool sameFix(const VGpsData& a, const VGpsData& b)
{
    return a.mediaTime() == b.mediaTime() && a.dateTime() == b.dateTime()
        && a.dateTime().timeSpec() == b.dateTime().timeSpec() && sameNumber(a.latitude(), b.latitude())
        && sameNumber(a.longitude(), b.longitude()) && sameNumber(a.speed(), b.speed())
        && a.speedIsEstimate() == b.speedIsEstimate() && sameNumber(a.course(), b.course())
        && sameNumber(a.variation(), b.variation()) && sameNumber(a.altitude(), b.altitude())
        && sameNumber(a.heightOfGeoid(), b.heightOfGeoid()) && sameNumber(a.positionDilution(), b.positionDilution())
        && sameNumber(a.horizontalDilution(), b.horizontalDilution())
        && sameNumber(a.verticalDilution(), b.verticalDilution()) && a.fixType() == b.fixType()
        && a.fixQuality() == b.fixQuality() && a.fixMode() == b.fixMode() && a.statusValid() == b.statusValid()
        && a.isFiller() == b.isFiller() && a.satellites().size() == b.satellites().size()
        && a.satellitesInViewCount() == b.satellitesInViewCount()
        && a.satellitesTrackedCount() == b.satellitesTrackedCount() && sameRaw(a.rawDataBytes(), b.rawDataBytes())
        && a.latestError() == b.latestError() && sameNumber(a.distanceTravelled(), b.distanceTravelled());
}
} // namespace

bool VGpsTrack::keepCompactAsWritten(const QString& path)
{
    if (isCompact())
        return true;
    if (isEmpty())
        return false;
    VGpsTrack written;
    if (!written.loadCompact(path) || !written.isCompact() || written.count() != count())
        return false;
    const VGpsDataList& held = fixes();
    const VGpsDataList& read = written.fixes();
    for (int i = 0; i < held.size(); ++i) {
        if (!sameFix(held.at(i), read.at(i)))
            return false;
    }
    mCompact = written.mCompact;
    mCompactCount = written.mCompactCount;
    // Held until looked at no more, as after a look.
    if (mLetGoWhenIdle) {
        QMutexLocker lock(&idleMutex());
        remember(this);
    }
    return true;
}

void VGpsTrack::dropCompact()
{
    if (mCompact.isEmpty())
        return;
    mCompact = QByteArray();
    mCompactCount = 0;
    QMutexLocker lock(&idleMutex());
    forget(this);
}

void VGpsTrack::letFixesGo()
{
    if (mCompact.isEmpty() || !mHeld.loadAcquire())
        return;
    QMutexLocker read(&readMutex());
    mHeld.storeRelease(0);
    mData = VGpsDataList();
    mPlaced = QVector<int>();
    invalidateLookup();
    QMutexLocker lock(&idleMutex());
    forget(this);
}

void VGpsTrack::setLetGoWhenIdle(bool letGo)
{
    if (letGo == mLetGoWhenIdle)
        return;
    mLetGoWhenIdle = letGo;
    QMutexLocker lock(&idleMutex());
    if (letGo && !mCompact.isEmpty() && mHeld.loadAcquire())
        remember(this);
    else
        forget(this);
}

void VGpsTrack::readFixesAgain() const
{
    QMutexLocker read(&readMutex());
    if (mHeld.loadAcquire())
        return; // another reader was first
    // Read into a track of its own: other threads that look at this one
    // meanwhile see it let go (its count, its counts, its statistics) until
    // every fix is back, never a list being filled. Everything but the fixes
    // stays as it is.
    VGpsTrack again;
    again.parseNmea(qUncompress(mCompact));
    if (again.mData.size() != mCompactCount) {
        QLOG_ERROR() << "VGpsTrack: the kept text gave" << again.mData.size() << "fixes instead of" << mCompactCount;
    }
    auto* self = const_cast<VGpsTrack*>(this);
    self->mData.swap(again.mData);
    self->invalidateLookup();
    mHeld.storeRelease(1);
    if (mLetGoWhenIdle) {
        QMutexLocker lock(&idleMutex());
        remember(self);
    }
}

qint64 VGpsTrack::heldBytes() const
{
    constexpr qint64 kArrayHeader = 24; // a Qt array's shared header on 64-bit systems
    qint64 bytes = mCompact.isEmpty() ? 0 : kArrayHeader + mCompact.capacity() + 1;
    if (!mHeld.loadAcquire())
        return bytes;
    bytes += mPlaced.capacity() * qint64(sizeof(int));
    if (mData.capacity() > 0)
        bytes += kArrayHeader + mData.capacity() * qint64(sizeof(VGpsData));
    for (const VGpsData& fix : mData) {
        if (fix.rawDataBytes().capacity() > 0)
            bytes += kArrayHeader + fix.rawDataBytes().capacity() + 1;
        if (!fix.latestError().isEmpty())
            bytes += kArrayHeader + 2 * (fix.latestError().capacity() + 1);
        if (!fix.satellites().isEmpty())
            bytes += kArrayHeader + fix.satellites().size() * qint64(sizeof(void*) + sizeof(VGpsSatellite));
    }
    return bytes;
}
