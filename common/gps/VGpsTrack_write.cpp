// Writing a track as a GPS file, as inset pictures, or as a debug report.
#include "ExportSvg.h"
#include <VFileUtils.h>
#include "VGpsTrack.h"

#include <QsLog.h>

#include <QCoreApplication>
#include <QSaveFile>
#include <VStringUtils.h>

namespace
{
// Collects UTF-8 text and hands it to a QSaveFile in large pieces; the file
// replaces the old one only when everything was written.
class TrackFileWriter
{
public:
    // The save file is opened at once; when that fails, mOpen stays false, so flush writes nothing
    // to disk and commit returns false without committing.
    explicit TrackFileWriter(const QString& path) : mFile(path)
    {
        mOpen = mFile.open(QIODevice::WriteOnly);
        // Room for one chunk plus 4096 bytes, so a piece of up to that size that pushes the buffer
        // past kChunk still fits without the buffer growing.
        mBuffer.reserve(kChunk + 4096);
    }

    // Each piece is encoded to UTF-8 as it arrives and written out once the buffer reaches kChunk
    // (1 MiB), so a long track never sits in memory whole as text.
    void write(const QString& text)
    {
        mBuffer += text.toUtf8();
        if (mBuffer.size() >= kChunk)
            flush();
    }

    // Writes what is still buffered, then commits only if every earlier write was complete; one
    // short write anywhere makes the result false, even if the commit call would succeed.
    bool commit()
    {
        if (!mOpen)
            return false;
        flush();
        return mOk && VFileUtils::commitSaveFile(mFile);
    }

private:
    // A write that returns fewer bytes than the buffer holds (or -1) marks the whole file as
    // failed through mOk; the buffer is emptied either way, so later pieces are still accepted but
    // the file is never committed.
    void flush()
    {
        if (mOpen && !mBuffer.isEmpty() && mFile.write(mBuffer) != mBuffer.size())
            mOk = false;
        mBuffer.resize(0);
    }

    static constexpr int kChunk = 1 << 20;
    QSaveFile mFile;
    QByteArray mBuffer;
    bool mOpen = false;
    bool mOk = true;
};

// Opens the document, its metadata, one track and one segment; save writes every point into that
// single segment and then closes all three. The movie name is HTML-escaped, so a name holding "<"
// or "&" keeps the XML well formed.
QString gpxHeader(const QString& movieName)
{
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n"
               "  <gpx version=\"1.1\" creator=\"Travlen Mirrowscape\"\n"
               "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
               "  xmlns:ogr=\"http://osgeo.org/gdal\"\n"
               "  xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
               "  xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\n"
               "                       http://www.topografix.com/GPX/Private/TopoGrafix/0/1 "
               "http://www.topografix.com/GPX/Private/TopoGrafix/0/1/topografix.xsd\">  <metadata>\n"
               "    <link href=\"http://www.travlen.com\">\n"
               "      <text>Travlen, Inc.</text>\n"
               "    </link>\n"
               "  </metadata>\n"
               "  <trk>\n"
               "    <name>Track exported from Travlen camera movie: %1.mov</name>\n"
               "    <trkseg>\n")
        .arg(movieName.toHtmlEscaped());
}
} // namespace

// For "svg" the path is taken as a folder for inset pictures, with no list of indexes. Every other
// format gets its own header (none for an unknown one), then the text each fix gives for that
// format, then the closing tags for "gpx". With onlyValid, fixes that fail valid(ForExport) are
// left out.
bool VGpsTrack::save(const QString& path, const QString& movieName, const QString& format, bool includeMediaTime,
                     bool onlyValid, bool metricUnits, double svgScale, bool reserved, bool insetOption1,
                     bool insetOption2, bool insetOption3, bool insetOption4, const QString& imageFormat) const
{
    if (format == QLatin1String("svg"))
        return saveInsetPictures(path, QVector<int>(), metricUnits, svgScale, insetOption1, insetOption2,
                                 insetOption3, insetOption4, imageFormat);

    TrackFileWriter writer(path);
    if (format == QLatin1String("txt")) {
        writer.write(VStringUtils::translated("GPS Data for Travlen camera movie: \n     %1.mov:\n--------------------------------------\n",
                                "CSV Export template header")
                         .arg(movieName));
    } else if (format == QLatin1String("csv")) {
        writer.write(VStringUtils::translated("media time, time, latitude, longitude, elevation [m], speed [m/s], heading, "
                                "variation, position dilution, horizontal dilution, vertical dilution, fix type, "
                                "satellite count, valid",
                                "CSV Export template header")
                     + QLatin1Char('\n'));
    } else if (format == QLatin1String("gpx")) {
        writer.write(gpxHeader(movieName));
    }
    for (const VGpsData& fix : fixes()) {
        if (onlyValid && !fix.valid(ForExport))
            continue;
        writer.write(fix.toString(format, metricUnits, includeMediaTime, reserved));
    }
    if (format == QLatin1String("gpx"))
        writer.write(QStringLiteral("    </trkseg>\n  </trk>\n</gpx>"));
    // The result is the commit's, so a file that could not be opened or fully written counts as a
    // failure here too.
    const bool ok = writer.commit();
    if (!ok) {
        QLOG_ERROR() << "VGpsTrack::save(): could not write" << path;
    }
    return ok;
}

