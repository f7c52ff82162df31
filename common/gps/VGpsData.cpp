/*
 * Implements construction, copying and the derived answers of a single fix: whether it is usable
 * for a given purpose, its distance to another fix, its satellite PRN list, and the names of the
 * purposes. Validity and distance rely on the VGeoUtils range tests and distance formula, so the
 * rules for what counts as set, zero or in range come from there.
 */
#include "VGpsData.h"

// Every number starts as kUnset, and the satellite counts start as int(kUnset), which is -9999.
// These match the markers that isEmpty and the VGeoUtils tests treat as unset. A new fix is not
// status-valid, so it fails every purpose except ForExport.
VGpsData::VGpsData()
    : mLatitude(kUnset)
    , mLongitude(kUnset)
    , mSpeed(kUnset)
    , mCourse(kUnset)
    , mVariation(kUnset)
    , mAltitude(kUnset)
    , mHeightOfGeoid(kUnset)
    , mPositionDilution(kUnset)
    , mHorizontalDilution(kUnset)
    , mVerticalDilution(kUnset)
    , mFixType(0)
    , mFixQuality(-1)
    , mFixMode(QChar(0))
    , mStatusValid(false)
    , mIsFiller(false)
    , mSpeedIsEstimate(false)
    , mSatellitesInViewCount(int(kUnset))
    , mSatellitesTrackedCount(int(kUnset))
    , mDistanceTravelled(kUnset)
{
}

VGpsData::VGpsData(const VGpsData& other)
    : mMediaTime(other.mMediaTime)
    , mDateTime(other.mDateTime)
    , mLatitude(other.mLatitude)
    , mLongitude(other.mLongitude)
    , mSpeed(other.mSpeed)
    , mCourse(other.mCourse)
    , mVariation(other.mVariation)
    , mAltitude(other.mAltitude)
    , mHeightOfGeoid(other.mHeightOfGeoid)
    , mPositionDilution(other.mPositionDilution)
    , mHorizontalDilution(other.mHorizontalDilution)
    , mVerticalDilution(other.mVerticalDilution)
    , mFixType(other.mFixType)
    , mFixQuality(other.mFixQuality)
    , mFixMode(other.mFixMode)
    , mStatusValid(other.mStatusValid)
    , mIsFiller(other.mIsFiller)
    , mSpeedIsEstimate(other.mSpeedIsEstimate)
    , mSatellitesInViewCount(other.mSatellitesInViewCount)
    , mSatellitesTrackedCount(other.mSatellitesTrackedCount)
    , mRawData(other.mRawData)
    , mLatestError(other.mLatestError)
    , mDistanceTravelled(other.mDistanceTravelled)
{
}

VGpsData& VGpsData::operator=(const VGpsData& other)
{
    if (this == &other)
        return *this;
    mMediaTime = other.mMediaTime;
    mDateTime = other.mDateTime;
    mLatitude = other.mLatitude;
    mLongitude = other.mLongitude;
    mSpeed = other.mSpeed;
    mCourse = other.mCourse;
    mVariation = other.mVariation;
    mAltitude = other.mAltitude;
    mHeightOfGeoid = other.mHeightOfGeoid;
    mPositionDilution = other.mPositionDilution;
    mHorizontalDilution = other.mHorizontalDilution;
    mVerticalDilution = other.mVerticalDilution;
    mFixType = other.mFixType;
    mFixQuality = other.mFixQuality;
    mFixMode = other.mFixMode;
    mStatusValid = other.mStatusValid;
    mIsFiller = other.mIsFiller;
    mSpeedIsEstimate = other.mSpeedIsEstimate;
    mSatellitesInViewCount = other.mSatellitesInViewCount;
    mSatellitesTrackedCount = other.mSatellitesTrackedCount;
    mRawData = other.mRawData;
    mLatestError = other.mLatestError;
    mDistanceTravelled = other.mDistanceTravelled;
    return *this;
}

// Every purpose except ForExport also needs the status flag; ForExport asks only for an in-range,
// non-zero position. ForMap and GeoPosition test the same thing. Altitude and speed must be
// non-zero, so a fix standing still (speed 0) fails SpeedProfile. A distance travelled of 0 passes
// DistanceTravelledProfile. Unknown types give false.
bool VGpsData::valid(GpsValidType_t type) const
{
    switch (type) {
    case ValidField: return mStatusValid;
    case ForMap:
    case GeoPosition: return mStatusValid && VGeoUtils::isValidPosition(mLatitude, mLongitude);
    case ElevationProfile: return mStatusValid && VGeoUtils::validateGpsValue(GpsFieldAltitude, mAltitude, false);
    case SpeedProfile: return mStatusValid && VGeoUtils::validateGpsValue(GpsFieldSpeed, mSpeed, false);
    case DistanceTravelledProfile:
        return mStatusValid && VGeoUtils::validateGpsValue(GpsFieldDistanceTravelled, mDistanceTravelled, true);
    case ForExport: return VGeoUtils::isValidPosition(mLatitude, mLongitude);
    default: return false;
    }
}

// Returns kUnset unless both fixes pass ForMap. The formula is symmetric, so the order in which
// the two positions are passed does not change the result.
double VGpsData::distanceTo(const VGpsData& other, Unit_t unit) const
{
    if (!valid(ForMap) || !other.valid(ForMap))
        return kUnset;
    return VGeoUtils::trigonometricGeoDistance(other.mLatitude, other.mLongitude, mLatitude, mLongitude, unit);
}

// A negative count lists every satellite. Each slot is a comma-separated field, left empty for an
// empty satellite or for a position past the end of the list. For example, count 3 with satellites
// 7 and empty gives "07,,". PRNs are zero-padded to two digits.
QString VGpsData::satellitePrns(int count) const
{
    if (count < 0)
        count = mSatellites.size();
    QString result;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            result += QLatin1Char(',');
        if (i < mSatellites.size() && !mSatellites.at(i).isEmpty())
            result += QStringLiteral("%1").arg(mSatellites.at(i).prnNumber(), 2, 10, QLatin1Char('0'));
    }
    return result;
}

// Unknown types give empty text.
QString VGpsData::validTypeToString(GpsValidType_t type)
{
    switch (type) {
    case ValidField: return QStringLiteral("ValidField");
    case ForMap: return QStringLiteral("ForMap");
    case ElevationProfile: return QStringLiteral("ElevationProfile");
    case SpeedProfile: return QStringLiteral("SpeedProfile");
    case DistanceTravelledProfile: return QStringLiteral("DistanceTravelledProfile");
    case ForExport: return QStringLiteral("ForExport");
    case GeoPosition: return QStringLiteral("GeoPosition");
    default: return QString();
    }
}
