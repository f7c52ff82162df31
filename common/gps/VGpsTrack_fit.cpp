// Fitting a track to its movie, cleaning it for display, and estimating
// missing speeds.
#include "VGpsTrack.h"

#include <QsLog.h>

#include <cmath>

#include <QSet>

namespace
{
// The most filler fixes put at either end of a track, whatever the movie or
// the media times say: an hour at 10 Hz.
constexpr qint64 kMaxFillers = 36000;

// Filler fixes at one end cover at most the track's own length at its rate
// (taken before anything is removed) and never more than kMaxFillers; a
// longer stretch stays a gap.
qint64 boundFillers(qint64 wanted, qint64 ownFixes, const char* where)
{
    const qint64 bound = qBound<qint64>(1, ownFixes, kMaxFillers);
    if (wanted <= bound)
        return wanted;
    QLOG_WARN() << QStringLiteral("VGpsTrack::cleanGPSData(): %1 filler points needed %2, only %3 added; the rest "
                                  "stays a gap.")
                       .arg(wanted)
                       .arg(QLatin1String(where))
                       .arg(bound);
    return bound;
}

// The longest movie, clip or offset a track is fitted to: a thousand years.
// Lengths past it (a crafted movie header) are refused, so that every date
// and span of the fitting stays far inside 64-bit milliseconds.
constexpr qint64 kMaxFitMs = 1000LL * 366 * 24 * 3600 * 1000;

// The shortest step between filler fixes: the rate of the fastest receivers,
// 10 Hz. A track whose neighbouring fixes lie closer (two fixes 1 ms apart)
// pads with this step.
constexpr qint64 kMinFillerStepMs = 100;

// The step of the filler fixes that fitting puts over restMs: the track's
// own step, but never shorter than kMinFillerStepMs, and long enough that at
// most kMaxFillers fixes cover the rest. A step of 0 or less stays as it is
// (no fillers).
qint64 fillerStep(qint64 step, qint64 restMs)
{
    if (step <= 0)
        return step;
    step = qMax(step, kMinFillerStepMs);
    if (restMs / step > kMaxFillers)
        step = restMs / kMaxFillers + (restMs % kMaxFillers != 0 ? 1 : 0);
    return step;
}
} // namespace

bool VGpsData::emulateMissingData(VGpsTrack* track, int index)
{
    // A measured speed stays, 0 (standing still) as well: only a fix without
    // one gets an estimate, marked as such.
    if (!(mSpeed < 0) || index <= 0 || !track || index > track->count())
        return false;
    const VGpsData& neighbour = track->at(index - 1);
    // Only two real positions give a speed.
    if (!VGeoUtils::isValidPosition(neighbour.latitude(), neighbour.longitude())
        || !VGeoUtils::isValidPosition(mLatitude, mLongitude))
        return false;
    const double d = std::fabs(VGeoUtils::trigonometricGeoDistance(neighbour.latitude(), neighbour.longitude(),
                                                                    mLatitude, mLongitude, UnitMeters));
    const qint64 dt = qAbs(neighbour.dateTime().msecsTo(mDateTime));
    if (dt == 0)
        return false;
    const double v = d / double(dt) * 1000.0;
    if (v == mSpeed)
        return false;
    setEstimatedSpeed(v);
    return true;
}

bool VGpsTrack::fitToMovie(qint64 movieLengthMs, qint64 offsetMs)
{
    return fit(movieLengthMs, offsetMs, false);
}

bool VGpsTrack::fitToClip(qint64 clipLengthMs, qint64 offsetMs)
{
    return fit(clipLengthMs, offsetMs, true);
}