// Tells whether save with the same format and onlyValid would write anything beyond the header. It
// stops at the first kept fix whose text for that format is not empty, and it returns false for an
// empty track.
bool VGpsTrack::hasRecordsFor(const QString& format, bool onlyValid) const
{
    for (const VGpsData& fix : fixes()) {
        if (onlyValid && !fix.valid(ForExport))
            continue;
        if (!fix.toString(format, true, true, false).isEmpty())
            return true;
    }
    return false;
}

bool VGpsTrack::saveInsetPictures(const QString& folder, const QVector<int>& indexes, bool metricUnits,
                                  double scale, bool speed, bool elevation, bool distance, bool path,
                                  const QString& imageFormat) const
{
    ExportSvg renderer(this, metricUnits, 418, 260, 430, 272);
    // Adds a separator only when the folder has none at its end, so "out" becomes "out/" while
    // "out/" and "out\" stay as given.
    QString directory = folder;
    if (!directory.endsWith(QLatin1Char('/')) && !directory.endsWith(QLatin1Char('\\')))
        directory += QLatin1Char('/');
    const QString written = renderer.renderTrackAsImages(directory, speed, elevation, distance, path, scale,
                                                         imageFormat, QStringLiteral("insetImage"), indexes);
    // Nothing drawn (no folder, a failed picture, no fix) is a failure.
    return !written.isEmpty() && !fixes().isEmpty();
}

// Unlike save, the report lists every fix, valid or not, each with its position in the list.
bool VGpsTrack::saveDebugReport(const QString& path, const QString& title) const
{
    TrackFileWriter writer(path);
    writer.write(QStringLiteral(
                     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                     "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                     "<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                     "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />"
                     "<title>Travlen GPS Track Debug Report</title><style type=\"text/css\">"
                     "body {    background-color:#CCC;}table {  border-collapse: collapse;}tr {  border: 1px solid "
                     "#666;}th {  background-color: #ccf;  border: 1px dotted;  text-align: center;}td {  border: "
                     "1px dotted;  color: darkblue;  background-color: white;  vertical-align: top;}</style></head>"
                     "<body><h1>GPS Track Debug Report For %1</h1>")
                     .arg(title.toHtmlEscaped()));
    // An empty track still yields a complete HTML page that says no track was found.
    if (fixes().isEmpty()) {
        writer.write(QStringLiteral("<p>No GPS track found.</p>"));
    } else {
        QString head = QStringLiteral("<table><tr><th>#</th><th>Media Time</th><th>GPS Date</th><th>GPS "
                                      "Time</th><th>Lat</th><th>Lon</th><th>Elevation</th>");
        // The header gets one column for each validity type, from 0 up to kGpsValidTypeCount - 1,
        // each named by validTypeToString.
        for (int type = 0; type < kGpsValidTypeCount; ++type)
            head += QCoreApplication::translate("VGpsTrack", "<th>Valid (%1)</th>")
                        .arg(VGpsData::validTypeToString(GpsValidType_t(type)));
        writer.write(head + QStringLiteral("</tr>"));
        for (int i = 0; i < fixes().size(); ++i) {
            writer.write(QStringLiteral("<tr><td>%1</td>").arg(i)
                         + fixes().at(i).toString(QStringLiteral("debug-report"), true, false, false)
                         + QStringLiteral("</tr>\n"));
        }
        writer.write(QStringLiteral("</table>\n"));
    }
    writer.write(QStringLiteral("</body></html>\n"));
    return writer.commit();
}
