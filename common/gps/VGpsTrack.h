#pragma once

#include "VGpsData.h"
#include "VGpsStats.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

class QIODevice;
class VGpsTrackImportConfig;

typedef QVector<VGpsData> VGpsDataList;

// An ordered list of GPS fixes bound to one movie's media time, with the
// media-time offset that shifts it against the movie, the counts of fixes
// usable for each purpose, the track statistics and the dilution thresholds.
// Copied by assignment or clone(); copies are independent. Used by one thread
// at a time (several threads may read one track that none changes).
//
// A track read from a track file with loadCompact() keeps the file's text,
// compressed, beside its fixes: a few tens of bytes a fix against some
// hundreds for the fixes themselves. letFixesGo() then drops the fixes, and
// the first look at them reads them again from that text, exactly as they
// were read from the file. Any change to the fixes drops the text. Counts,
// statistics and the offset stay in memory all the time.
class VGpsTrack : public QObject
{
    Q_OBJECT

public:
    explicit VGpsTrack(QObject* parent = nullptr);
    ~VGpsTrack() override;
    VGpsTrack& operator=(const VGpsTrack& other);
    VGpsTrack* clone(QObject* parent = nullptr) const;
    void clear();

    int count() const { return mHeld.loadAcquire() ? mData.size() : mCompactCount; }
    bool isEmpty() const { return count() == 0; }
    const VGpsData& at(int index) const { return fixes().at(index); }
    // The list itself. Changes through it must be done before the next
    // look-up by media time is asked for (this call resets the look-up state).
    VGpsDataList& dataList();
    const VGpsDataList& dataList() const { return fixes(); }

    // Reads an NMEA track file as load(path, "nmea-raw") does and keeps its
    // text compressed, so that the fixes can be let go and read again.
    bool loadCompact(const QString& path);
    // After this track was written to an NMEA track file ("nmea-raw"): when
    // the file reads back as exactly these fixes, its text is kept as by
    // loadCompact() and the fixes can be let go. False, nothing changed, for
    // a file that reads otherwise.
    bool keepCompactAsWritten(const QString& path);
    // Whether the fixes can be let go (the track is as read by loadCompact()).
    bool isCompact() const { return !mCompact.isEmpty(); }
    // Whether the fixes are in memory now.
    bool holdsFixes() const { return mHeld.loadAcquire() != 0; }
    // Drops the fixes of a compact track (no-op for any other); the next
    // look at them reads them again. No reference to a fix may outlive this.
    void letFixesGo();
    // A track whose owner lets it rest: once read again, its fixes are let go
    // by its own thread's event loop after a few other such tracks were read
    // again, so that what is held stays bounded however many tracks are
    // looked at.
    void setLetGoWhenIdle(bool letGo);
    // The bytes this track keeps for its fixes (the list, their heap parts
    // and the compressed text), as counted from the sizes of its containers.
    qint64 heldBytes() const;
    // The fixes dated from startMs to startMs + durationMs after the first
    // fix, both ends included; (-1, -1) gives the whole list.
    VGpsDataList dataList(qint64 startMs, qint64 durationMs) const;
    double maxMediaTime() const;
    double mediaTimeByPosition(int index) const;
    qint64 durationInMilliSeconds() const;
    // Fixes a second: (count - 1) / duration in seconds, rounded up; 0 for a
    // track without a duration.
    int frequencyInHertz() const;
    // Puts n fixes between each pair of neighbouring fixes, their positions,
    // heights, speeds, distances and times linearly interpolated.
    void addInterpolatePoints(int n);
    // Smooths the positions: each fix but the first and the last takes the
    // mean position of itself and its two neighbours.
    void interpolateShiftPoints();

    // A fix without a media time of its own gets one from the track: the
    // media time of the last earlier fix with a date-time, advanced by the
    // time between the two; a fix without a date-time (a receiver's cold
    // start or lost fix) or not dated later shows with the fix before it.
    void append(VGpsData fix);
    void append(const VGpsTrack& other);

    // The fixes placed in time: those with a date-time, or every fix of a
    // track in which none has one. The look-ups by media time and the fitting
    // to a movie work on these alone, so the fix shown at a movie time is the
    // fix the fitted track holds there.
    bool isPlaced(int index) const;
    VGpsDataList placedDataList() const;

