// Reading NMEA and GPX text and track files into a track.
#include "VGpsTrack.h"
#include "VGpxPoint.h"

#include <QsLog.h>

#include <QFile>
#include <QXmlStreamReader>

#include <cstring>

namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Present but empty stays apart from absent (a null text).
QString nonNullText(const QString& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// Reads a GPX document as a stream: the fixes of every track segment, or the
// waypoints when the document has no track.
class GpxStreamReader
{
public:
    GpxStreamReader(VGpsTrack& track, QXmlStreamReader& xml)
        : mTrack(track), mXml(xml), mLimit(VGpsTrack::maxGpsPointsInTrack())
    {
    }

    bool read();

private:
    enum Outcome_t
    {
        Continue,
        Stop,
        Failed
    };

    bool parseError();
    void fail(const QString& text);
    Outcome_t readTrack();
    Outcome_t readSegment();
    void readPoint(VGpxPoint& point, bool trackPoint);
    QString elementText();
    bool addPoints(const QVector<VGpxPoint>& points, bool trackPoints);

    // The point loop of one segment (or of the waypoints).
    struct Loop
    {
        VGpsData previous;
        int index = 0;
    };
    bool addPoint(Loop& loop, const VGpxPoint& point, bool trackPoint);

    VGpsTrack& mTrack;
    QXmlStreamReader& mXml;
    const int mLimit;
};

bool GpxStreamReader::parseError()
{
    mTrack.clear();
    const QString text = QStringLiteral("Error parsing the GPX file: %1, line: %2, column: %3")
                             .arg(mXml.errorString())
                             .arg(mXml.lineNumber())
                             .arg(mXml.columnNumber());
    mTrack.setLatestError(text);
    QLOG_ERROR() << text;
    return false;
}

void GpxStreamReader::fail(const QString& text)
{
    mTrack.setLatestError(text);
    QLOG_ERROR() << text;
}

QString GpxStreamReader::elementText()
{
    return nonNullText(mXml.readElementText(QXmlStreamReader::IncludeChildElements));
}

void GpxStreamReader::readPoint(VGpxPoint& point, bool trackPoint)
{
    point.clear();
    const QXmlStreamAttributes attributes = mXml.attributes();
    if (attributes.hasAttribute(QLatin1String("lat")))
        point.lat = nonNullText(attributes.value(QLatin1String("lat")).toString());
    if (attributes.hasAttribute(QLatin1String("lon")))
        point.lon = nonNullText(attributes.value(QLatin1String("lon")).toString());

    while (mXml.readNextStartElement()) {
        const QStringRef name = mXml.qualifiedName();
        const int child = VGpxPoint::childIndex(name);
        if (child >= 0 && point.children[child].isNull()) {
            point.children[child] = elementText();
        } else if (trackPoint && !point.hasExtensions && name == QLatin1String("extensions")) {
            point.hasExtensions = true;
            while (mXml.readNextStartElement()) {
                const int extension = VGpxPoint::extensionIndex(mXml.qualifiedName());
                if (extension >= 0 && point.extensions[extension].isNull())
                    point.extensions[extension] = elementText();
                else
                    mXml.skipCurrentElement();
            }
        } else {
            mXml.skipCurrentElement();
        }
    }
}

bool GpxStreamReader::addPoint(Loop& loop, const VGpxPoint& point, bool trackPoint)
{
    VGpsData fix;
    const bool parsed = trackPoint ? fix.parseGpxPoint(point, true) : fix.parseGpxPoint(point, false);
    if (!parsed) {
        fail(QStringLiteral("GPX parsing failed. Reason: %1").arg(fix.latestError()));
        return false;
    }
    const bool afterFix = loop.index > 0 && !loop.previous.isEmpty();
    if (afterFix && loop.previous.dateTime().msecsTo(fix.dateTime()) <= 0) {
        QLOG_ERROR() << QStringLiteral("Error appending GPS point #%1: it was not recorded after the previous point.")
                            .arg(loop.index);
    } else {
        mTrack.append(fix);
        if (afterFix) {
            const int last = mTrack.count() - 1;
            mTrack.dataList()[last].emulateMissingData(&mTrack, last);
        }
    }
    loop.previous = fix;
    ++loop.index;
    return true;
}

GpxStreamReader::Outcome_t GpxStreamReader::readSegment()
{
    Loop loop;
    bool anyPoint = false;
    VGpxPoint point;
    while (mXml.readNextStartElement()) {
        if (mXml.qualifiedName() != QLatin1String("trkpt")) {
            mXml.skipCurrentElement();
            continue;
        }
        anyPoint = true;
        if (loop.index >= mLimit) {
            mXml.skipCurrentElement();
            continue;
        }
        readPoint(point, true);
        if (!addPoint(loop, point, true))
            return Failed;
    }
    if (mXml.hasError())
        return Failed;
    if (!anyPoint) {
        fail(QStringLiteral("GPX parsing failed. Reason: empty track segment found."));
        return Failed;
    }
    return Continue;
}

GpxStreamReader::Outcome_t GpxStreamReader::readTrack()
{
    bool anySegment = false;
    while (mXml.readNextStartElement()) {
        if (mXml.qualifiedName() != QLatin1String("trkseg")) {
            mXml.skipCurrentElement();
            continue;
        }
        anySegment = true;
        const Outcome_t outcome = readSegment();
        if (outcome != Continue)
            return outcome;
    }
    if (mXml.hasError())
        return Failed;
    return anySegment ? Continue : Stop;
}

bool GpxStreamReader::read()
{
    mTrack.clear();
    if (!mXml.readNextStartElement())
        return parseError();
    const QString rootName = mXml.qualifiedName().toString();
    if (rootName.compare(QLatin1String("gpx"), Qt::CaseInsensitive) != 0) {
        fail(QStringLiteral("GPX parsing failed. Reason: Incorrect document element name. Expected: %1, found: %2")
                 .arg(QStringLiteral("gpx"), rootName));
        return false;
    }

    bool sawTrack = false;
    bool stopped = false;
    QVector<VGpxPoint> waypoints;
    while (mXml.readNextStartElement()) {
        const QStringRef name = mXml.qualifiedName();
        if (stopped) {
            mXml.skipCurrentElement();
        } else if (name == QLatin1String("trk")) {
            sawTrack = true;
            waypoints.clear();
            const Outcome_t outcome = readTrack();
            if (outcome == Failed)
                return mXml.hasError() ? parseError() : false;
            stopped = outcome == Stop;
        } else if (name == QLatin1String("wpt") && !sawTrack) {
            waypoints.append(VGpxPoint());
            readPoint(waypoints.last(), false);
        } else {
            mXml.skipCurrentElement();
        }
    }
    // Read to the end, so that a malformed document fails as a whole.
    while (!mXml.atEnd() && !mXml.hasError())
        mXml.readNext();
    if (mXml.hasError())
        return parseError();

    if (!sawTrack) {
        if (waypoints.isEmpty()) {
            fail(QStringLiteral("GPX parsing failed. Reason: could not find any tracks or waypoints."));
            return false;
        }
        Loop loop;
        for (const VGpxPoint& point : qAsConst(waypoints)) {
            if (loop.index >= mLimit)
                break;
            if (!addPoint(loop, point, false))
                return false;
        }
    }
    return mTrack.count() > 0;
}
} // namespace

