// Reading NMEA and GPX text and track files into a track.
#include "VGpsReadLog.h"
#include "VGpsTrack.h"
#include "VGpxPoint.h"
#include "VNmeaFields.h"

#include <QsLog.h>
#include <VStringUtils.h>

#include <QFile>
#include <QFileInfo>

#include <expat.h>

#include <cstring>

#include <sys/mman.h>

namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads a GPX document as a stream of parser events: the fixes of every track
// segment, or the waypoints when the document has no track. Element names are
// compared as written, without namespace processing.
class GpxStreamReader
{
public:
    // A null encoding follows the document's own declaration.
    GpxStreamReader(VGpsTrack& track, const char* encoding)
        : mLog("VGpsTrack::parseGpx()"), mTrack(track), mLimit(VGpsTrack::maxGpsPointsInTrack())
    {
        mParser = XML_ParserCreate(encoding);
        XML_SetUserData(mParser, this);
        XML_SetElementHandler(mParser, &GpxStreamReader::onStart, &GpxStreamReader::onEnd);
        XML_SetCharacterDataHandler(mParser, &GpxStreamReader::onText);
        mTrack.clear();
    }
    ~GpxStreamReader() { XML_ParserFree(mParser); }

    // Hands the next piece of the document to the parser; false ends the read.
    bool feed(const char* data, int size, bool last)
    {
        if (XML_Parse(mParser, data, size, last ? 1 : 0) == XML_STATUS_OK)
            return true;
        if (!mStopped)
            mMalformed = true;
        return false;
    }

    bool finish();

private:
    enum Place_t
    {
        Outside,
        InRoot,
        InTrack,
        InSegment,
        InPoint
    };

    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<GpxStreamReader*>(self)->start(name, attributes);
    }
    static void XMLCALL onEnd(void* self, const XML_Char* name)
    {
        static_cast<GpxStreamReader*>(self)->end(name);
    }
    static void XMLCALL onText(void* self, const XML_Char* text, int size)
    {
        GpxStreamReader* reader = static_cast<GpxStreamReader*>(self);
        if (reader->mTextSlot >= 0)
            reader->mPoint.add(reader->mTextSlot, text, size);
    }

    void start(const char* name, const char** attributes);
    void end(const char* name);
    void startPoint(const char** attributes);
    void endPoint();
    // The point loop of one segment (or of the waypoints).
    void addFix(const VGpsData& fix);
    void fail(const QString& text);

    // The lines about single points, written as one when the reading ends.
    VGpsReadLog::Tally mLog;
    VGpsTrack& mTrack;
    XML_Parser mParser = nullptr;
    const int mLimit;
    int mDepth = 0;
    Place_t mPlace = Outside;
    bool mWaypoint = false; // the point open is a waypoint
    int mTextSlot = -1; // the slot that collects text, with its element's depth
    int mTextDepth = 0;
    int mExtensionsDepth = 0; // depth of the open "extensions" element, or 0
    VGpxPoint mPoint;

    bool mStopped = false;
    bool mMalformed = false;
    bool mSawTrack = false;
    bool mSawWaypoint = false;
    bool mSkipWaypoints = false;
    VGpsDataList mWaypoints; // read, but kept only when no track follows

    // Point loop state: the previous point of the segment and the count.
    VGpsData mPrevious;
    int mIndex = 0;
    bool mHavePrevious = false;
    int mSkipped = 0;
    QString mFirstSkipReason;
};

void GpxStreamReader::fail(const QString& text)
{
    mTrack.setLatestError(text);
    QLOG_ERROR() << text;
}