bool VGpsTrack::fit(qint64 movieLengthMs, qint64 offsetMs, bool keepSingleFix)
{
    if (fixes().isEmpty()) {
        QLOG_ERROR() << "VGpsTrack::fitToMovie(): this is an empty track!";
        return false;
    }
    // A movie or clip without a length holds no fix.
    if (movieLengthMs <= 0) {
        QLOG_ERROR() << "VGpsTrack::fitToMovie(): No GPS point fit into the movie.";
        return false;
    }
    if (movieLengthMs > kMaxFitMs || offsetMs > kMaxFitMs || offsetMs < -kMaxFitMs) {
        QLOG_ERROR() << "VGpsTrack::fitToMovie(): a length of" << movieLengthMs << "ms with an offset of" << offsetMs
                     << "ms is beyond any recording; the track is not fitted.";
        return false;
    }
    // The offset is the media time that shows at the movie's start, as the
    // track's look-ups by media time count it. The fitting places the fixes
    // by their date-times from the first fix, and the first fix sits at its
    // own media time, later than 0 where the track began before its first
    // fix (a GPS cold start): the movie's start lies the offset less that
    // media time after the first fix.
    //
    // Only the fixes placed in time are placed, the same fixes the look-ups
    // by media time see: a fix without a date-time (a receiver's cold start
    // or lost fix) is left out.
    const VGpsDataList data = placedDataList();
    if (data.size() != fixes().size()) {
        QLOG_INFO() << "VGpsTrack::fitToMovie():" << fixes().size() - data.size()
                    << "fixes without a date-time are left out.";
    }
    const qint64 firstMs = data.first().mediaTime().timeInMilliSeconds();
    if (firstMs > kMaxFitMs || firstMs < -kMaxFitMs) {
        QLOG_ERROR() << "VGpsTrack::fitToMovie(): the first fix's media time of" << firstMs
                     << "ms is beyond any recording; the track is not fitted.";
        return false;
    }
    offsetMs -= firstMs;
    VGpsDataList work;
    work.reserve(data.size() + 16);
    QDateTime start = data.first().dateTime();
    int firstKept = 0; // index in data of the first fix of work that is not a filler

    if (offsetMs < 0 && data.size() >= 2) {
        // Pad the start with copies of the first fix.
        const qint64 step = fillerStep(data.at(0).dateTime().msecsTo(data.at(1).dateTime()), -offsetMs);
        const qint64 n = step == 0 ? 0 : (-offsetMs) / step;
        start = start.addMSecs(offsetMs);
        VMediaTime m = data.first().mediaTime();
        if (m.timeScale() < 0) {
            m.setTimeScale(-1);
            QLOG_TRACE() << "VGpsTrack::fitToMovie(): setting the time scale of the GPS track to the default value.";
        }
        QDateTime t = data.first().dateTime().addMSecs(offsetMs);
        VGpsData filler = data.first();
        work.reserve(int(qMax<qint64>(n, 0)) + data.size() + 16);
        for (qint64 i = 0; i < n; ++i) {
            filler.setDateTime(t);
            filler.setMediaTime(m);
            QLOG_TRACE() << QStringLiteral("VGpsTrack::fitToMovie(): Adding fill gps point #%1").arg(i)
                         << m.timeInSeconds();
            work.append(filler);
            t = t.addMSecs(step);
        }
        work += data;
    } else {
        firstKept = -1;
        for (int i = 0; i < data.size(); ++i) {
            const VGpsData& fix = data.at(i);
            if (start.msecsTo(fix.dateTime()) >= offsetMs) {
                QLOG_TRACE() << QStringLiteral("VGpsTrack::fitToMovie(): Adding gps point #%1").arg(i)
                             << fix.mediaTime().timeInSeconds();
                if (firstKept < 0)
                    firstKept = i;
                work.append(fix);
            }
        }
        // The movie starts the offset after the first fix, also where no
        // fix was taken then.
        if (work.size() >= 2 || keepSingleFix)
            start = start.addMSecs(offsetMs);
        // A clip after the track's last fix shows that fix throughout.
        if (work.isEmpty() && keepSingleFix) {
            VGpsData shown = data.last();
            shown.setDateTime(start);
            work.append(shown);
        }
    }

    if (work.size() < (keepSingleFix ? 1 : 2)) {
        QLOG_ERROR() << "VGpsTrack::fitToMovie(): Not enough GPS points.  Need at least 2.";
        return false;
    }

    // The track is written from its first fix on, at the date-times: where
    // the first fix kept comes after the movie's start (an offset between two
    // fixes), the fix the look-ups show at the start is copied to it, and
    // where they change to the fix kept before its own time, a copy of that
    // fix marks the change. So the movie shows at every moment the fix the
    // look-ups show there with the offset.
    const qint64 gap = start.msecsTo(work.first().dateTime());
    if (gap > 0) {
        const VGpsData& kept = work.first();
        VGpsDataList lead;
        const bool before = firstKept > 0 && data.at(firstKept - 1).dateTime().msecsTo(start) <= gap;
        VGpsData shown = before ? data.at(firstKept - 1) : kept;
        shown.setDateTime(start);
        lead.append(shown);
        if (before) {
            // The look-ups change where the two fixes are equally far.
            const qint64 change = gap - data.at(firstKept - 1).dateTime().msecsTo(start);
            const qint64 at = qMax<qint64>(change, 1);
            if (at < gap) {
                VGpsData copy = kept;
                copy.setDateTime(start.addMSecs(at));
                lead.append(copy);
            }
        }
        QLOG_TRACE() << "VGpsTrack::fitToMovie():" << lead.size() << "fixes put at the movie's start," << gap
                     << "ms before the first fix kept.";
        work = lead + work;
    }

    const VGpsData last = work.last();
    qint64 span = start.msecsTo(last.dateTime());
    // A single fix lasts to the end as it is.
    const qint64 step2 =
        work.size() < 2 ? 0
                        : fillerStep(work.at(work.size() - 2).dateTime().msecsTo(last.dateTime()), movieLengthMs - span);
    const VMediaTime m2 = last.mediaTime();
    int cut = -1;
    if (span < movieLengthMs && step2 > 0) {
        // Pad the end with copies of the last fix.
        VGpsData filler = last;
        // The fillers sit at span + k * step2 for k = 1, 2, ... while that
        // is below the length: counted before, so no sum runs past the length.
        const qint64 rest = movieLengthMs - span;
        const qint64 fillers = (rest - 1) / step2;
        work.reserve(work.size() + int(fillers));
        QDateTime t = last.dateTime().addMSecs(step2);
        for (qint64 fillCount = 0; fillCount < fillers; ++fillCount) {
            filler.setDateTime(t);
            filler.setMediaTime(m2);
            QLOG_TRACE() << QStringLiteral("VGpsTrack::fitToMovie(): Adding fill gps point #%1").arg(fillCount)
                         << m2.timeInSeconds() << "to the end of the track.";
            work.append(filler);
            t = t.addMSecs(step2);
        }
    } else if (span > movieLengthMs) {
        for (int i = 0; i < work.size(); ++i) {
            if (start.msecsTo(work.at(i).dateTime()) >= movieLengthMs) {
                cut = i - 1;
                QLOG_INFO() << QStringLiteral("VGpsTrack::fitToMovie(): Cutting track at #%1, mediatime=%2")
                                   .arg(i - 1)
                                   .arg(work.at(i).mediaTime().timeInSeconds());
                if (cut < 0 || (cut == 0 && !keepSingleFix)) {
                    QLOG_ERROR() << "VGpsTrack::fitToMovie(): No GPS point fit into the movie.";
                    return false;
                }
                break;
            }
        }
    }

    const int lastKept = cut >= 0 ? cut : work.size() - 1;
    VGpsData& lastFix = work[lastKept];
    lastFix.mediaTime().setDurationInMilliSeconds(movieLengthMs - start.msecsTo(lastFix.dateTime()));
    changedFixes().clear();
    changedFixes().reserve(lastKept + 1);
    for (int i = 0; i <= lastKept; ++i)
        append(work.at(i));
    setValidDataCounts();
    mSynchronized = true;
    mMediaTimeOffset = 0;
    return true;
}

