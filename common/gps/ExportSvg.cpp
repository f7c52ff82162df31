/*
 * Turns a GPS track into an SVG inset and raster pictures of it. The constructor copies the track
 * and loads digit pictures from resources. trackAsSvg projects the fixes to UTM once (generate,
 * normalise, smooth), caching the points in mMercatorX/mMercatorY and mCoordinatesString, and
 * fills the template's placeholders. embedNumerics then draws the read-out values digit by digit
 * from the embedded pictures. renderSvgTrackAsImage writes the SVG, renders it at double size,
 * then scales and saves it; renderTrackAsImages repeats this per index and deletes everything it
 * wrote on the first failure.
 */
#include "ExportSvg.h"
#include "VAppSettings.h"
#include "VModalResponder.h"
#include "VGeoUtils.h"
#include "VStringUtils.h"
#include "VUtm.h"

#include <QsLog.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <cmath>

namespace {
// Test hook: when set, writeFile asks it before each write, and a false answer makes that write
// fail without touching the file.
ExportSvg::WriteGate sWriteGate = nullptr;

// Sentinel from coordinatesToString when every point collapses into one; trackAsSvg compares
// against it to detect a stationary track.
const QString kNoCoordinates = QStringLiteral("no_coordinates");
// Marker in the main template that embedNumerics replaces with the whole numerics template.
const QString kNumericsMarker = QStringLiteral("<!--NUMERICS-->");
// Substituted for a "><!--SHOW_...-->" marker, so the element gains display="none" just before its
// closing '>'.
const QString kHidden = QStringLiteral("display=\"none\" >");

// Between the steps of a long drawing the window stays alive; what runs here
// is not the drawing's work (a session task's "no boxes" does not cover it).
void letEventsRun()
{
    if (QCoreApplication::instance())
        VModalResponder::processEvents();
}

QString withSeparator(QString folder)
{
    // Either separator counts, so a folder already ending in '\' does not get a second separator.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

QString placeName(int place)
{
    // A place is a power of ten for an integer digit, 0 for the decimal point and -1 for tenths.
    if (place == 0)
        return QStringLiteral("POINT");
    if (place == -1)
        return QStringLiteral("TENTH");
    return QString::number(place);
}

QString placeholder(int slot, int place)
{
    // For example, placeholder(2, 100) gives "__IMAGE_DATA2_100__" and placeholder(1, -1) gives
    // "__IMAGE_DATA1_TENTH__".
    return QStringLiteral("__IMAGE_DATA%1_%2__").arg(slot).arg(placeName(place));
}

const QList<int> kThreePlaces = {100, 10, 1, 0, -1};
const QList<int> kFivePlaces = {10000, 1000, 100, 10, 1, 0, -1};
} // namespace

// Outside any namespace: the resource initialiser is a global function.
static void initInsetResources()
{
    Q_INIT_RESOURCE(gps_inset_resources);
}

ExportSvg::ExportSvg(const VGpsTrack* track, bool metricUnits, int pathWidth, int pathHeight, int svgWidth,
                     int svgHeight)
    : mPathWidth(pathWidth)
    , mPathHeight(pathHeight)
    , mSvgWidth(svgWidth)
    , mSvgHeight(svgHeight)
    , mMetricUnits(metricUnits)
{
    // Registers the resource before the ":/svgDigits" files below are read.
    initInsetResources();
    // A null track leaves mTrack empty, so every later index check fails.
    if (track)
        mTrack = *track;
    // Pictures are stored in digit order, so digitPicture can index mEmbeddedDigits by digit
    // value.
    for (int digit = 0; digit <= 9; ++digit)
        mEmbeddedDigits.append(VStringUtils::readStringFromFile(QStringLiteral(":/svgDigits/embedded0%1.txt").arg(digit)));
    mEmbeddedBlank = VStringUtils::readStringFromFile(QStringLiteral(":/svgDigits/embeddedBlank.txt"));
    mEmbeddedMinus = VStringUtils::readStringFromFile(QStringLiteral(":/svgDigits/embeddedMinus.txt"));
    mEmbeddedPoint = VStringUtils::readStringFromFile(QStringLiteral(":/svgDigits/embeddedPoint.txt"));
}

void ExportSvg::setWriteGateForTests(WriteGate gate)
{
    sWriteGate = gate;
}

QString ExportSvg::sequenceName(const QString& prefix, int index)
{
    // Zero-padded to six digits: sequenceName("gps", 42) gives "gps000042". Indexes above 999999
    // get more digits.
    return prefix + QStringLiteral("%1").arg(index, 6, 10, QLatin1Char('0'));
}

int ExportSvg::maxSvgScaleLimit()
{
    // The setting is read as a float and truncated, so 8.7 gives 8; the result is kept within
    // 1..20.
    const int limit = int(VAppSettings::applicationValue(QStringLiteral("MaxSvgScale"), 8).toFloat());
    return qBound(1, limit, 20);
}

QString ExportSvg::defaultFolder()
{
    // A private per-user folder: a fixed name in the shared temporary folder
    // could be taken over by another user.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Travlen/");
    // An empty result tells callers to stop.
    if (!QDir().mkpath(folder)) {
        QLOG_ERROR() << "ExportSvg: cannot create the folder" << folder;
        return QString();
    }
    // The folder is restricted to its owner on every call, including when it already existed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// ---- projection -------------------------------------------------------------

void ExportSvg::generateMercatorValues()
{
    // Minima start at a large value so the first projected point replaces them.
    mMaxX = mMaxY = 0;
    mMinX = mMinY = 99999999.0;
    mMercatorX.clear();
    mMercatorY.clear();

    // The first valid fix seeds the position, so invalid fixes before it reuse that position
    // instead of 0,0.
    double latitude = 0, longitude = 0;
    for (int i = 0; i < mTrack.count(); ++i) {
        if (mTrack.at(i).valid(ForMap)) {
            latitude = mTrack.at(i).latitude();
            longitude = mTrack.at(i).longitude();
            break;
        }
    }
    QLOG_DEBUG() << "Calculated UTM position(Northing, Easting, Zone):  ";
    // Every fix adds exactly one point, repeating the last valid position when invalid, so point
    // indexes stay aligned with track indexes.
    for (int i = 0; i < mTrack.count(); ++i) {
        const VGpsData& fix = mTrack.at(i);
        if (fix.valid(ForMap)) {
            latitude = fix.latitude();
            longitude = fix.longitude();
        }
        double northing = 0, easting = 0;
        // The zone is only logged; each fix is projected in its own zone's coordinates.
        const QString zone = LLtoUTM(kEllipsoidWgs84, latitude, longitude, northing, easting);
        // Points are truncated to whole metres, while the extremes keep the fractional values.
        mMercatorY.append(int(northing));
        mMercatorX.append(int(easting));
        mMaxY = qMax(mMaxY, northing);
        mMaxX = qMax(mMaxX, easting);
        mMinY = qMin(mMinY, northing);
        mMinX = qMin(mMinX, easting);
        QLOG_DEBUG() << northing << easting << zone;
    }
}

void ExportSvg::normalizeMercatorValues()
{
    const int limit = maxSvgScaleLimit();
    // A range of at least 1 avoids dividing by zero for a single point or a straight north–south
    // or east–west line.
    const double rangeX = qMax(1.0, mMaxX - mMinX);
    const double rangeY = qMax(1.0, mMaxY - mMinY);
    // This leaves a 60-pixel margin. For a 300x200 path and a 1000 m by 400 m range: min(240/1000,
    // 140/400) = 0.24. A path under 60 pixels gives a negative scale, which falls back to 1.
    double scale = qMin((mPathWidth - 60) / rangeX, (mPathHeight - 60) / rangeY);
    if (scale < 0)
        scale = 1;
    // The settings limit stops a very short track from being magnified further.
    scale = qMin(double(limit), scale);

    QLOG_DEBUG() << "Normalized Mercator values";
    for (int i = 0; i < mMercatorX.size(); ++i) {
        // Offsets from the minimum, so coordinates run from 0 to range times scale.
        mMercatorX[i] = int((mMercatorX.at(i) - mMinX) * scale);
        mMercatorY[i] = int((mMercatorY.at(i) - mMinY) * scale);
        QLOG_DEBUG() << mMercatorX.at(i) << mMercatorY.at(i);
    }
    // Centres the drawn extent. With width 300 and an extent of 240: (300 - 240) * 0.5 + 10 = 40.
    mInsetX = int((mPathWidth - rangeX * scale) * 0.5 + 10);
    mInsetY = int((mPathHeight - rangeY * scale) * 0.5);
}

void ExportSvg::smoothMercatorValues()
{
    QLOG_DEBUG() << "'Smoothed Mercator values";
    // Each interior point moves to 80% of the way from its already smoothed predecessor; 0, 10, 20
    // becomes 0, 8, 20. The first and last points are never moved.
    for (int i = 0; i + 2 < mMercatorX.size(); ++i) {
        mMercatorX[i + 1] = int(mMercatorX.at(i) + 0.8 * (mMercatorX.at(i + 1) - mMercatorX.at(i)));
        mMercatorY[i + 1] = int(mMercatorY.at(i) + 0.8 * (mMercatorY.at(i + 1) - mMercatorY.at(i)));
        QLOG_DEBUG() << mMercatorX.at(i + 1) << mMercatorY.at(i + 1);
    }
}

void ExportSvg::clearMercatorPoints()
{
    mMercatorX.clear();
    mMercatorY.clear();
    // The cached string is derived from these points; the cleared flag makes the next trackAsSvg
    // project again.
    mCoordinatesString.clear();
    mMercatorValuesGenerated = false;
}

// ---- point list -------------------------------------------------------------

QString ExportSvg::coordinateToString(int index) const
{
    if (!hasFix(index))
        return QString();
    // Formatted as "x, y", the form the points list uses.
    return QStringLiteral("%1, %2").arg(mMercatorX.at(index)).arg(mMercatorY.at(index));
}

void ExportSvg::pointStrings(int index, QString& x, QString& y, int dx, int dy) const
{
    if (!hasFix(index))
        return;
    x = QString::number(mMercatorX.at(index) + dx);
    y = QString::number(mMercatorY.at(index) + dy);
}

void ExportSvg::startAndEndPointStrings(QString& startX, QString& startY, QString& endX, QString& endY) const
{
    pointStrings(0, startX, startY, 0, 0);
    // The end point is the last projected point, which is the last fix of the track.
    pointStrings(mMercatorX.size() - 1, endX, endY, 0, 0);
}

QString ExportSvg::coordinatesToString()
{
    // A non-empty result is cached until clearMercatorPoints; an empty result is recomputed on
    // each call.
    if (!mCoordinatesString.isEmpty())
        return mCoordinatesString;
    const int count = qMin(mMercatorX.size(), mMercatorY.size());
    if (count == 0)
        return QString();

    // The first pass counts points at least a diagonal step apart (squared distance 2 or more)
    // from the last counted one. A single such point means the track never moved.
    int distinct = 0;
    int lastX = 0, lastY = 0;
    for (int i = 0; i < count; ++i) {
        const int dx = mMercatorX.at(i) - lastX, dy = mMercatorY.at(i) - lastY;
        if (i == 0 || dx * dx + dy * dy >= 2) {
            ++distinct;
            lastX = mMercatorX.at(i);
            lastY = mMercatorY.at(i);
        }
    }
    if (distinct == 1) {
        mCoordinatesString = kNoCoordinates;
        return mCoordinatesString;
    }

    // The second pass keeps a point only when it is more than 2 units from the last kept point on
    // either axis. Prepending reverses the order, giving " xN, yN ... x0, y0" with a space before
    // each pair.
    QStringList kept; // newest first
    for (int i = 0; i < count; ++i) {
        if (i == 0 || qAbs(mMercatorY.at(i) - lastY) > 2 || qAbs(mMercatorX.at(i) - lastX) > 2) {
            lastX = mMercatorX.at(i);
            lastY = mMercatorY.at(i);
            kept.prepend(QLatin1Char(' ') + coordinateToString(i));
        }
    }
    mCoordinatesString = kept.join(QString());
    return mCoordinatesString;
}

void ExportSvg::appendCoordinatesToString(QString& text)
{
    text += coordinatesToString();
}

// ---- templates ---------------------------------------------------------------

QString ExportSvg::templateText(const QString& name) const
{
    // A file of the same name in the app data folder overrides the built-in resource.
    const QString dataLocation = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString overridePath = dataLocation + QLatin1Char('/') + name;
    if (!dataLocation.isEmpty() && QFileInfo(overridePath).isFile())
        return VStringUtils::readStringFromFile(overridePath);
    return VStringUtils::readStringFromFile(QStringLiteral(":/export_svg/") + name);
}

QString ExportSvg::loadSvgTemplate(bool speed, bool elevation, bool distance, bool path)
{
    Q_UNUSED(speed)
    if (mSvgTemplate.isEmpty())
        mSvgTemplate = templateText(path ? QStringLiteral("gpsPathSvgTemplate.svg")
                                         : QStringLiteral("numericsOnlyGpsPathSvgTemplate.svg"));
    if (mNumericsTemplate.isEmpty()) {
        // Template 2 only for elevation without distance: speed with elevation gives 2, distance
        // alone gives 1.
        mNumericsTemplateIndex = (elevation && !distance) ? 2 : 1;
        const QString name = path ? QStringLiteral("numericsSvgTemplate_%1.svg") : QStringLiteral("numericsOnlySvgTemplate_%1.svg");
        mNumericsTemplate = templateText(name.arg(mNumericsTemplateIndex));
    }
    return mSvgTemplate;
}

// ---- the SVG -------------------------------------------------------------------

QString ExportSvg::trackAsSvg(int index, bool speed, bool elevation, bool distance, bool path)
{
    const bool anyValue = speed || elevation || distance;
    // A numerics-only picture is 12 pixels high before any read-out band.
    if (!path)
        mSvgHeight = 12;
    // Projection runs once until clearMercatorPoints, letting events run between the steps.
    if (path && !mMercatorValuesGenerated) {
        generateMercatorValues();
        letEventsRun();
        normalizeMercatorValues();
        letEventsRun();
        smoothMercatorValues();
        letEventsRun();
        mMercatorValuesGenerated = true;
    }

    QString svg = loadSvgTemplate(speed, elevation, distance, path);
    // The read-out band is only added for a fix that exists (see renderSvgTrackAsImage).
    const int height = mSvgHeight + ((anyValue && indexInTrack(index)) ? 68 : 0);
    svg.replace(QLatin1String("__SVG_WIDTH__"), QString::number(mSvgWidth));
    svg.replace(QLatin1String("__SVG_HEIGHT__"), QString::number(height));
    svg.replace(QLatin1String("__PATH_WIDTH__"), QString::number(mPathWidth));
    svg.replace(QLatin1String("__PATH_HEIGHT__"), QString::number(mPathHeight));
    // The numerics-only template has no path placeholders.
    if (!path)
        return svg;

    const bool hasCurrent = hasFix(index);
    if (!hasCurrent) {
        // No current point: drop the marker group.
        const QString open = QStringLiteral("<g id=\"CURRENT_POINT\">");
        // Removes from the group's opening tag through the first "</g>" after it.
        const int start = svg.indexOf(open);
        if (start >= 0) {
            const int end = svg.indexOf(QLatin1String("</g>"), start);
            if (end >= 0)
                svg.remove(start, end + 4 - start);
        }
    }

    QString points = coordinatesToString();
    const bool stationary = points == kNoCoordinates;
    // A stationary track is drawn as the single point 0,0.
    if (stationary)
        points = QStringLiteral("%1, %2").arg(0).arg(0);
    svg.replace(QLatin1String("__POINTS_LIST__"), points);
    svg.replace(QLatin1String("__INSET_X__"), QString::number(mInsetX));
    svg.replace(QLatin1String("__INSET_Y__"), QString::number(mInsetY));

    QString currentX, currentY, startX, startY, endX, endY;
    QString current;
    if (stationary || mMercatorX.isEmpty()) {
        // Nothing to show but the background: the circles go outside the picture.
        current = points;
        currentX = QStringLiteral("0");
        currentY = QStringLiteral("-29");
        startX = startY = endX = endY = QStringLiteral("-400");
    } else {
        if (hasCurrent) {
            current = coordinateToString(index);
            // The marker is placed 29 units up and left of the fix.
            pointStrings(index, currentX, currentY, -29, -29);
        }
        startAndEndPointStrings(startX, startY, endX, endY);
    }
    svg.replace(QLatin1String("__CURRENT_POINT_X__"), currentX);
    svg.replace(QLatin1String("__CURRENT_POINT_Y__"), currentY);
    svg.replace(QLatin1String("__CURRENT_POINT__"), current);
    svg.replace(QLatin1String("__START_POINT_X__"), startX);
    svg.replace(QLatin1String("__START_POINT_Y__"), startY);
    svg.replace(QLatin1String("__END_POINT_X__"), endX);
    svg.replace(QLatin1String("__END_POINT_Y__"), endY);
    return svg;
}

void ExportSvg::setupNumerics(int index, bool speed, bool elevation, bool distance)
{
    // DATA1 stays shown even when nothing is selected, then with value 0 and no units.
    mShowData1 = true;
    mShowData2 = mShowData3 = false;
    mData1Units.clear();
    mData2Units.clear();
    mData3Units.clear();
    mData1Value = mData2Value = mData3Value = 0;
    // DATA2 defaults to five digits; only speed with distance switches it to three.
    mData2Digits = 5;
    if (!indexInTrack(index))
        return;

    const VGpsData& fix = mTrack.at(index);
    double speedValue, elevationValue, distanceValue;
    QString speedUnits, elevationUnits, distanceUnits;
    if (mMetricUnits) {
        speedValue = VGeoUtils::convert(fix.speed(), UnitMetersPerSecond, UnitKilometersPerHour);
        // Metric elevation stays in metres, with no conversion.
        elevationValue = fix.altitude();
        distanceValue = VGeoUtils::convert(fix.distanceTravelled(), UnitMeters, UnitKilometers);
        speedUnits = QObject::tr("KPH", "kilometers per hour, label in gps inset of movie");
        elevationUnits = QObject::tr("METERS", "kilometers per hour, label in gps inset of movie");
        distanceUnits = QObject::tr("KM", "kilometers traveled, label in gps inset of movie");
    } else {
        speedValue = VGeoUtils::convert(fix.speed(), UnitMetersPerSecond, UnitMilesPerHour);
        elevationValue = VGeoUtils::convert(fix.altitude(), UnitMeters, UnitFeet);
        distanceValue = VGeoUtils::convert(fix.distanceTravelled(), UnitMeters, UnitMiles);
        speedUnits = QObject::tr("MPH", "miles per hour, label in gps inset of movie");
        elevationUnits = QObject::tr("FEET", "kilometers per hour, label in gps inset of movie");
        distanceUnits = QObject::tr("MILES", "miles travel, label in gps inset of movie");
    }

    // Fill from DATA1 (the last slot, always shown) towards DATA3.
    struct Value
    {
        double value;
        QString units;
    };
    QList<Value> values; // in slot order DATA1, DATA2, DATA3
    // Slots fill in the order distance, elevation, speed. With all three: DATA1 distance, DATA2
    // elevation, DATA3 speed.
    if (distance)
        values.append({distanceValue, distanceUnits});
    if (elevation)
        values.append({elevationValue, elevationUnits});
    if (speed)
        values.append({speedValue, speedUnits});
    if (speed && elevation && !distance) {
        // Template 2: elevation in the wide DATA1 slot, speed in DATA2.
        values = {{elevationValue, elevationUnits}, {speedValue, speedUnits}};
    }
    // Here DATA2 holds speed, and embedNumerics hides its extra digits.
    if (speed && !elevation && distance)
        mData2Digits = 3;

    if (!values.isEmpty()) {
        mData1Value = values.at(0).value;
        mData1Units = values.at(0).units;
    }
    if (values.size() > 1) {
        mShowData2 = true;
        mData2Value = values.at(1).value;
        mData2Units = values.at(1).units;
    }
    if (values.size() > 2) {
        mShowData3 = true;
        mData3Value = values.at(2).value;
        mData3Units = values.at(2).units;
    }
}

QString ExportSvg::digitPicture(QChar character) const
{
    if (character == QLatin1Char('-'))
        return mEmbeddedMinus;
    if (character.isDigit()) {
        const int digit = character.digitValue();
        if (digit >= 0 && digit < mEmbeddedDigits.size())
            return mEmbeddedDigits.at(digit);
    }
    // Spaces from padding, and anything else that is neither digit nor minus, draw as blank.
    return mEmbeddedBlank;
}

QString ExportSvg::embeddedDigitTextAt(int place, double value) const
{
    // Tenths come from the fraction rounded by adding 0.05 and are clamped to 0..9, so negative
    // values show tenths of 0. For 12.37: text "   12", tenths int(4.2) = 4.
    const double integerPart = std::trunc(value);
    const QString integerText = QStringLiteral("%1").arg(integerPart, 5, 'f', 0, QLatin1Char(' '));
    const int tenths = qBound(0, int((value - integerPart + 0.05) * 10), 9);

    if (place == 0)
        return mEmbeddedPoint;
    // Values needing more than five characters, such as 100000 or -10000, show 9 in every digit
    // place, tenths included. The point is checked first.
    if (integerText.size() > 5)
        return digitPicture(QLatin1Char('9'));
    if (place == -1)
        return digitPicture(QChar(QLatin1Char('0' + tenths)));
    int digits = 0;
    // Counts the digits of the place (10000 gives 5), so position 0 is the leftmost character. For
    // 12.37, place 10 gives position 3 ('1') and place 100 gives position 2 (a blank).
    for (int p = place; p > 0; p /= 10)
        ++digits;
    const int position = 5 - digits;
    if (position < 0 || position >= integerText.size())
        return mEmbeddedBlank;
    return digitPicture(integerText.at(position));
}

void ExportSvg::fillPlaces(QString& svg, int slot, const QList<int>& places, double value) const
{
    // replace substitutes every occurrence of a placeholder.
    for (int place : places)
        svg.replace(placeholder(slot, place), embeddedDigitTextAt(place, value));
}

void ExportSvg::blankPlaces(QString& svg, int slot, const QList<int>& places) const
{
    for (int place : places)
        svg.replace(placeholder(slot, place), mEmbeddedBlank);
}

void ExportSvg::embedNumerics(QString& svg, int index, bool speed, bool elevation, bool distance)
{
    // Needs the numerics template loaded by loadSvgTemplate; without the marker, none of the
    // replacements below find anything.
    svg.replace(kNumericsMarker, mNumericsTemplate);
    setupNumerics(index, speed, elevation, distance);
    svg.replace(QLatin1String("__DATA1_UNITS___"), mData1Units);
    svg.replace(QLatin1String("__DATA2_UNITS___"), mData2Units);
    svg.replace(QLatin1String("__DATA3_UNITS___"), mData3Units);

    if (mShowData3) {
        fillPlaces(svg, 3, kThreePlaces, mData3Value);
    } else {
        blankPlaces(svg, 3, kThreePlaces);
        svg.replace(QLatin1String("><!--SHOW_DATA3-->"), kHidden);
    }

    // Template 1 gives DATA2 five places and DATA1 three; template 2 swaps them.
    const QList<int>& data2Places = mNumericsTemplateIndex == 1 ? kFivePlaces : kThreePlaces;
    const QList<int>& data1Places = mNumericsTemplateIndex == 1 ? kThreePlaces : kFivePlaces;
    if (mShowData2) {
        fillPlaces(svg, 2, data2Places, mData2Value);
        // With three-digit speed in template 1, the element marked for all digits is hidden.
        if (mNumericsTemplateIndex == 1 && mData2Digits == 3)
            svg.replace(QLatin1String("/><!--SHOW_DATA2_ALLDIGITS-->"), QLatin1String("display=\"none\" />"));
    } else {
        blankPlaces(svg, 2, data2Places);
        svg.replace(QLatin1String("><!--SHOW_DATA2-->"), kHidden);
    }
    fillPlaces(svg, 1, data1Places, mData1Value);
}

// ---- files ---------------------------------------------------------------------

bool ExportSvg::writeFile(const QString& path, const QByteArray& bytes) const
{
    // The gate is asked before opening, so a refused path is not truncated.
    if (sWriteGate && !sWriteGate(path))
        return false;
    // A plain write: a sequence has thousands of pictures, and a flush to disk
    // for each would dominate; a failed picture is removed by the caller.
    QFile file(path);
    // A short write counts as failure and may leave a partial file, which callers remove.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // Closing flushes, so errors raised by the flush are caught here.
    return file.error() == QFileDevice::NoError;
}

QString ExportSvg::renderSvgTrackAsImage(int index, bool speed, bool elevation, bool distance, bool path,
                                         double scale, const QString& baseName, const QString& folder,
                                         const QString& extension)
{
    // A given folder is used as-is and must already end with a separator; renderTrackAsImages
    // passes one that does.
    const QString directory = folder.isEmpty() ? defaultFolder() : folder;
    if (directory.isEmpty())
        return QString();
    const QString name = baseName.isEmpty() ? QStringLiteral("gpsDataImage") : baseName;
    QString suffix = extension.isEmpty() ? QStringLiteral("png") : extension;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    const QString svgPath = directory + name + QStringLiteral(".svg");
    const QString imagePath = directory + name + QLatin1Char('.') + suffix;

    // Loads the templates before the numerics-only branch reads mSvgTemplate directly.
    loadSvgTemplate(speed, elevation, distance, path);
    QString svg;
    if (path) {
        svg = trackAsSvg(index, speed, elevation, distance, path);
    } else {
        svg = mSvgTemplate;
        mSvgHeight = 12;
    }
    // A fix outside the track has no read-outs.
    const bool numerics = index != -1 && indexInTrack(index) && (speed || elevation || distance);
    if (numerics)
        embedNumerics(svg, index, speed, elevation, distance);

    // Old files go first, so a failed render leaves no stale picture under the same name.
    QFile::remove(svgPath);
    const QByteArray svgBytes = svg.toUtf8();
    if (!writeFile(svgPath, svgBytes)) {
        QLOG_ERROR() << "ExportSvg: cannot write" << svgPath;
        QFile::remove(svgPath);
        return QString();
    }
    letEventsRun();

    const int width = mSvgWidth;
    const int height = mSvgHeight + (numerics ? 68 : 0);
    // Premultiplied: the painter's own format, several times faster to draw
    // into than plain ARGB32, with the same saved pixels.
    QImage image(width * 2, height * 2, QImage::Format_ARGB32_Premultiplied);
    // Alpha 204 of 255 gives the background 80% opacity.
    image.fill(QColor(0, 0, 0, 204));
    {
        // The scope ends the painter before the image is scaled. The renderer parses the same
        // bytes that were written.
        QSvgRenderer renderer(svgBytes);
        QPainter painter(&image);
        renderer.render(&painter);
    }
    letEventsRun();

    QFile::remove(imagePath);
    // A scale of 0 or below gives a null image, which is treated as failure below.
    const QImage scaled = image.scaled(int(width * scale), int(height * scale), Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
    QByteArray imageBytes;
    {
        QBuffer buffer(&imageBytes);
        buffer.open(QIODevice::WriteOnly);
        // The image format comes from the suffix, so an unsupported suffix makes the save fail.
        if (scaled.isNull() || !scaled.save(&buffer, suffix.toLatin1().constData()))
            imageBytes.clear();
    }
    if (imageBytes.isEmpty() || !writeFile(imagePath, imageBytes)) {
        QLOG_ERROR() << "ExportSvg: cannot write" << imagePath;
        QFile::remove(imagePath);
        return QString();
    }
    letEventsRun();
    return imagePath;
}

QString ExportSvg::renderTrackAsImages(const QString& folder, bool speed, bool elevation, bool distance, bool path,
                                       double scale, const QString& extension, const QString& prefix,
                                       const QVector<int>& indexes)
{
    QString directory;
    bool created = false;
    if (folder.isEmpty()) {
        directory = defaultFolder();
        if (directory.isEmpty())
            return QString();
    } else {
        directory = withSeparator(folder);
        // Records whether this call created the folder, so it is removed on failure only then.
        created = !QFileInfo(directory).isDir();
        if (!QDir().mkpath(directory)) {
            QLOG_ERROR() << "ExportSvg: cannot create the folder" << directory;
            return QString();
        }
    }

    // Forces reprojection and a fresh points list for this run.
    clearMercatorPoints();
    QString suffix = extension.isEmpty() ? QStringLiteral("png") : extension;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    QStringList written;
    QVector<int> wanted = indexes;
    // An empty list means every fix of the track.
    if (indexes.isEmpty()) {
        wanted.reserve(mTrack.count());
        for (int i = 0; i < mTrack.count(); ++i)
            wanted.append(i);
    }
    for (const int i : qAsConst(wanted)) {
        // Indexes outside the track are skipped silently.
        if (!indexInTrack(i))
            continue;
        const QString baseName = sequenceName(prefix, i);
        const QString picture = renderSvgTrackAsImage(i, speed, elevation, distance, path, scale, baseName,
                                                      directory, extension);
        // Names are recorded before the result is checked, so the failing picture's files are
        // removed too.
        written << directory + baseName + QStringLiteral(".svg") << directory + baseName + QLatin1Char('.') + suffix;
        if (picture.isEmpty()) {
            QLOG_ERROR() << "ExportSvg: the picture sequence stopped at" << i << "in" << directory;
            for (const QString& file : qAsConst(written))
                QFile::remove(file);
            // rmdir removes the folder only if it is empty.
            if (created)
                QDir().rmdir(directory);
            return QString();
        }
    }
    // The returned folder ends with a separator when one was given.
    return directory;
}
