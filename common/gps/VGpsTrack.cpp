/*
 * Keeps a GPS track as a list of fixes, read through fixes() and changed through changedFixes(),
 * and maps media playback time onto those fixes. append() gives each new fix a media time, fills
 * in its predecessor's duration and extends the running distance. The lookups by media time work
 * over placed fixes, those with a valid date-time. findPlaced() finds these lazily and caches them
 * in mutable members, together with the end of the increasing prefix and a search hint, and
 * invalidateLookup() is called wherever fixes are replaced or handed out for change. A track that
 * does not hold its fixes (holdsFixes() false) keeps its valid-data counts as stored instead of
 * recounting them. calculateStats() derives the VGpsStats figures in one pass.
 */
#include "VGpsTrack.h"
#include "VGpsReadLog.h"

#include <VAppSettings.h>

#include <QsLog.h>

#include <cmath>
#include <limits>

namespace
{
// Defaults: values up to the first entry fall in range 0, up to the second in range 1, and
// anything above it in range 2 (see rangeForDilution).
const double kDefaultDopRanges[3] = {17.0, 20.0, 25.0};

void readDopRanges(const char* key, double* ranges)
{
    // Filled first because parseFloatList only overwrites what it parses; the rule noted below
    // rests on this.
    for (int i = 0; i < 3; ++i)
        ranges[i] = kDefaultDopRanges[i];
    const QString text =
        VAppSettings::applicationValue(QString::fromLatin1(key), QStringLiteral("17|20|25")).toString();
    // Entries that do not parse keep their default.
    VAppSettings::parseFloatList(text, QStringLiteral("|"), ranges, 3);
}

// Absolute difference of two millisecond values, kept in integers.
inline qint64 absDiff(qint64 a, qint64 b)
{
    return a > b ? a - b : b - a;
}
} // namespace

// mPlacedState and mIncreasingEnd start at -1, meaning not yet computed; findPlaced() and
// increasingPrefixEnd() fill them on the first lookup.
VGpsTrack::VGpsTrack(QObject* parent)
    : QObject(parent), mSynchronized(false), mMediaTimeOffset(0), mPlacedState(-1), mIncreasingEnd(-1),
      mLookupHint(0)
{
    readDopRanges("GpsHorizontalDilutionRanges", mHorizontalDopRanges);
    readDopRanges("GpsVerticalDilutionRanges", mVerticalDopRanges);
    for (int& count : mValidDataCounts)
        count = 0;
}

VGpsTrack::~VGpsTrack()
{
    setLetGoWhenIdle(false);
}

VGpsTrack& VGpsTrack::operator=(const VGpsTrack& other)
{
    if (this == &other)
        return *this;
    mCompact = other.mCompact;
    mCompactCount = other.mCompactCount;
    // A track that holds fixes is copied by its list, marked held (mHeld 1), and its counts are
    // recomputed from the copied fixes.
    if (other.holdsFixes()) {
        mData = other.mData;
        mHeld.storeRelease(1);
        invalidateLookup();
        setValidDataCounts();
    } else {
        // A compact track is copied compact: its counts were taken from the
        // fixes its text gives.
        mData = VGpsDataList();
        mPlaced = QVector<int>();
        mHeld.storeRelease(0);
        invalidateLookup();
        for (int i = 0; i < kGpsValidTypeCount; ++i)
            mValidDataCounts[i] = other.mValidDataCounts[i];
    }
    mGpsStats = other.mGpsStats;
    mSynchronized = other.mSynchronized;
    mMediaTimeOffset = other.mMediaTimeOffset;
    mLatestError = other.mLatestError;
    if (mLetGoWhenIdle) {
        // Known again to the idle letting go as what it now holds.
        setLetGoWhenIdle(false);
        setLetGoWhenIdle(true);
    }
    return *this;
}

VGpsTrack* VGpsTrack::clone(QObject* parent) const
{
    VGpsTrack* copy = new VGpsTrack(parent);
    *copy = *this;
    return copy;
}

