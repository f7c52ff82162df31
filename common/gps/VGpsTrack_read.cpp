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
    void readText(VGpxPoint& point, int slot);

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

// The text of the current element and of the elements inside it.
void GpxStreamReader::readText(VGpxPoint& point, int slot)
{
    point.begin(slot);
    int depth = 1;
    while (depth > 0 && !mXml.atEnd()) {
        switch (mXml.readNext()) {
        case QXmlStreamReader::Characters: point.add(slot, mXml.text()); break;
        case QXmlStreamReader::StartElement: ++depth; break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Invalid: return;
        default: break;
        }
    }
}

void GpxStreamReader::readPoint(VGpxPoint& point, bool trackPoint)
{
    point.clear();
    const QXmlStreamAttributes attributes = mXml.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringRef name = attribute.qualifiedName();
        const int slot = name == QLatin1String("lat") ? VGpxPoint::Lat
                                                     : (name == QLatin1String("lon") ? VGpxPoint::Lon : -1);
        if (slot >= 0 && !point.has(slot)) {
            point.begin(slot);
            point.add(slot, attribute.value());
        }
    }

    while (mXml.readNextStartElement()) {
        const QStringRef name = mXml.qualifiedName();
        const int child = VGpxPoint::childSlot(name);
        if (child >= 0 && !point.has(child)) {
            readText(point, child);
        } else if (trackPoint && !point.hasExtensions && name == QLatin1String("extensions")) {
            point.hasExtensions = true;
            while (mXml.readNextStartElement()) {
                const int extension = VGpxPoint::extensionSlot(mXml.qualifiedName());
                if (extension >= 0 && !point.has(extension))
                    readText(point, extension);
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

// A sentence set runs from one "$GPRMC" line to the next; its lines are
// trimmed and joined with line feeds.
void VGpsTrack::addNmeaLine(QByteArray& set, const char* lineBegin, const char* lineEnd)
{
    while (lineBegin < lineEnd && isBlank(*lineBegin))
        ++lineBegin;
    while (lineEnd > lineBegin && isBlank(lineEnd[-1]))
        --lineEnd;
    if (lineEnd == lineBegin)
        return;
    if (lineEnd - lineBegin >= 6 && std::memcmp(lineBegin, "$GPRMC", 6) == 0 && !set.isEmpty()) {
        appendNmeaSet(set.constData(), set.constData() + set.size());
        set.resize(0);
    }
    if (!set.isEmpty())
        set.append('\n');
    set.append(lineBegin, int(lineEnd - lineBegin));
}

bool VGpsTrack::parseNmea(const QByteArray& text)
{
    QLOG_TRACE() << "VGpsTrack::parseNmea() called.";
    clear();
    const char* data = text.constData();
    const int size = text.size();
    QLOG_TRACE() << QStringLiteral("VGpsTrack::parseNmea(): found %1 NMEA sentences").arg(text.count('\n') + 1);
    QByteArray set;
    set.reserve(1024);
    int start = 0;
    while (start <= size) {
        const char* newline = static_cast<const char*>(std::memchr(data + start, '\n', size_t(size - start)));
        const int end = newline ? int(newline - data) : size;
        addNmeaLine(set, data + start, data + end);
        start = end + 1;
    }
    if (!set.isEmpty())
        appendNmeaSet(set.constData(), set.constData() + set.size());
    QLOG_TRACE() << QStringLiteral("VGpsTrack::parseNmea(): finished parsing, found %1 track points").arg(count());
    return true;
}

// The same reading straight from a file, a block at a time, so that a long
// log never sits in memory twice.
void VGpsTrack::parseNmeaFile(QIODevice& file)
{
    QLOG_TRACE() << "VGpsTrack::parseNmea() called.";
    clear();
    QByteArray set;
    set.reserve(1024);
    QByteArray block;
    int pending = 0; // bytes of an unfinished line at the start of block
    int lines = 1;
    for (;;) {
        block.resize(pending + (1 << 20));
        const qint64 got = file.read(block.data() + pending, block.size() - pending);
        const int size = pending + int(qMax<qint64>(got, 0));
        const bool atEnd = got <= 0;
        const char* data = block.constData();
        int start = 0;
        for (;;) {
            const char* newline = static_cast<const char*>(std::memchr(data + start, '\n', size_t(size - start)));
            if (!newline)
                break;
            const int end = int(newline - data);
            addNmeaLine(set, data + start, data + end);
            ++lines;
            start = end + 1;
        }
        if (atEnd) {
            addNmeaLine(set, data + start, data + size);
            break;
        }
        pending = size - start;
        std::memmove(block.data(), data + start, size_t(pending));
    }
    if (!set.isEmpty())
        appendNmeaSet(set.constData(), set.constData() + set.size());
    QLOG_TRACE() << QStringLiteral("VGpsTrack::parseNmea(): found %1 NMEA sentences").arg(lines);
    QLOG_TRACE() << QStringLiteral("VGpsTrack::parseNmea(): finished parsing, found %1 track points").arg(count());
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
        parseNmeaFile(file);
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