    // Readers (NMEA, GPX, track files, import configurations).
    bool parseNmea(const QString& text);
    bool parseNmea(const QByteArray& utf8);
    bool parseGpx(const QString& text);
    bool parseGpx(const QByteArray& utf8);
    bool load(const QString& path, const QString& format = QString());
    bool load(const VGpsTrackImportConfig& config);

    void setMediaTimeOffset(qint64 ms) { mMediaTimeOffset = ms; }
    qint64 mediaTimeOffset() const { return mMediaTimeOffset; }
    void setSynchronizedWithMovie(bool synchronized) { mSynchronized = synchronized; }
    bool isSynchronizedWithMovie() const { return mSynchronized; }

    // The placed fix nearest to seconds plus the offset (of equally near
    // fixes the earlier). When that fix has no place on the map, the fix
    // shown is the last one before it that has (the first one after it when
    // none before has), as the display's cleaning fills a drop-out.
    VGpsData dataPointByMediaTime(double seconds, qint64* maxDeltaMs = nullptr) const;
    VGpsData firstValidDataPointByMediaTime(double seconds, qint64* maxDeltaMs = nullptr) const;
    // The index of the fix that dataPointByMediaTime() gives, -1 for none.
    int indexByMediaTime(double seconds, qint64* maxDeltaMs = nullptr) const;
    // The fix a movie of movieLengthMs shows at seconds once the track is
    // fitted to it with the offset (fitToMovie()): the fix that
    // dataPointByMediaTime() gives, save that the fitting keeps no fix dated
    // at or past the movie's end, so before the end the last fix before those
    // shows. At or past the end, or for a length of 0 or less, the same as
    // dataPointByMediaTime().
    VGpsData dataPointByMovieTime(double seconds, qint64 movieLengthMs) const;
    int indexByMovieTime(double seconds, qint64 movieLengthMs) const;
    int firstValidIndexByMediaTime(double seconds) const;
    VGpsData nearestPoint(double latitude, double longitude, int* index) const;
    double valueRange(GpsField_t field, double* minimum, double* maximum) const;
    VGpsData nextValidDataPoint(int* index, GpsValidType_t type) const;
    int rangeForDilution(double value, bool horizontal) const;
    double pysicalPrecisionAltitude() const { return 20.0; }

    int validDataCount(GpsValidType_t type) const;
    int calculateValidDataCount(GpsValidType_t type) const;
    void setValidDataCounts();

    VGpsStats& gpsStats() { return mGpsStats; }
    const VGpsStats& gpsStats() const { return mGpsStats; }
    void setGpsStats(const VGpsStats& stats) { mGpsStats = stats; }
    void calculateStats(bool force);

    // Fitting to the movie and cleaning for display. fitToMovie() cuts or
    // pads the placed fixes to movieLengthMs so that the movie starts at
    // media time offsetMs: written from its first fix on at its date-times,
    // the track gives at each movie time the fix that dataPointByMediaTime()
    // finds there with that offset (a fix dated past the movie's end aside).
    // Filler fixes come at the track's own step at either end, but no closer
    // than 100 ms and no more than 36000 at one end: the step grows for a
    // longer stretch, so the track still reaches the movie's end.
    bool fitToMovie(qint64 movieLengthMs, qint64 offsetMs);
    // The same for the clip of a movie, save that a clip whose range holds a
    // single fix (a clip shorter than the track's step, or after its last
    // fix) keeps that fix, the one shown at the clip's start, for the whole
    // clip; fitToMovie() refuses to make a track of one fix.
    bool fitToClip(qint64 clipLengthMs, qint64 offsetMs);
    // The real positions of its own that this track (source, or a track
    // fitted from source) holds: fixes with a fix and a position (not 0,0,
    // not unset) that are fixes of source, counted once each. The copies
    // that fitting puts at the ends do not count. A movie's track is only
    // ever replaced by one with at least two.
    int ownPositionCount(const VGpsTrack& source) const;
    bool cleanGPSData(qint64 durationMs);
    void cleanInvalidData(GpsValidType_t type);
    qint64 milliTimeStampDelta() const;