void VGpsTrack::clear()
{
    mData.clear();
    // Leaves an empty, held list and drops any compact form, so later appends start from no fixes;
    // the cleared stats let calculateStats(false) run again.
    mHeld.storeRelease(1);
    dropCompact();
    invalidateLookup();
    for (int& count : mValidDataCounts)
        count = 0;
    mSynchronized = false;
    mMediaTimeOffset = 0;
    mGpsStats.clear();
    mLatestError.clear();
}

VGpsDataList& VGpsTrack::dataList()
{
    // Invalidated before the list is handed out, because the caller may change fixes and the
    // cached placement and hint would then be stale.
    invalidateLookup();
    return changedFixes();
}

VGpsDataList VGpsTrack::dataList(qint64 startMs, qint64 durationMs) const
{
    // Both arguments -1 return the whole list.
    if (startMs == -1 && durationMs == -1)
        return fixes();
    // Times are counted from the first fix's date-time, and both ends are inclusive. The scan
    // stops at the first fix past start + duration. Example: start 1000 and duration 500 keep
    // fixes 1000 to 1500 ms after the first.
    VGpsDataList result;
    const QDateTime reference = fixes().isEmpty() ? QDateTime() : fixes().first().dateTime();
    for (const VGpsData& fix : fixes()) {
        const qint64 d = reference.msecsTo(fix.dateTime());
        if (d > startMs + durationMs)
            break;
        if (d >= startMs)
            result.append(fix);
    }
    return result;
}

double VGpsTrack::maxMediaTime() const
{
    // Media time of the last fix in seconds; -1 for an empty track.
    return fixes().isEmpty() ? -1.0 : fixes().last().mediaTime().timeInSeconds();
}

double VGpsTrack::mediaTimeByPosition(int index) const
{
    if (index < 0 || index >= fixes().size())
        return -1.0;
    return fixes().at(index).mediaTime().timeInSeconds();
}

qint64 VGpsTrack::durationInMilliSeconds() const
{
    if (fixes().isEmpty())
        return 0;
    const VGpsData& last = fixes().last();
    // Date-time span from first to last fix, plus the last fix's own media duration when it has
    // one. Example: fixes 60 s apart and a last duration of 1 s give 61000.
    qint64 ms = fixes().first().dateTime().msecsTo(last.dateTime());
    if (last.mediaTime().timeScale() > 0 && last.mediaTime().duration() > 0)
        ms += last.mediaTime().durationInMilliSeconds();
    return ms;
}

