/*
 * Reads a track import configuration, a text of "key = value" lines in which each "path" line
 * opens a segment that later "format", "start" and "duration" lines fill in. Each segment's file
 * must lie inside the configuration's folder and must load as a track before the segment is kept.
 * VGpsTrack::load(config) then joins the segments' windows into one track and retimes each fix
 * from its date-time. On failure, the line, the segment index and the path are recorded for the
 * caller.
 */
#include "VGpsTrackImportConfig.h"
#include "VGpsTrack.h"

#include <QsLog.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

VGpsTrackImportConfig::VGpsTrackImportConfig(QObject* parent)
    : QObject(parent), mParsingErrorLine(-1), mParsingErrorSegmentIndex(-1)
{
}

VGpsTrackImportConfig& VGpsTrackImportConfig::operator=(const VGpsTrackImportConfig& other)
{
    mSegments = other.mSegments;
    mParsingErrorLine = other.mParsingErrorLine;
    mParsingErrorSegmentIndex = other.mParsingErrorSegmentIndex;
    mErrorWithFilePath = other.mErrorWithFilePath;
    return *this;
}

VGpsTrackImportConfig* VGpsTrackImportConfig::clone(QObject* parent) const
{
    VGpsTrackImportConfig* copy = new VGpsTrackImportConfig(parent);
    *copy = *this;
    return copy;
}

// The line is the zero-based index into the split text, and the segment index is the number of
// segments already kept. A null path leaves the earlier path in place. Returning result lets
// callers write return fail(...).
int VGpsTrackImportConfig::fail(int result, int line, const QString& path)
{
    mParsingErrorLine = line;
    mParsingErrorSegmentIndex = mSegments.size();
    if (!path.isNull())
        mErrorWithFilePath = path;
    return result;
}

// A segment is checked once all its lines are read (its format line may
// follow its path); its file is then loaded once with that format.
int VGpsTrackImportConfig::completeSegment(VGpsTrackImportSegment& segment, int pathLine)
{
    // Without a format line, the format comes from the file's path.
    if (segment.fileFormat().isEmpty())
        segment.setFileFormat(VGeoUtils::gpsFormatFromPath(segment.path()));
    if (!segment.validate()) {
        mParsingErrorSegmentIndex = mSegments.size();
        return ResultParsingError;
    }
    // The probe only checks that the file reads; its fixes are thrown away, and
    // VGpsTrack::load(config) reads the file again.
    VGpsTrack probe;
    if (!probe.load(segment.path(), segment.fileFormat()))
        return fail(ResultNoTrack, pathLine, segment.path());
    mSegments.append(segment);
    // Clearing pending lets the next path line start a fresh segment, which the pending.isEmpty()
    // checks rely on.
    segment.clear();
    return ResultOk;
}

int VGpsTrackImportConfig::load(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        mErrorWithFilePath = path;
        return ResultFileNotFound;
    }
    QByteArray bytes;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (bytes.isEmpty()) {
        mErrorWithFilePath = path;
        return ResultFileUnreadable;
    }
    mParsingErrorLine = -1;
    mParsingErrorSegmentIndex = -1;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // Every line counts towards the five, blank and comment lines included; this error records no
    // line.
    if (lines.size() < 5)
        return ResultParsingError;

    const QDir folder = QFileInfo(path).absoluteDir();
    // The folder is canonical, with links resolved, to match canonicalFilePath() below; an empty
    // result rejects every path.
    const QString folderPath = QFileInfo(folder.absolutePath()).canonicalFilePath();
    VGpsTrackImportSegment pending;
    int pendingPathLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        enum { None, Path, Format, Start, Duration } key = None;
        // Keys are matched as prefixes of the untrimmed line, so an indented key is skipped and
        // "paths" counts as path.
        if (line.startsWith(QLatin1String("path")))
            key = Path;
        else if (line.startsWith(QLatin1String("format")))
            key = Format;
        else if (line.startsWith(QLatin1String("start")))
            key = Start;
        else if (line.startsWith(QLatin1String("duration")))
            key = Duration;
        if (key == None)
            continue;

        const int hash = line.indexOf(QLatin1Char('#'));
        const QString uncommented = hash >= 0 ? line.left(hash) : line;
        const int equals = uncommented.indexOf(QLatin1Char('='));
        // With no '=', the value is empty, and any key then fails as a parsing error.
        const QString value = equals >= 0 ? uncommented.mid(equals + 1).trimmed() : QString();

        if (key == Path) {
            // A path line closes the segment before it, so lines between two path lines belong to
            // the earlier one: path = a, format = gpx, path = b completes a with gpx when b's line
            // is read.
            if (!pending.isEmpty()) {
                const int result = completeSegment(pending, pendingPathLine);
                if (result != ResultOk)
                    return result;
            }
            if (value.isEmpty())
                return fail(ResultParsingError, i, QString());
            const QString resolved = QDir::cleanPath(folder.absoluteFilePath(value));
            const QFileInfo info(resolved);
            if (info.isDir())
                return fail(ResultPathIsFolder, i, resolved);
            if (!info.exists())
                return fail(ResultFileNotFound, i, resolved);
            // A path read from the file must stay inside the configuration's folder.
            const QString canonical = info.canonicalFilePath();
            // The trailing '/' keeps a sibling folder such as "tracks2" from passing for "tracks".
            if (!info.isReadable() || folderPath.isEmpty()
                || !canonical.startsWith(folderPath + QLatin1Char('/'))) {
                if (info.isReadable()) {
                    QLOG_WARN() << "VGpsTrackImportConfig::load(): refusing a file outside the configuration's folder:"
                                << resolved;
                }
                return fail(ResultFileUnreadable, i, resolved);
            }
            pending.setPath(resolved);
            pendingPathLine = i;
        } else if (value.isEmpty()) {
            return fail(ResultParsingError, i, QString());
        } else if (key == Format) {
            pending.setFileFormat(value);
        } else {
            bool ok = false;
            // Whole milliseconds only: "1500" is accepted, "1.5s" is a parsing error.
            const int ms = value.toInt(&ok);
            if (!ok)
                return fail(ResultParsingError, i, QString());
            if (key == Start)
                pending.setMediaTimeStart(ms);
            else
                pending.setMediaTimeDuration(ms);
        }
    }
    // The last segment has no following path line to close it.
    if (!pending.isEmpty())
        return completeSegment(pending, pendingPathLine);
    return ResultOk;
}

bool VGpsTrack::load(const VGpsTrackImportConfig& config)
{
    for (int i = 0; i < config.count(); ++i) {
        const VGpsTrackImportSegment& segment = config.at(i);
        VGpsTrack piece;
        // Segments appended before a failing one stay in this track.
        if (!piece.load(segment.path(), segment.fileFormat())) {
            QLOG_WARN() << QStringLiteral("VGpsTrack::load(): error loading segment #%1.").arg(i);
            // The file's reason, which the user is shown.
            mLatestError = piece.latestError();
            return false;
        }
        // Every fix of the window takes its media time from its date-time,
        // continuing from the fix before it, also across segments: the
        // piece's own media times count from its own first fix.
        const VGpsDataList window = piece.dataList(segment.mediaTimeStart(), segment.mediaTimeDuration());
        changedFixes().reserve(fixes().size() + window.size());
        for (VGpsData fix : window) {
            // A zero media time makes append() place the fix after the last dated fix, so time
            // between segments is kept.
            fix.mediaTime().setTimeValue(0);
            fix.mediaTime().setDuration(0);
            append(fix);
        }
    }
    // Statistics and counts are worked out once, after every segment is in.
    calculateStats(true);
    setValidDataCounts();
    return true;
}