bool VGpsTrack::parseNmea(const QString& text)
{
    return parseNmea(text.toUtf8());
}

void VGpsTrack::appendNmeaSet(const char* begin, const char* end)
{
    VGpsData fix;
    if (fix.parseNmea(QByteArray(begin, int(end - begin)))) {
        append(fix);
        const int last = mData.size() - 1;
        mData[last].emulateMissingData(this, last);
    } else {
        QLOG_WARN() << "VGpsTrack::parseNmea(): failed to parse sentence set.";
    }
}

bool VGpsTrack::parseNmea(const QByteArray& text)
{
    QLOG_TRACE() << "VGpsTrack::parseNmea() called.";
    clear();
    const char* data = text.constData();
    const int size = text.size();
    QLOG_TRACE() << QStringLiteral("VGpsTrack::parseNmea(): found %1 NMEA sentences").arg(text.count('\n') + 1);

    // A sentence set runs from one "$GPRMC" line to the next; its lines are
    // trimmed and joined with line feeds.
    QByteArray set;
    set.reserve(1024);
    int start = 0;
    while (start <= size) {
        const char* newline = static_cast<const char*>(std::memchr(data + start, '\n', size_t(size - start)));
        const int end = newline ? int(newline - data) : size;
        const char* lineBegin = data + start;
        const char* lineEnd = data + end;
        while (lineBegin < lineEnd && isBlank(*lineBegin))
            ++lineBegin;
        while (lineEnd > lineBegin && isBlank(lineEnd[-1]))
            --lineEnd;
        if (lineEnd > lineBegin) {
            if (lineEnd - lineBegin >= 6 && std::memcmp(lineBegin, "$GPRMC", 6) == 0 && !set.isEmpty()) {
                appendNmeaSet(set.constData(), set.constData() + set.size());
                set.resize(0);
            }
            if (!set.isEmpty())
                set.append('\n');
            set.append(lineBegin, int(lineEnd - lineBegin));
        }
        start = end + 1;
    }
    if (!set.isEmpty())
        appendNmeaSet(set.constData(), set.constData() + set.size());
    QLOG_TRACE() << QStringLiteral("VGpsTrack::parseNmea(): finished parsing, found %1 track points").arg(count());
    return true;
}

bool VGpsTrack::parseGpx(const QString& text)
{
    QXmlStreamReader xml(text);
    xml.setNamespaceProcessing(false);
    return GpxStreamReader(*this, xml).read();
}

bool VGpsTrack::parseGpx(const QByteArray& utf8)
{
    QXmlStreamReader xml(utf8);
    xml.setNamespaceProcessing(false);
    return GpxStreamReader(*this, xml).read();
}

bool VGpsTrack::load(const QString& path, const QString& format)
{
    QLOG_TRACE() << QStringLiteral("VGpsTrack::load(%1) called.").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) {
        QLOG_ERROR() << "VGpsTrack::load(): no data loaded from file" << path;
        return false;
    }
    const QString chosen = format.isEmpty() ? VGeoUtils::gpsFormatFromPath(path) : format;
    bool outcome = false;
    if (chosen == QLatin1String("nmea") || chosen == QLatin1String("nmea-raw")) {
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty()) {
            QLOG_ERROR() << "VGpsTrack::load(): no data loaded from file" << path;
            return false;
        }
        parseNmea(bytes);
        outcome = true;
    } else if (chosen == QLatin1String("gpx")) {
        // Streamed from the file: a long track never sits in memory as text.
        QXmlStreamReader xml(&file);
        xml.setNamespaceProcessing(false);
        outcome = GpxStreamReader(*this, xml).read();
    } else if (chosen == QLatin1String("csv") || chosen == QLatin1String("txt")) {
        outcome = false;
    } else {
        return false;
    }
    setSynchronizedWithMovie(false);
    if (outcome && isEmpty()) {
        QLOG_ERROR() << "VGpsTrack::load(): no error registered, but the track is empty after loading.";
        return false;
    }
    setValidDataCounts();
    QLOG_INFO() << QStringLiteral("VGpsTrack::load() appended %1 track points.").arg(count());
    return outcome;
}