void GpxStreamReader::start(const char* name, const char** attributes)
{
    ++mDepth;
    switch (mPlace) {
    case Outside:
        if (qstricmp(name, "gpx") != 0) {
            fail(QStringLiteral("GPX parsing failed. Reason: Incorrect document element name. Expected: %1, found: %2")
                     .arg(QStringLiteral("gpx"), QString::fromUtf8(name)));
            mStopped = true;
            XML_StopParser(mParser, XML_FALSE);
            return;
        }
        mPlace = InRoot;
        return;
    case InRoot:
        if (mDepth != 2)
            return;
        if (std::strcmp(name, "trk") == 0) {
            mSawTrack = true;
            mSkipWaypoints = true;
            mWaypoints.clear();
            mPlace = InTrack;
        } else if (std::strcmp(name, "wpt") == 0 && !mSkipWaypoints) {
            mSawWaypoint = true;
            mWaypoint = true;
            startPoint(attributes);
        }
        return;
    case InTrack:
        if (mDepth == 3 && std::strcmp(name, "trkseg") == 0) {
            mPlace = InSegment;
            mIndex = 0;
            mHavePrevious = false;
        }
        return;
    case InSegment:
        if (mDepth == 4 && std::strcmp(name, "trkpt") == 0) {
            if (mIndex >= mLimit) {
                ++mIndex; // beyond the limit: not read
                return;
            }
            mWaypoint = false;
            startPoint(attributes);
        }
        return;
    case InPoint: {
        const int pointDepth = mWaypoint ? 2 : 4;
        if (mTextSlot >= 0)
            return; // inside an element whose text is collected
        if (mDepth == pointDepth + 1) {
            const int slot = VGpxPoint::childSlot(name);
            if (slot >= 0 && !mPoint.has(slot)) {
                mPoint.begin(slot);
                mTextSlot = slot;
                mTextDepth = mDepth;
            } else if (!mWaypoint && !mPoint.hasExtensions && std::strcmp(name, "extensions") == 0) {
                mPoint.hasExtensions = true;
                mExtensionsDepth = mDepth;
            }
        } else if (mExtensionsDepth > 0 && mDepth == mExtensionsDepth + 1) {
            const int slot = VGpxPoint::extensionSlot(name);
            if (slot >= 0 && !mPoint.has(slot)) {
                mPoint.begin(slot);
                mTextSlot = slot;
                mTextDepth = mDepth;
            }
        }
        return;
    }
    }
}

void GpxStreamReader::end(const char* name)
{
    Q_UNUSED(name);
    switch (mPlace) {
    case InPoint:
        if (mTextSlot >= 0 && mDepth == mTextDepth)
            mTextSlot = -1;
        else if (mDepth == mExtensionsDepth)
            mExtensionsDepth = 0;
        else if (mDepth == (mWaypoint ? 2 : 4))
            endPoint();
        break;
    case InSegment:
        if (mDepth == 3)
            mPlace = InTrack;
        break;
    case InTrack:
        if (mDepth == 2)
            mPlace = InRoot;
        break;
    case InRoot:
        if (mDepth == 1)
            mPlace = Outside;
        break;
    case Outside: break;
    }
    --mDepth;
}

void GpxStreamReader::startPoint(const char** attributes)
{
    mPoint.clear();
    for (const char** a = attributes; a[0]; a += 2) {
        const int slot = std::strcmp(a[0], "lat") == 0 ? VGpxPoint::Lat
                                                       : (std::strcmp(a[0], "lon") == 0 ? VGpxPoint::Lon : -1);
        if (slot >= 0 && !mPoint.has(slot)) {
            mPoint.begin(slot);
            mPoint.add(slot, a[1], int(std::strlen(a[1])));
        }
    }
    mTextSlot = -1;
    mExtensionsDepth = 0;
    mPlace = InPoint;
}

void GpxStreamReader::endPoint()
{
    mPlace = mWaypoint ? InRoot : InSegment;
    VGpsData fix;
    if (!fix.parseGpxPoint(mPoint, !mWaypoint)) {
        // One unreadable point (a date that does not exist, a leap second)
        // is left out; the rest of the file is still read.
        if (mSkipped++ == 0)
            mFirstSkipReason = fix.latestError();
        ++mIndex;
        return;
    }
    if (mWaypoint)
        mWaypoints.append(fix);
    else
        addFix(fix);
}

void GpxStreamReader::addFix(const VGpsData& fix)
{
    const bool afterFix = mIndex > 0 && mHavePrevious && !mPrevious.isEmpty();
    if (afterFix && mPrevious.dateTime().msecsTo(fix.dateTime()) <= 0) {
        VGPS_READ_LOG(ErrorLevel, "Error appending GPS point #%1: it was not recorded after the previous point.",
                      QString::number(mIndex));
    } else {
        mTrack.append(fix);
        if (afterFix) {
            const int last = mTrack.count() - 1;
            mTrack.dataList()[last].emulateMissingData(&mTrack, last);
        }
    }
    mPrevious = fix;
    mHavePrevious = true;
    ++mIndex;
}