bool VGpsTrack::cleanGPSData(qint64 durationMs)
{
    int firstIndex = -1;
    nextValidDataPoint(&firstIndex, ForMap);
    if (firstIndex >= fixes().size()) {
        QLOG_ERROR() << "VGpsTrack::cleanGPSData(): track must have at least 2 valid consecutive datapoints!";
        return false;
    }
    // The track's own length, in media time and in date-time, before any
    // fix is removed; in fixes at its rate once the rate is known.
    qint64 ownMs = 0;
    for (const VGpsData& fix : qAsConst(fixes()))
        ownMs = qMax(ownMs, fix.mediaTime().timeInMilliSeconds());
    ownMs = qMax(ownMs, fixes().first().dateTime().msecsTo(fixes().last().dateTime()));
    const qint64 ownCount = fixes().size();
    invalidateLookup();
    changedFixes().remove(0, firstIndex);

    const VGpsData first = fixes().first();
    const QDateTime start = first.dateTime();
    const VMediaTime m = first.mediaTime();
    const qint64 delta = milliTimeStampDelta();
    const qint64 t0 = m.timeInMilliSeconds();
    const qint64 ownFixes = qMax<qint64>(ownCount, delta > 0 ? ownMs / delta : 0);

    if (t0 != 0) {
        const qint64 n = delta == 0 ? 0 : boundFillers(t0 / delta, ownFixes, "before the track");
        VMediaTime e = m;
        if (e.timeScale() < 0) {
            e.setTimeScale(-1);
            QLOG_TRACE() << "VGpsTrack::cleanGPSData(): setting the time scale of the GPS track to the default value.";
        }
        e.setTimeInMilliSeconds(0);
        QDateTime t = first.dateTime().addMSecs(-t0);
        VGpsData filler = first;
        if (n >= 5)
            filler.setIsFiller();
        VGpsDataList fillers;
        fillers.reserve(int(qMax<qint64>(n, 0)) + fixes().size());
        for (qint64 k = 0; k < n; ++k) {
            filler.setDateTime(t);
            filler.setMediaTime(e);
            QLOG_TRACE() << QStringLiteral("VGpsTrack::cleanGPSData(): Adding fill gps point #%1").arg(k)
                         << e.timeInSeconds();
            fillers.append(filler);
            t = t.addMSecs(delta);
            e.setTimeInMilliSeconds(e.timeInMilliSeconds() + delta);
        }
        fillers += fixes();
        changedFixes() = fillers;
    }

    cleanInvalidData(ForMap);

    const VGpsData last = fixes().last();
    qint64 span = start.msecsTo(last.dateTime());
    if (span < durationMs && delta > 0) {
        VGpsData filler = last;
        if ((durationMs - span) / delta >= 5)
            filler.setIsFiller();
        QDateTime t = last.dateTime().addMSecs(delta);
        VMediaTime e = last.mediaTime();
        e.addMilliSeconds(delta);
        span += delta;
        const qint64 rest = durationMs > span ? durationMs - span : 0;
        const qint64 wanted = rest / delta + (rest % delta != 0 ? 1 : 0);
        const qint64 allowed = boundFillers(wanted, ownFixes, "after the track");
        changedFixes().reserve(fixes().size() + int(allowed));
        int fillCount = 0;
        while (span < durationMs && fillCount < allowed) {
            filler.setDateTime(t);
            filler.setMediaTime(e);
            QLOG_TRACE() << QStringLiteral("VGpsTrack::cleanGPSData(): Adding fill gps point #%1").arg(fillCount)
                         << e.timeInSeconds() << "to the end of the track.";
            changedFixes().append(filler);
            ++fillCount;
            t = t.addMSecs(delta);
            e.addMilliSeconds(delta);
            span += delta;
        }
    }
    invalidateLookup();
    setValidDataCounts();
    mSynchronized = true;
    mMediaTimeOffset = 0;
    calculateStats(true);
    return true;
}