    // Writers.
    bool save(const QString& path, const QString& movieName, const QString& format, bool includeMediaTime,
              bool onlyValid, bool metricUnits, double svgScale, bool reserved, bool insetOption1,
              bool insetOption2, bool insetOption3, bool insetOption4, const QString& imageFormat) const;
    // The map inset pictures ("insetImage000000.png" ...) of the fixes at the
    // indexes (all fixes when empty) into a folder, as save() does for "svg".
    bool saveInsetPictures(const QString& folder, const QVector<int>& indexes, bool metricUnits, double scale,
                           bool speed, bool elevation, bool distance, bool path, const QString& imageFormat) const;
    bool saveDebugReport(const QString& path, const QString& title) const;
    // Whether at least one fix gives a record in a file format of save()
    // (GPX needs a time and a position; onlyValid leaves out fixes without a
    // position).
    bool hasRecordsFor(const QString& format, bool onlyValid) const;

    const QString& latestError() const { return mLatestError; }
    void setLatestError(const QString& text) { mLatestError = text; }

    // The largest number of points the GPX reader takes from one segment.
    static int maxGpsPointsInTrack();

private:
    // The fixes for reading: read again from the kept text when let go.
    const VGpsDataList& fixes() const
    {
        if (Q_UNLIKELY(!mHeld.loadAcquire()))
            readFixesAgain();
        return mData;
    }
    // The fixes for a change: the kept text no longer matches them.
    VGpsDataList& changedFixes()
    {
        if (Q_UNLIKELY(!mHeld.loadAcquire()))
            readFixesAgain();
        if (Q_UNLIKELY(!mCompact.isEmpty()))
            dropCompact();
        return mData;
    }
    void readFixesAgain() const;
    void dropCompact();
    bool loadFile(const QString& path, const QString& format, bool keepCompact);
    void invalidateLookup()
    {
        mIncreasingEnd = -1;
        mPlacedState = -1;
    }
    // Positions count the placed fixes in order.
    void findPlaced() const;
    int placedCount() const;
    int placedIndex(int position) const { return mPlacedState == 1 ? mPlaced.at(position) : position; }
    qint64 placedMs(int position) const { return mData.at(placedIndex(position)).mediaTime().timeInMilliSeconds(); }
    int increasingPrefixEnd() const;
    int firstPositionAtLeast(qint64 ms, int end, int hint) const;
    int nearestPositionByMediaTime(qint64 targetMs) const;
    int nearestIndexByMediaTime(qint64 targetMs) const;
    int validIndexAround(int position) const;
    int shownIndex(int position, qint64 targetMs, qint64* maxDeltaMs) const;
    bool fit(qint64 movieLengthMs, qint64 offsetMs, bool keepSingleFix);
    struct NmeaSet;
    void appendNmeaSet(NmeaSet& set);
    void addNmeaLine(NmeaSet& set, const char* begin, const char* end);
    void finishNmea(NmeaSet& set);
    void parseNmeaFile(QIODevice& file);
    void reserveForText(qint64 bytes);

    // Never touched directly but through fixes() or changedFixes().
    VGpsDataList mData;
    // The text the fixes were read from, compressed (empty: none kept), the
    // number of fixes it gives, and whether mData holds them (1) or they
    // were let go (0).
    QByteArray mCompact;
    int mCompactCount = 0;
    mutable QAtomicInt mHeld{1};
    bool mLetGoWhenIdle = false;
    double mHorizontalDopRanges[3];
    double mVerticalDopRanges[3];
    int mValidDataCounts[kGpsValidTypeCount];
    VGpsStats mGpsStats;
    bool mSynchronized;
    qint64 mMediaTimeOffset;
    QString mLatestError;

    // Look-up by media time, over the placed fixes: whether every fix is
    // placed (0), only those in mPlaced are (1) or that is not known (-1);
    // the end of the leading run of rising media times (-1: not known) and
    // the position found last.
    mutable int mPlacedState;
    mutable QVector<int> mPlaced;
    mutable int mIncreasingEnd;
    mutable int mLookupHint;
};
