#pragma once

#include "VGeoUtils.h"

#include <VMediaTime.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QDomElement;
class VGpsTrack;
struct VNmeaFields;
struct VGpxPoint;

// The purposes for which a fix can be judged usable.
enum GpsValidType_t
{
    ValidField = 0,
    ForMap = 1,
    ElevationProfile = 2,
    SpeedProfile = 3,
    DistanceTravelledProfile = 4,
    ForExport = 5,
    GeoPosition = 6
};
constexpr int kGpsValidTypeCount = 7;

// One satellite of a fix; -1 marks a value as unset.
class VGpsSatellite
{
public:
    VGpsSatellite(int prn = -1, int elevation = -1, int azimuth = -1, int snr = -1)
        : mPrnNumber(prn), mElevation(elevation), mAzimuth(azimuth), mSnr(snr)
    {
    }
    int prnNumber() const { return mPrnNumber; }
    int elevation() const { return mElevation; }
    int azimuth() const { return mAzimuth; }
    int snr() const { return mSnr; }
    bool isEmpty() const { return mPrnNumber < 0; }

private:
    int mPrnNumber;
    int mElevation;
    int mAzimuth;
    int mSnr;
};

// One GPS fix: position, motion and reception at one instant, and that
// instant's place in the movie. Unset numbers hold -9999, an unset fix quality
// -1 and an unset fix type 0. A plain value type.
class VGpsData
{
public:
    static constexpr double kUnset = -9999.0;

    VGpsData();
    // A copy starts with an empty satellite list; assignment keeps the
    // target's own satellites. Every other field is copied.
    VGpsData(const VGpsData& other);
    VGpsData& operator=(const VGpsData& other);

    const VMediaTime& mediaTime() const { return mMediaTime; }
    VMediaTime& mediaTime() { return mMediaTime; }
    const QDateTime& dateTime() const { return mDateTime; }
    double latitude() const { return mLatitude; }
    double longitude() const { return mLongitude; }
    double speed() const { return mSpeed; }
    // The speed was not measured but estimated (from the neighbouring fix,
    // or 0 for a filler): shown and counted, never written to a file.
    bool speedIsEstimate() const { return mSpeedIsEstimate; }
    double course() const { return mCourse; }
    double variation() const { return mVariation; }
    double altitude() const { return mAltitude; }
    double heightOfGeoid() const { return mHeightOfGeoid; }
    double positionDilution() const { return mPositionDilution; }
    double horizontalDilution() const { return mHorizontalDilution; }
    double verticalDilution() const { return mVerticalDilution; }
    int fixType() const { return mFixType; }
    int fixQuality() const { return mFixQuality; }
    QChar fixMode() const { return mFixMode; }
    bool statusValid() const { return mStatusValid; }
    const QList<VGpsSatellite>& satellites() const { return mSatellites; }
    int satellitesInViewCount() const { return mSatellitesInViewCount; }
    int satellitesTrackedCount() const { return mSatellitesTrackedCount; }
    QString rawData() const { return QString::fromUtf8(mRawData); }
    const QByteArray& rawDataBytes() const { return mRawData; }
    const QString& latestError() const { return mLatestError; }
    double distanceTravelled() const { return mDistanceTravelled; }
    bool isFiller() const { return mIsFiller; }

    void setMediaTime(const VMediaTime& mediaTime) { mMediaTime = mediaTime; }
    void setDateTime(const QDateTime& dateTime) { mDateTime = dateTime; }
    void setLatitude(double value) { mLatitude = value; }
    void setLongitude(double value) { mLongitude = value; }
    void setSpeed(double value)
    {
        mSpeed = value;
        mSpeedIsEstimate = false;
    }
    void setEstimatedSpeed(double value)
    {
        mSpeed = value;
        mSpeedIsEstimate = true;
    }
    void setCourse(double value) { mCourse = value; }
    void setVariation(double value) { mVariation = value; }
    void setAltitude(double value) { mAltitude = value; }
    void setHeightOfGeoid(double value) { mHeightOfGeoid = value; }
    void setPositionDilution(double value) { mPositionDilution = value; }
    void setHorizontalDilution(double value) { mHorizontalDilution = value; }
    void setVerticalDilution(double value) { mVerticalDilution = value; }
    void setFixType(int value) { mFixType = value; }
    void setFixQuality(int value) { mFixQuality = value; }
    void setFixMode(QChar value) { mFixMode = value; }
    void setStatusValid(bool value) { mStatusValid = value; }
    void setSatellites(const QList<VGpsSatellite>& satellites) { mSatellites = satellites; }
    void setSatellitesInViewCount(int value) { mSatellitesInViewCount = value; }
    void setSatellitesTrackedCount(int value) { mSatellitesTrackedCount = value; }
    void setRawData(const QString& text) { mRawData = text.toUtf8(); }
    void setRawData(const QByteArray& utf8) { mRawData = utf8; }
    void setDistanceTravelled(double metres) { mDistanceTravelled = metres; }
    // Marks the fix as made up to fill a gap; its speed becomes 0, an
    // estimate.
    void setIsFiller()
    {
        mIsFiller = true;
        setEstimatedSpeed(0);
    }