bool GpxStreamReader::finish()
{
    if (mStopped)
        return false;
    if (mMalformed) {
        const QString text = QStringLiteral("Error parsing the GPX file: %1, line: %2, column: %3")
                                 .arg(QString::fromLatin1(XML_ErrorString(XML_GetErrorCode(mParser))))
                                 .arg(XML_GetCurrentLineNumber(mParser))
                                 .arg(XML_GetCurrentColumnNumber(mParser) + 1);
        mTrack.clear();
        fail(text);
        return false;
    }
    if (!mSawTrack) {
        mIndex = 0;
        mHavePrevious = false;
        for (int i = 0; i < mWaypoints.size() && mIndex < mLimit; ++i)
            addFix(mWaypoints.at(i));
    }
    if (mSkipped > 0) {
        QLOG_WARN() << QStringLiteral("GPX reading: skipped %1 points that could not be read; the first: %2")
                           .arg(mSkipped)
                           .arg(mFirstSkipReason);
    }
    if (mTrack.count() > 0)
        return true;
    if (mSkipped > 0)
        fail(QStringLiteral("GPX parsing failed. Reason: %1").arg(mFirstSkipReason));
    else if (!mSawTrack && !mSawWaypoint)
        fail(QStringLiteral("GPX parsing failed. Reason: could not find any tracks or waypoints."));
    else
        fail(QStringLiteral("GPX parsing failed. Reason: the tracks hold no points."));
    return false;
}
} // namespace