void VGpsTrack::cleanInvalidData(GpsValidType_t type)
{
    int a = -1;
    nextValidDataPoint(&a, type);
    // A run before the first valid fix has nothing to copy from and stays.
    const int n = fixes().size();
    if (a >= n)
        return;
    invalidateLookup();
    while (a < n) {
        int b = a;
        nextValidDataPoint(&b, type);
        const int run = b - a - 1;
        if (run > 0) {
            const VGpsData source = fixes().at(a);
            for (int r = a + 1; r < b; ++r) {
                VGpsData replaced = source;
                replaced.setDateTime(fixes().at(r).dateTime());
                replaced.setMediaTime(fixes().at(r).mediaTime());
                if (run >= 5)
                    replaced.setIsFiller();
                changedFixes()[r] = replaced;
            }
        }
        a = b;
    }
}

qint64 VGpsTrack::milliTimeStampDelta() const
{
    const char* const noPair = "VGpsTrack::fillInGPSHoles(): track must have at least 2 valid consecutive datapoints!";
    int i = -1;
    VGpsData a = nextValidDataPoint(&i, ForMap);
    while (i < fixes().size()) {
        int j = i;
        const VGpsData b = nextValidDataPoint(&j, ForMap);
        if (j >= fixes().size())
            break;
        if (j == i + 1 && a.dateTime().msecsTo(b.dateTime()) != 0) {
            QLOG_INFO() << "VGpsTrack::milliTimeStampDelta() pt 1 time." << a.dateTime().toMSecsSinceEpoch();
            QLOG_INFO() << "VGpsTrack::milliTimeStampDelta() pt 2 time." << b.dateTime().toMSecsSinceEpoch();
            return a.dateTime().msecsTo(b.dateTime());
        }
        i = j;
        a = b;
    }
    QLOG_ERROR() << noPair;
    return 0;
}

int VGpsTrack::ownPositionCount(const VGpsTrack& source) const
{
    // The fixes of the source are known by their date-times: the copies that
    // fitting adds carry other ones.
    QSet<qint64> sourceTimes;
    for (const VGpsData& fix : source.fixes()) {
        if (fix.valid(GeoPosition) && fix.dateTime().isValid())
            sourceTimes.insert(fix.dateTime().toMSecsSinceEpoch());
    }
    int undated = 0;
    QSet<qint64> counted;
    for (const VGpsData& fix : fixes()) {
        if (!fix.valid(GeoPosition))
            continue;
        if (!fix.dateTime().isValid()) {
            ++undated;
            continue;
        }
        const qint64 at = fix.dateTime().toMSecsSinceEpoch();
        if (sourceTimes.contains(at))
            counted.insert(at);
    }
    // A track without date-times is fitted without copies: each of its
    // positioned fixes is its own.
    return sourceTimes.isEmpty() ? undated : counted.size();
}