void VGpsTrack::append(VGpsData fix)
{
    invalidateLookup();
    // A fix without a time scale gets 9000, so its media time can be set and compared like the
    // others'.
    if (fix.mediaTime().timeScale() <= 0)
        fix.mediaTime().setTimeScale(9000);
    // The first fix starts the running distance at 0 and has no predecessor to update.
    if (fixes().isEmpty()) {
        fix.setDistanceTravelled(0);
        changedFixes().append(fix);
        return;
    }
    // A reference into the list, so the predecessor's duration can be set in place further down.
    VGpsData& previous = changedFixes().last();
    // A fix without a media time of its own gets one derived from date-times. Example: the last
    // dated fix has media time 10 s at 12:00:00, so a new fix at 12:00:02 gets media time 12 s.
    if (fix.mediaTime().timeValue() <= 0) {
        // Counted from the last fix placed in time: a fix without a date-time
        // between the two (a receiver's cold start or lost fix) shifts
        // nothing. A fix that cannot be placed later shows with the fix
        // before it, not at the track's start.
        int reference = -1;
        if (fix.dateTime().isValid()) {
            // Searches backward for the latest fix with a valid date-time; skipped when the new
            // fix has no date-time itself.
            for (int i = fixes().size() - 1; i >= 0 && reference < 0; --i) {
                if (fixes().at(i).dateTime().isValid())
                    reference = i;
            }
        }
        const qint64 ms = reference >= 0 ? fixes().at(reference).dateTime().msecsTo(fix.dateTime()) : 0;
        VMediaTime mediaTime = reference >= 0 ? fixes().at(reference).mediaTime() : previous.mediaTime();
        if (ms > 0) {
            mediaTime.addMilliSeconds(ms);
        } else {
            // Only a dated fix that is not later than the reference is logged; an undated one
            // takes the previous fix's media time without a line.
            if (reference >= 0) {
                VGPS_READ_LOG(ErrorLevel,
                              "Error appending a GPS track point, it was not recorded later then the previous point.",
                              QString());
            }
            mediaTime = previous.mediaTime();
        }
        // Duration 0 leaves the fix open until the next append fills it in.
        mediaTime.setDuration(0);
        fix.setMediaTime(mediaTime);
    }
    // The predecessor's duration is derived from this fix's media time, and only when it is not
    // already set.
    if (previous.mediaTime().duration() <= 0)
        previous.mediaTime().setDuration(fix.mediaTime());

    // Distance grows only between two valid positions; otherwise the running total carries over,
    // so a fix without a position adds nothing.
    const bool positions = VGeoUtils::isValidPosition(fix.latitude(), fix.longitude())
        && VGeoUtils::isValidPosition(previous.latitude(), previous.longitude());
    if (positions) {
        fix.setDistanceTravelled(previous.distanceTravelled()
                                 + VGeoUtils::trigonometricGeoDistance(previous.latitude(), previous.longitude(),
                                                                       fix.latitude(), fix.longitude(), UnitMeters));
    } else {
        fix.setDistanceTravelled(previous.distanceTravelled());
    }
    changedFixes().append(fix);
}

void VGpsTrack::append(const VGpsTrack& other)
{
    const VGpsDataList added = other.fixes(); // other may be this track
    // Reserves once for the whole batch of appended fixes.
    changedFixes().reserve(fixes().size() + added.size());
    for (const VGpsData& fix : added)
        append(fix);
    // Counts are recomputed once at the end; the single-fix append does not update them.
    setValidDataCounts();
}

bool VGpsTrack::isPlaced(int index) const
{
    // State 0 means all fixes or no fixes are dated, and in both cases every fix counts as placed.
    findPlaced();
    return mPlacedState == 0 || fixes().at(index).dateTime().isValid();
}

VGpsDataList VGpsTrack::placedDataList() const
{
    findPlaced();
    if (mPlacedState == 0)
        return fixes();
    VGpsDataList placed;
    placed.reserve(mPlaced.size());
    for (int index : qAsConst(mPlaced))
        placed.append(fixes().at(index));
    return placed;
}

void VGpsTrack::findPlaced() const
{
    if (mPlacedState >= 0)
        return;
    mPlaced.clear();
    int dated = 0;
    for (const VGpsData& fix : fixes())
        dated += fix.dateTime().isValid() ? 1 : 0;
    // In state 0, positions equal indexes and mPlaced stays empty. Example: 5 fixes with 3 dated
    // give state 1, with mPlaced holding those 3 indexes.
    if (dated == 0 || dated == fixes().size()) {
        mPlacedState = 0;
        return;
    }
    mPlaced.reserve(dated);
    for (int i = 0; i < fixes().size(); ++i) {
        if (fixes().at(i).dateTime().isValid())
            mPlaced.append(i);
    }
    mPlacedState = 1;
}

int VGpsTrack::placedCount() const
{
    findPlaced();
    // In state 0 every fix is a placed position.
    return mPlacedState == 1 ? mPlaced.size() : fixes().size();
}