// Room for as many fixes as a text of that size can hold, so that a long
// track is not copied (and its memory touched anew) each time the list grows.
// Untouched room costs address space only.
void VGpsTrack::reserveForText(qint64 bytes)
{
    constexpr qint64 kSmallestPoint = 64; // bytes of the shortest usable GPX point or NMEA set
    constexpr qint64 kMostReserved = 4000000;
    changedFixes().reserve(int(qBound<qint64>(0, bytes / kSmallestPoint, kMostReserved)));
    // Large pages for a large list: far fewer page faults while it fills.
    const quintptr begin = reinterpret_cast<quintptr>(fixes().data());
    const quintptr end = begin + quintptr(fixes().capacity()) * sizeof(VGpsData);
    constexpr quintptr kLargePage = 2 << 20;
    const quintptr first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const quintptr last = end & ~(kLargePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

bool VGpsTrack::parseNmea(const QString& text)
{
    return parseNmea(text.toUtf8());
}

// The sentences of one instant: from an RMC line to the next, with the GGA
// and GLL lines of the same UTC time, wherever the receiver puts them.
struct VGpsTrack::NmeaSet
{
    QByteArray text;
    bool hasRmc = false;
    bool hasGga = false;
    bool hasGll = false;
    int time = -1; // UTC milliseconds of the day of its RMC, GGA or GLL; -1 unknown
    int rmcLines = 0; // in the whole file

    void reset()
    {
        text.resize(0);
        hasRmc = false;
        hasGga = false;
        hasGll = false;
        time = -1;
    }
};

void VGpsTrack::appendNmeaSet(NmeaSet& set)
{
    if (set.text.isEmpty())
        return;
    VGpsData fix;
    if (fix.parseNmea(set.text)) {
        append(fix);
        const int last = fixes().size() - 1;
        changedFixes()[last].emulateMissingData(this, last);
    } else {
        VGPS_READ_LOG(WarnLevel, "VGpsTrack::parseNmea(): failed to parse sentence set.", QString());
    }
    set.reset();
}

// Lines are trimmed and joined with line feeds. An RMC line starts a set,
// unless the open set has no RMC yet and holds a GGA or GLL of the same time,
// or both are without a time (receivers that write GGA first). A GGA or GLL
// line whose time differs from the open set's time starts a set of its own
// time, and so does one without a time where the set has its own already (a
// receiver that writes GGA first, without a fix).
void VGpsTrack::addNmeaLine(NmeaSet& set, const char* lineBegin, const char* lineEnd)
{
    while (lineBegin < lineEnd && isBlank(*lineBegin))
        ++lineBegin;
    while (lineEnd > lineBegin && isBlank(lineEnd[-1]))
        --lineEnd;
    if (lineEnd == lineBegin)
        return;
    VNmeaSentence::Type_t type = VNmeaSentence::Unknown;
    if (*lineBegin == '$')
        type = VNmeaSentence::type(lineBegin + 1, int(lineEnd - lineBegin) - 1);
    if (type == VNmeaSentence::Rmc || type == VNmeaSentence::Gga || type == VNmeaSentence::Gll) {
        const VNmeaFields f(lineBegin + 1, int(lineEnd - lineBegin) - 1);
        const int timeField = type == VNmeaSentence::Gll ? 5 : 1;
        int time = -1;
        if (f.count > timeField && timeField < VNmeaFields::kMaxFields
            && !VNmeaSentence::utcTime(f.begin[timeField], f.length[timeField], time))
            time = -1;
        if (type == VNmeaSentence::Rmc) {
            ++set.rmcLines;
            const bool joins = !set.hasRmc && (set.hasGga || set.hasGll) && set.time == time;
            if (!joins)
                appendNmeaSet(set);
            set.hasRmc = true;
        } else if (time >= 0 && time != set.time && (set.time >= 0 || set.hasRmc)) {
            // A timed sentence after a fix of another time, or after an RMC
            // without one (a receiver's cold start), begins the next fix.
            appendNmeaSet(set);
        } else if (time < 0 && (type == VNmeaSentence::Gga ? set.hasGga : set.hasGll)) {
            // The set has its own: this one, without a time, is the next
            // instant's, which has no fix yet.
            appendNmeaSet(set);
        }
        if (type == VNmeaSentence::Gga)
            set.hasGga = true;
        else if (type == VNmeaSentence::Gll)
            set.hasGll = true;
        if (set.time < 0)
            set.time = time;
    }
    if (!set.text.isEmpty())
        set.text.append('\n');
    set.text.append(lineBegin, int(lineEnd - lineBegin));
}

// An NMEA file without a single fix that has a date and time cannot be
// placed in time: the reason goes to the latest error.
void VGpsTrack::finishNmea(NmeaSet& set)
{
    appendNmeaSet(set);
    for (const VGpsData& fix : qAsConst(fixes())) {
        if (fix.dateTime().isValid())
            return;
    }
    if (fixes().isEmpty())
        return;
    mLatestError = set.rmcLines == 0
        ? QStringLiteral("The NMEA data holds no fix with a date: it has no RMC sentence, the only one that carries "
                         "the date.")
        : QStringLiteral("The NMEA data holds no fix with a date: none of its RMC sentences has a valid date and "
                         "time.");
    QLOG_ERROR() << "VGpsTrack::parseNmea():" << mLatestError;
}

bool VGpsTrack::parseNmea(const QByteArray& text)
{
    QLOG_TRACE() << "VGpsTrack::parseNmea() called.";
    const VGpsReadLog::Tally log("VGpsTrack::parseNmea()");
    clear();
    reserveForText(text.size());
    const char* data = text.constData();
    const int size = text.size();
    QLOG_TRACE() << QStringLiteral("VGpsTrack::parseNmea(): found %1 NMEA sentences").arg(text.count('\n') + 1);
    NmeaSet set;
    set.text.reserve(1024);
    int start = 0;
    while (start <= size) {
        const char* newline = static_cast<const char*>(std::memchr(data + start, '\n', size_t(size - start)));
        const int end = newline ? int(newline - data) : size;
        addNmeaLine(set, data + start, data + end);
        start = end + 1;
    }
    finishNmea(set);
    QLOG_TRACE() << QStringLiteral("VGpsTrack::parseNmea(): finished parsing, found %1 track points").arg(count());
    return true;
}

// The same reading straight from a file, a block at a time, so that a long
// log never sits in memory twice.
void VGpsTrack::parseNmeaFile(QIODevice& file)
{
    QLOG_TRACE() << "VGpsTrack::parseNmea() called.";
    const VGpsReadLog::Tally log("VGpsTrack::parseNmea()");
    clear();
    reserveForText(file.size());
    NmeaSet set;
    set.text.reserve(1024);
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
    finishNmea(set);
    QLOG_TRACE() << QStringLiteral("VGpsTrack::parseNmea(): found %1 NMEA sentences").arg(lines);
    QLOG_TRACE() << QStringLiteral("VGpsTrack::parseNmea(): finished parsing, found %1 track points").arg(count());
}

bool VGpsTrack::parseGpx(const QString& text)
{
    // Already decoded: the encoding named in the document no longer applies.
    const QByteArray utf8 = text.toUtf8();
    GpxStreamReader reader(*this, "UTF-8");
    reserveForText(utf8.size());
    reader.feed(utf8.constData(), utf8.size(), true);
    return reader.finish();
}

bool VGpsTrack::parseGpx(const QByteArray& utf8)
{
    GpxStreamReader reader(*this, nullptr);
    reserveForText(utf8.size());
    reader.feed(utf8.constData(), utf8.size(), true);
    return reader.finish();
}

bool VGpsTrack::load(const QString& path, const QString& format)
{
    return loadFile(path, format, false);
}

bool VGpsTrack::loadFile(const QString& path, const QString& format, bool keepCompact)
{
    QLOG_TRACE() << QStringLiteral("VGpsTrack::load(%1) called.").arg(path);
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) {
        mLatestError = file.isOpen()
            ? VStringUtils::translated("The file \"%1\" is empty.", "GPS Import error: a file of 0 bytes").arg(name)
            : VStringUtils::translated("The file \"%1\" could not be read.", "GPS Import error: unreadable file")
                  .arg(name);
        QLOG_ERROR() << "VGpsTrack::load(): no data loaded from file" << path;
        return false;
    }
    const QString chosen = format.isEmpty() ? VGeoUtils::gpsFormatFromPath(path) : format;
    bool outcome = false;
    // The text kept compressed beside the fixes, for a file of a size that
    // may sit in memory once whole.
    constexpr qint64 kMostKeptText = 256 << 20;
    QByteArray kept;
    if (chosen == QLatin1String("nmea") || chosen == QLatin1String("nmea-raw")) {
        if (keepCompact && file.size() <= kMostKeptText) {
            kept = file.readAll();
            parseNmea(kept);
        } else {
            parseNmeaFile(file);
        }
        outcome = true;
        if (!isEmpty() && !mLatestError.isEmpty())
            outcome = false; // no fix with a date: the reason is in the latest error
    } else if (chosen == QLatin1String("gpx")) {
        // Streamed from the file: a long track never sits in memory as text.
        GpxStreamReader reader(*this, nullptr);
        reserveForText(file.size());
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 got = file.read(block.data(), block.size());
            if (!reader.feed(block.constData(), int(qMax<qint64>(got, 0)), got <= 0) || got <= 0)
                break;
        }
        outcome = reader.finish();
    } else if (chosen == QLatin1String("csv") || chosen == QLatin1String("txt")) {
        outcome = false;
    } else {
        return false;
    }
    setSynchronizedWithMovie(false);
    if (outcome && isEmpty()) {
        // Sentences that all fail their checksums, or a receiver that never
        // had a fix, leave nothing: the reader says so.
        if (mLatestError.isEmpty()) {
            mLatestError = chosen.startsWith(QLatin1String("nmea"))
                ? VStringUtils::translated("The file \"%1\" holds no GPS fix: none of its NMEA sentences gives a "
                                           "position with a correct checksum.",
                                           "GPS Import error: an NMEA file without a fix")
                      .arg(name)
                : VStringUtils::translated("The file \"%1\" holds no GPS fix.",
                                           "GPS Import error: a file without a fix")
                      .arg(name);
        }
        QLOG_ERROR() << "VGpsTrack::load():" << mLatestError;
        return false;
    }
    setValidDataCounts();
    QLOG_INFO() << QStringLiteral("VGpsTrack::load() appended %1 track points.").arg(count());
    if (outcome && !kept.isEmpty()) {
        mCompact = qCompress(kept);
        // The compressed text's room was counted for the whole text.
        mCompact.squeeze();
        mCompactCount = count();
    }
    return outcome;
}