    bool isEmpty() const { return mLatitude == kUnset || mLongitude == kUnset; }
    bool haveMediaTime() const { return !mMediaTime.isEmpty(); }
    bool valid(GpsValidType_t type) const;
    double distanceTo(const VGpsData& other, Unit_t unit) const;
    QString satellitePrns(int count) const;
    static QString validTypeToString(GpsValidType_t type);

    // NMEA: one sentence set (sentences without or with "$") into this fix.
    bool parseNmea(const QString& text);
    bool parseNmea(const QByteArray& utf8);
    // The sentence readers take one sentence without its "$".
    bool parseNmeaRmc(const QByteArray& sentence);
    bool parseNmeaGga(const QByteArray& sentence);
    bool parseNmeaGsa(const QByteArray& sentence);
    bool parseNmeaGsv(const QByteArray& sentence);
    bool parseNmeaVtg(const QByteArray& sentence);
    bool parseNmeaGll(const QByteArray& sentence);
    bool parseNmeaEmt(const QByteArray& sentence);
    bool parseLatitudeAndLongitude(const VNmeaFields& fields, int k);

    // GPX: one track point or waypoint element into this fix.
    bool parseGpxTrackpointElement(const QDomElement& element);
    bool parseGpxWaypointElement(const QDomElement& element);
    static QString parseGpxElementString(const QDomElement& element, const QString& name);
    static int parseGpxElementInt(const QDomElement& element, const QString& name, int defaultValue);
    static double parseGpxElementFloat(const QDomElement& element, const QString& name, double defaultValue);
    // The reader behind both element forms, on a point gathered from a stream.
    bool parseGpxPoint(const VGpxPoint& point, bool trackPoint);

    // Speed of a fix that has none, estimated from its neighbour in the
    // track; a measured speed (0 included) is kept.
    bool emulateMissingData(VGpsTrack* track, int index);

    // One record of a GPS file format ("nmea", "nmea-raw", "gpx", "csv",
    // "txt", "debug-report"); empty for any other name.
    QString toString(const QString& format, bool metricUnits, bool includeMediaTime, bool reserved) const;
    // The "nmea" record with its sentences in the order a camera writes
    // them: RMC first. toString() puts GGA first where the fix has a time,
    // for readers that join a GGA with the RMC after it.
    QString toNmeaRmcFirst(bool includeMediaTime) const;

private:
    QString toText(const QString& format, bool metricUnits, bool includeMediaTime, bool rmcFirst) const;
    VMediaTime mMediaTime;
    QDateTime mDateTime;
    double mLatitude;
    double mLongitude;
    double mSpeed;
    double mCourse;
    double mVariation;
    double mAltitude;
    double mHeightOfGeoid;
    double mPositionDilution;
    double mHorizontalDilution;
    double mVerticalDilution;
    int mFixType;
    int mFixQuality;
    QChar mFixMode;
    bool mStatusValid;
    bool mIsFiller;
    bool mSpeedIsEstimate;
    QList<VGpsSatellite> mSatellites;
    int mSatellitesInViewCount;
    int mSatellitesTrackedCount;
    QByteArray mRawData;
    QString mLatestError;
    double mDistanceTravelled;
};

// Fixes move in memory as plain bytes (a track's list grows without copying each).
Q_DECLARE_TYPEINFO(VGpsData, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(VGpsSatellite, Q_PRIMITIVE_TYPE);