// The walk by media time goes over the placed fixes from the first, keeps the
// nearest fix so far (the earlier of equally near ones) and stops at the
// first fix that is farther than that; fixes as near go by, so a repeated
// media time does not end the walk. Over a leading run of media times that
// never fall, the walk's answer is the first fix of the value just below the
// target or of the value at or above it, whichever is nearer, which a search
// from the position found last gives in a step or two during playback, or
// by bisection after a jump. Past that run the walk goes on fix by fix.
int VGpsTrack::increasingPrefixEnd() const
{
    // Computed once and cached. The hint is reset because it may lie past the new end. Example:
    // media times 0, 1, 2, 2, 5, 3, 4 give end 4, the position of the 5.
    if (mIncreasingEnd < 0 && !fixes().isEmpty()) {
        const int n = placedCount();
        int end = 0;
        qint64 previousMs = placedMs(0);
        while (end + 1 < n) {
            const qint64 ms = placedMs(end + 1);
            if (ms < previousMs)
                break;
            previousMs = ms;
            ++end;
        }
        mIncreasingEnd = end;
        mLookupHint = 0;
    }
    return mIncreasingEnd;
}

// The first position within [0, end] whose media time is at least ms (end + 1
// when none is), searched outward from hint.
int VGpsTrack::firstPositionAtLeast(qint64 ms, int end, int hint) const
{
    // Gallops from the hint with steps 1, 2, 4, and so on until ms is bracketed, then bisects, so
    // a target near the hint costs a few probes. It relies on times in [0, end] never falling.
    hint = qBound(0, hint, end);
    int low = 0; // below the answer (-1: none), the answer at or below high
    int high = 0;
    // The hint is already at or past the target: gallop downward. low may leave the range and is
    // clamped to -1, meaning no position lies below.
    if (placedMs(hint) >= ms) {
        high = hint;
        int step = 1;
        low = hint - step;
        while (low >= 0 && placedMs(low) >= ms) {
            high = low;
            step *= 2;
            low = hint - step;
        }
        low = qMax(low, -1);
    } else {
        // Otherwise gallop upward. high is clamped to end + 1, meaning no position within the run
        // reaches ms.
        low = hint;
        int step = 1;
        high = hint + step;
        while (high <= end && placedMs(high) < ms) {
            low = high;
            step *= 2;
            high = hint + step;
        }
        high = qMin(high, end + 1);
    }
    // Kept throughout: placedMs(low) < ms or low == -1, and placedMs(high) >= ms or high == end +
    // 1. Example: times 0, 10, 20, 30 with ms 15 and hint 0 probe positions 1 and 2, bracket (1,
    // 2] and answer 2.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (placedMs(middle) >= ms)
            high = middle;
        else
            low = middle;
    }
    return high;
}

int VGpsTrack::nearestPositionByMediaTime(qint64 target) const
{
    const int n = placedCount();
    if (n == 0)
        return -1;
    const int end = increasingPrefixEnd();
    const int above = firstPositionAtLeast(target, end, mLookupHint);
    // The hint is kept within the run, so the next search during playback starts near this answer.
    mLookupHint = qMin(above, end);
    int best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    // The nearest value below the target is found at its first occurrence by searching for its own
    // time, preferring the earlier of equal fixes. Example: times 0, 5, 5, 9 with target 6 give
    // above 3, below 5, best 1 at distance 1.
    if (above > 0) {
        const qint64 below = placedMs(above - 1);
        best = firstPositionAtLeast(below, end, above - 1);
        bestDistance = target - below;
    }
    // Strictly less, so the lower fix wins when both are equally near; above is end + 1 when the
    // whole run lies below the target.
    if (above <= end && placedMs(above) - target < bestDistance) {
        best = above;
        bestDistance = placedMs(above) - target;
    }
    // Within the run the walk stops once the distance grows; it reaches the
    // run's end only when the last fix of the run is as near as the best.
    if (absDiff(placedMs(end), target) != bestDistance)
        return best;
    // Past the run, the walk continues fix by fix while distances do not grow, and takes only
    // strictly nearer fixes.
    for (int p = end + 1; p < n; ++p) {
        const qint64 d = absDiff(placedMs(p), target);
        if (d > bestDistance)
            break;
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

int VGpsTrack::nearestIndexByMediaTime(qint64 target) const
{
    const int position = nearestPositionByMediaTime(target);
    // Converts a placed position to its index in the full fix list.
    return position < 0 ? -1 : placedIndex(position);
}

VGpsData VGpsTrack::dataPointByMediaTime(double seconds, qint64* maxDeltaMs) const
{
    const int index = indexByMediaTime(seconds, maxDeltaMs);
    return index < 0 ? VGpsData() : fixes().at(index);
}

int VGpsTrack::indexByMediaTime(double seconds, qint64* maxDeltaMs) const
{
    // Seconds are truncated to whole milliseconds and shifted by mMediaTimeOffset. Example: 1.2345
    // s with offset 500 gives target 1734.
    const qint64 target = qint64(seconds * 1000.0) + mMediaTimeOffset;
    const int position = nearestPositionByMediaTime(target);
    return position < 0 ? -1 : shownIndex(position, target, maxDeltaMs);
}

VGpsData VGpsTrack::dataPointByMovieTime(double seconds, qint64 movieLengthMs) const
{
    const int index = indexByMovieTime(seconds, movieLengthMs);
    return index < 0 ? VGpsData() : fixes().at(index);
}

int VGpsTrack::indexByMovieTime(double seconds, qint64 movieLengthMs) const
{
    const qint64 target = qint64(seconds * 1000.0) + mMediaTimeOffset;
    int position = nearestPositionByMediaTime(target);
    if (position < 0)
        return -1;
    // The fitting cuts the fixes from the movie's end on; in the movie's last
    // half step the nearest fix may be one of those.
    const qint64 endMs = movieLengthMs + mMediaTimeOffset;
    // Only before the movie's end: positions at or past endMs step back, never below 0. Example: a
    // 10000 ms movie, offset 0 and target 9800 with the nearest fix at 10000 ms step back to the
    // last fix before it.
    if (movieLengthMs > 0 && target < endMs) {
        while (position > 0 && placedMs(position) >= endMs)
            --position;
    }
    return shownIndex(position, target, nullptr);
}

// The index shown for the placed fix at a position: that fix's, or the one
// that stands in for it without a place on the map; -1 when it lies farther
// than maxDeltaMs from the target.
int VGpsTrack::shownIndex(int position, qint64 targetMs, qint64* maxDeltaMs) const
{
    // A fix not valid for the map is replaced by a valid neighbour, and maxDeltaMs is then not
    // checked.
    const VGpsData& nearest = fixes().at(placedIndex(position));
    if (!nearest.valid(ForMap))
        return validIndexAround(position);
    // Example: a fix at 5000 ms, target 5400 and max delta 300 give -1. A null maxDeltaMs accepts
    // any distance.
    if (maxDeltaMs && absDiff(nearest.mediaTime().timeInMilliSeconds(), targetMs) > *maxDeltaMs)
        return -1;
    return placedIndex(position);
}

VGpsData VGpsTrack::firstValidDataPointByMediaTime(double seconds, qint64* maxDeltaMs) const
{
    Q_UNUSED(maxDeltaMs);
    const int index = firstValidIndexByMediaTime(seconds);
    return index < 0 ? VGpsData() : fixes().at(index);
}

int VGpsTrack::firstValidIndexByMediaTime(double seconds) const
{
    const int position = nearestPositionByMediaTime(qint64(seconds * 1000.0) + mMediaTimeOffset);
    return position < 0 ? -1 : validIndexAround(position);
}

// The placed fix valid for the map that stands in for the one at a position:
// the last one up to it, else the first one after it; -1 when none is.
int VGpsTrack::validIndexAround(int position) const
{
    // Searches backward first, so a gap in map-valid fixes shows the last valid fix before it.
    for (int p = position; p >= 0; --p) {
        if (fixes().at(placedIndex(p)).valid(ForMap))
            return placedIndex(p);
    }
    const int n = placedCount();
    for (int p = position + 1; p < n; ++p) {
        if (fixes().at(placedIndex(p)).valid(ForMap))
            return placedIndex(p);
    }
    return -1;
}

VGpsData VGpsTrack::nearestPoint(double latitude, double longitude, int* index) const
{
    // Linear scan over all fixes, placed or not, in which ties keep the earlier fix. An empty
    // track returns a default VGpsData and leaves *index untouched.
    double best = std::numeric_limits<double>::max();
    int found = -1;
    for (int i = 0; i < fixes().size(); ++i) {
        const VGpsData& fix = fixes().at(i);
        const double d =
            VGeoUtils::trigonometricGeoDistance(latitude, longitude, fix.latitude(), fix.longitude(), UnitMeters);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    if (found < 0)
        return VGpsData();
    if (index)
        *index = found;
    return fixes().at(found);
}

double VGpsTrack::valueRange(GpsField_t field, double* minimum, double* maximum) const
{
    if (fixes().isEmpty())
        return 0;
    // The date-time and media-time fields return only the span and leave *minimum and *maximum
    // untouched. The millisecond span is divided as an integer, so 2999 ms gives 2.
    if (field == GpsFieldDateTime)
        return double(fixes().first().dateTime().msecsTo(fixes().last().dateTime()) / 1000);
    if (field == GpsFieldMediaTime)
        return fixes().last().mediaTime().timeInSeconds() - fixes().first().mediaTime().timeInSeconds();
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const VGpsData& fix : fixes()) {
        double v = 0;
        switch (field) {
        case GpsFieldLatitude: v = fix.latitude(); break;
        case GpsFieldLongitude: v = fix.longitude(); break;
        case GpsFieldSpeed: v = fix.speed(); break;
        case GpsFieldDistanceTravelled: v = fix.distanceTravelled(); break;
        case GpsFieldCourse: v = fix.course(); break;
        case GpsFieldVariation: v = fix.variation(); break;
        case GpsFieldAltitude: v = fix.altitude(); break;
        case GpsFieldPositionDilution: v = fix.positionDilution(); break;
        case GpsFieldHorizontalDilution: v = fix.horizontalDilution(); break;
        case GpsFieldVerticalDilution: v = fix.verticalDilution(); break;
        case GpsFieldFixType: v = fix.fixType(); break;
        case GpsFieldSatellitesInView: v = fix.satellitesInViewCount(); break;
        case GpsFieldSatellitesTracked: v = fix.satellitesTrackedCount(); break;
        // A field not listed counts as 0 for every fix, giving range 0.
        default: v = 0; break;
        }
        low = qMin(low, v);
        high = qMax(high, v);
    }
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = high;
    return high - low;
}

VGpsData VGpsTrack::nextValidDataPoint(int* index, GpsValidType_t type) const
{
    // A null or negative index starts at the first fix; a fix that is found writes its index back.
    const int start = (index && *index >= 0) ? *index : -1;
    int i = start + 1;
    const int n = fixes().size();
    while (i < n) {
        const VGpsData& fix = fixes().at(i);
        bool accepted = fix.valid(type);
        // For map use, a fix is also rejected when its jump from the previous fix exceeds twice
        // what the previous speed covers in the media-time gap. Example: 10 m/s, a 1 s gap and a
        // 25 m jump give ratio 2.5, so the fix is skipped.
        if (accepted && type == ForMap && i >= 1) {
            const VGpsData& previous = fixes().at(i - 1);
            if (previous.valid(ForMap) && previous.speed() > 0) {
                const double seconds =
                    std::fabs(fix.mediaTime().timeInSeconds() - previous.mediaTime().timeInSeconds());
                const double ratio = fix.distanceTo(previous, UnitMeters) / (seconds * previous.speed());
                if (ratio > 2.0)
                    accepted = false; // further than the previous fix could have travelled
            }
        }
        if (accepted) {
            if (index)
                *index = i;
            return fix;
        }
        ++i;
    }
    // When none is found, *index moves to the list's end, and at least to start + 1, so a caller
    // looping on it stops.
    if (index)
        *index = qMax(n, start + 1);
    return VGpsData();
}

// Example with defaults 17|20|25: 15 gives 0, 18 gives 1, and both 22 and 30 give 2.
int VGpsTrack::rangeForDilution(double value, bool horizontal) const
{
    const double* r = horizontal ? mHorizontalDopRanges : mVerticalDopRanges;
    if (value <= r[0])
        return 0;
    if (value > r[2])
        return 2;
    for (int i = 1; i <= 2; ++i) {
        if (r[i - 1] < value && value <= r[i])
            return i;
    }
    return 0;
}

int VGpsTrack::validDataCount(GpsValidType_t type) const
{
    // An out-of-range type gives 0 instead of reading past the array.
    return type >= 0 && type < kGpsValidTypeCount ? mValidDataCounts[type] : 0;
}

int VGpsTrack::calculateValidDataCount(GpsValidType_t type) const
{
    // A track's fixes let go are those its counts were taken from.
    if (!holdsFixes())
        return mValidDataCounts[type];
    // A track holding its fixes counts them against each type's validity rule.
    int count = 0;
    for (const VGpsData& fix : fixes()) {
        if (fix.valid(type))
            ++count;
    }
    return count;
}

void VGpsTrack::setValidDataCounts()
{
    // Recounts every type and logs each count at info level.
    for (int type = 0; type < kGpsValidTypeCount; ++type) {
        mValidDataCounts[type] = calculateValidDataCount(GpsValidType_t(type));
        QLOG_INFO() << QStringLiteral("Found %1 valid GPS records for valid type=%2")
                           .arg(mValidDataCounts[type])
                           .arg(VGpsData::validTypeToString(GpsValidType_t(type)));
    }
}

int VGpsTrack::maxGpsPointsInTrack()
{
    // Falls back to 100000 when the setting is not an integer or is below 100. Example: 50 gives
    // 100000, 5000 stays 5000, and the default 0 gives 100000.
    const QVariant value = VAppSettings::applicationValue(QStringLiteral("MaxGpsPointsInTrack"), 0);
    bool ok = false;
    const int points = value.toInt(&ok);
    if (!ok) {
        QLOG_ERROR() << "Error retrieving value for kMaxGpsPointsInTrack";
        return 100000;
    }
    return points < 100 ? 100000 : points;
}

// Every per-fix figure includes the first fix; a forced run starts its
// maxima afresh; a time step of 0 or less gives no vertical speed.
void VGpsTrack::calculateStats(bool force)
{
    // Without force, any set figure means the stats exist and are kept.
    if (!force && !mGpsStats.isEmpty())
        return;
    if (force) {
        mGpsStats.setValue(VGpsStats::MaxSpeed, VGpsStats::kUnset);
        mGpsStats.setValue(VGpsStats::MaxElevation, VGpsStats::kUnset);
    }
    const double unset = VGpsData::kUnset;
    double speedSum = 0;
    int speedCount = 0;
    double lastAltitude = unset;
    double gain = 0;
    double lowest = std::numeric_limits<double>::max();
    double climb = std::numeric_limits<double>::lowest();
    double descent = std::numeric_limits<double>::max();
    double lastLat = unset, lastLon = unset;
    double firstLat = unset, firstLon = unset, endLat = unset, endLon = unset;
    double path = 0;
    // Reached only with all figures unset or the maxima just reset, so both start at -9999, which
    // any real altitude exceeds.
    double maxSpeed = mGpsStats.maxSpeed();
    double maxElevation = mGpsStats.maxElevation();

    auto validPosition = [](const VGpsData& fix) { return VGeoUtils::isValidPosition(fix.latitude(), fix.longitude()); };

    // One pass over the fixes. p is the previous fix by index, and dt is its date-time gap to c in
    // milliseconds.
    for (int i = 0; i < fixes().size(); ++i) {
        const VGpsData& c = fixes().at(i);
        const VGpsData* p = i > 0 ? &fixes().at(i - 1) : nullptr;
        const qint64 dt = p ? p->dateTime().msecsTo(c.dateTime()) : 0;

        if (VGeoUtils::validateGpsValue(GpsFieldSpeed, c.speed(), false)) {
            // An unset maxSpeed is replaced by the first speed that validates.
            if (!VGeoUtils::validateGpsValue(GpsFieldSpeed, maxSpeed, false) || maxSpeed < c.speed())
                maxSpeed = c.speed();
            speedSum += c.speed();
            ++speedCount;
        }

        // lastAltitude keeps the last valid altitude before c, so fixes without altitude are
        // bridged. Example: altitudes 100, none, 110 add 10 to the gain.
        if (p && VGeoUtils::validateGpsValue(GpsFieldAltitude, p->altitude(), false))
            lastAltitude = p->altitude();
        const bool cAltitude = VGeoUtils::validateGpsValue(GpsFieldAltitude, c.altitude(), false);
        const bool lastValid = VGeoUtils::validateGpsValue(GpsFieldAltitude, lastAltitude, false);
        if (cAltitude) {
            if (lastValid && c.altitude() > lastAltitude)
                gain += c.altitude() - lastAltitude;
            if (c.altitude() > maxElevation)
                maxElevation = c.altitude();
            if (c.altitude() < lowest)
                lowest = c.altitude();
            // Rates are metres per second from date-time gaps. Example: 10 m up over 2000 ms gives
            // 5 m/s.
            if (lastValid && dt > 0) {
                const double rate = (c.altitude() - lastAltitude) / double(dt) * 1000.0;
                if (c.altitude() > lastAltitude && rate > climb)
                    climb = rate;
                if (c.altitude() < lastAltitude && rate < descent)
                    descent = rate;
            }
        }

        // The same bridging applies to positions: the path runs from the last valid position to c.
        if (p && validPosition(*p)) {
            lastLat = p->latitude();
            lastLon = p->longitude();
        }
        if (validPosition(c)) {
            if (lastLat != unset && lastLon != unset)
                path += VGeoUtils::trigonometricGeoDistance(lastLat, lastLon, c.latitude(), c.longitude(), UnitMeters);
            lastLat = c.latitude();
            lastLon = c.longitude();
            // The first valid position and the latest one feed the straight-line distance.
            if (firstLat == unset) {
                firstLat = c.latitude();
                firstLon = c.longitude();
            }
            endLat = c.latitude();
            endLon = c.longitude();
        }
    }

    mGpsStats.setValue(VGpsStats::MaxSpeed, maxSpeed);
    mGpsStats.setValue(VGpsStats::MaxElevation, maxElevation);
    // The average covers only fixes with a valid speed; AvgSpeed is left as it was when no fix had
    // one.
    if (speedCount > 0) {
        const double average = speedSum / speedCount;
        mGpsStats.setValue(VGpsStats::AvgSpeed,
                           VGeoUtils::validateGpsValue(GpsFieldSpeed, average, false) ? average : unset);
    }
    // The lowest altitude is kept only within -3000 to 100000 m. Otherwise, including when no
    // altitude was valid, MinElevation is stored unset.
    mGpsStats.setValue(VGpsStats::MinElevation, (lowest > -3000 && lowest < 100000) ? lowest : unset);
    mGpsStats.setValue(VGpsStats::AltitudeGain, gain);
    // climb rises above its starting value only on an actual climb, so MaxVertSpeed is set only
    // then; descent and MinVertSpeed work likewise.
    if (climb >= 0)
        mGpsStats.setValue(VGpsStats::MaxVertSpeed, climb);
    if (descent <= 0)
        mGpsStats.setValue(VGpsStats::MinVertSpeed, descent);
    // Gain and path are always stored, and are 0 when no valid pair was seen.
    mGpsStats.setValue(VGpsStats::DistanceTraveled, path);
    // Direct distance is stored only when some valid position was found.
    if (firstLat != unset && endLat != unset)
        mGpsStats.setValue(VGpsStats::DirectDistance,
                           VGeoUtils::trigonometricGeoDistance(firstLat, firstLon, endLat, endLon, UnitMeters));
}
