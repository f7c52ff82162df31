#include "MediaFixtures.h"

#include <MediaModule.h>
#include <MovieBoxes.h>
#include <MovieMediaMP4.h>
#include <MovieMediaQuickTime.h>
#include <MwClaimedSampleSizes.h>
#include <MwPeakGrowth.h>
#include <MwTestSupport.h>
#include <VGpsTrack.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <limits>
#include <memory>

using namespace MediaFixtures;

namespace
{
const QDateTime kStart(QDate(2011, 3, 23), QTime(12, 0, 0), Qt::UTC);
constexpr quint32 kScale = 10240; // ffmpeg's video time scale at 10 frames per second

// Stages a chosen sample as failed; the rest as usual.
template <class Base>
class FailingMedia : public Base
{
public:
    int failAt = -1;
    MovieBoxes::MovieEditor* editor() { return this->stagedMovie().editor(); }

protected:
    bool appendGpsSample(int index, const QByteArray& data, quint32 duration) override
    {
        if (mCalls++ == failAt)
            return false;
        return Base::appendGpsSample(index, data, duration);
    }

private:
    int mCalls = 0;
};

class RefusingWriter : public MovieBoxes::PosixBoxFileWriter
{
public:
    bool writeAt(qint64, const QByteArray&) override
    {
        mError = QStringLiteral("disk full");
        return false;
    }
};

VGpsData point(int seconds, double latitude, double longitude)
{
    VGpsData p;
    p.setDateTime(kStart.addSecs(seconds));
    p.setLatitude(latitude);
    p.setLongitude(longitude);
    p.setSpeed(5.5);
    p.setCourse(84.4);
    p.setStatusValid(true);
    p.setFixMode(QLatin1Char('A'));
    return p;
}

// n points, one second apart, moving north-east.
void fillTrack(VGpsTrack* track, int n)
{
    for (int i = 0; i < n; ++i)
        track->append(point(i, 48.1 + i * 0.001, 11.5 + i * 0.002));
}

QVector<Sample> nmeaSamples(int n, const QByteArray& prefix = QByteArray(), const QByteArray& suffix = "\n")
{
    QVector<Sample> samples;
    samples.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QByteArray text = rmc(kStart.addSecs(i), 48.1 + i * 0.001, 11.5 + i * 0.002) + suffix;
        samples.append({prefix.isNull() ? text : prefix + text, kScale});
    }
    return samples;
}

std::unique_ptr<MovieMedia> mediaFor(const QString& file)
{
    return std::unique_ptr<MovieMedia>(MediaModule::instantiateMovieMedia(file));
}

QList<int> classes(const MovieMedia& media)
{
    QList<int> list;
    for (const MovieTrack& t : media.tracks())
        list << (t.type() == TrackTypeText ? int(t.textTrackType()) : -1);
    return list;
}
} // namespace

// The GPS text track inside QuickTime and MP4 movies: classification, saving,
// loading, deleting, and the staged change that reaches the file at close.
class TestGpsTextTrack : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;
    int mCopies = 0;
    QString mLongTrackMovie;
    static constexpr int kLongFixes = 60000;
    // The movie of 6,001 s whose GPS track ffmpeg muxed from 60,000 fixes at
    // 10 Hz (a tiny picture, no sound), made once.
    QString longTrackMovie()
    {
        if (!mLongTrackMovie.isEmpty())
            return mLongTrackMovie;
        QVector<QByteArray> texts;
        texts.reserve(kLongFixes);
        for (int i = 0; i < kLongFixes; ++i)
            texts.append(rmc(kStart.addMSecs(qint64(i) * 100), 48.1 + i * 0.00001, 11.5));
        SubtitleMovie how;
        how.sound = false;
        how.pictureSize = QStringLiteral("16x16");
        const QString file = base(QStringLiteral("long-track.mov"));
        if (makeSubtitleMovie(file, texts, how))
            mLongTrackMovie = file;
        return mLongTrackMovie;
    }
    QString base(const QString& name) const { return mDir.filePath(name); }
    // A fresh copy of a base movie ("v25", "v50", "v100") of the suffix.
    QString copyOf(const QString& name, const QString& suffix)
    {
        const QString target = mDir.filePath(QStringLiteral("copy%1.%2").arg(++mCopies).arg(suffix));
        if (!QFile::copy(base(name + "." + suffix), target))
            return QString();
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    void addFamilies()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("mov") << "mov";
        QTest::newRow("mp4") << "mp4";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        if (!ffmpegAvailable())
            QSKIP("ffmpeg is not installed");
        for (const QString& suffix : {"mov", "mp4"}) {
            QVERIFY(makeVideo(base("v25." + suffix), 25));
            QVERIFY(makeVideo(base("v50." + suffix), 50));
            QVERIFY(makeVideo(base("v100." + suffix), 100));
        }
    }

    void saveThenLoad_data() { addFamilies(); }
    void saveThenLoad()
    {
        QFETCH(QString, suffix);
        const QString file = copyOf("v50", suffix);
        VGpsTrack track;
        fillTrack(&track, 5);
        {
            auto media = mediaFor(file);
            QVERIFY(media->open(file, true));
            QVERIFY(!media->containsTextTrack(TextTrackTypeNmea));
            QVERIFY(media->saveGpsTrack(&track));
            QVERIFY(media->isDirty());
            QCOMPARE(classes(*media), QList<int>({-1, TextTrackTypeNmea}));
            QVERIFY(media->close());
            QVERIFY(!media->isDirty());
        }
        // The samples as written: NMEA text from $GPGGA to $GPEMT, nothing else.
        const QVector<QByteArray> samples = textTrackSamples(file, 0);
        QCOMPARE(samples.size(), 5);
        for (const QByteArray& s : samples) {
            QVERIFY(s.startsWith("$GPGGA,"));
            QVERIFY(s.contains("\n$GPEMT,"));
            QVERIFY(s.endsWith("\n"));
            QVERIFY(!s.contains('\0'));
        }
        QCOMPARE(probeCodecTags(file), QStringList({"avc1", "text"}));
        // Other programs read the movie without an error message.
        const QByteArray errors = peerErrors(file);
        QVERIFY2(errors.isEmpty(), errors.constData());
        MovieBoxes::MovieReader reader;
        QVERIFY(reader.open(file));
        const MovieBoxes::TrackInfo text = reader.track(reader.firstTrackOfType(MovieBoxes::fourcc("text")));
        QCOMPARE(text.timeScale, kScale);
        QCOMPARE(text.enabled, suffix == "mp4");
        if (suffix == "mov") {
            // As wide and as high as the picture, its text box.
            QCOMPARE(text.displayWidth, 64.0);
            QCOMPARE(text.displayHeight, 48.0);
        }
        reader.close();

        auto media = mediaFor(file);
        QVERIFY(media->open(file, false));
        VGpsTrack loaded;
        QVERIFY(media->loadGpsTrack(&loaded));
        QVERIFY(media->close());
        QCOMPARE(loaded.count(), 5);
        for (int i = 0; i < 5; ++i) {
            const VGpsData& p = loaded.at(i);
            QCOMPARE(p.dateTime(), track.at(i).dateTime());
            QVERIFY(qAbs(p.latitude() - track.at(i).latitude()) < 1e-5);
            QVERIFY(qAbs(p.longitude() - track.at(i).longitude()) < 1e-5);
            QVERIFY(qAbs(p.speed() - 5.5) < 0.01);
            // Media times come from the samples of the text track.
            QCOMPARE(p.mediaTime().timeValue(), qint64(i) * kScale);
            QCOMPARE(p.mediaTime().duration(), qint64(kScale));
            QCOMPARE(p.mediaTime().timeScale(), qint64(kScale));
            QVERIFY(p.rawData().startsWith("$GPGGA,"));
        }
    }

    // A track without speeds (as a GPX file gives) gets speeds estimated
    // from neighbouring fixes for the graphs, marked as estimates; saved
    // again, its speed fields stay empty (they were written as measured).
    void missingSpeedsAreEstimatedNotWritten_data() { addFamilies(); }
    void missingSpeedsAreEstimatedNotWritten()
    {
        QFETCH(QString, suffix);
        const QString file = copyOf("v50", suffix);
        QVector<Sample> samples;
        for (int i = 0; i < 5; ++i) {
            const QByteArray time = kStart.addSecs(i).toString("hhmmss").toLatin1() + ".00";
            samples.append({withChecksum("GPRMC," + time + ",A,48" + QByteArray::number(6.0 + i * 0.06, 'f', 5).rightJustified(8, '0')
                                         + ",N,01130.00000,E,,,230311,,,A")
                                + "\n",
                            kScale});
        }
        QVERIFY(addTextTrack(file, samples));
        VGpsTrack loaded;
        {
            auto media = mediaFor(file);
            QVERIFY(media->open(file, false));
            QVERIFY(media->loadGpsTrack(&loaded));
            QVERIFY(media->close());
        }
        QCOMPARE(loaded.count(), 5);
        QCOMPARE(loaded.at(0).speed(), VGpsData::kUnset); // nothing before it to estimate from
        for (int i = 1; i < 5; ++i) {
            QVERIFY(loaded.at(i).speedIsEstimate());
            QVERIFY2(qAbs(loaded.at(i).speed() - 111.2) < 0.5, qPrintable(QString::number(loaded.at(i).speed())));
        }

        const QString again = copyOf("v50", suffix);
        {
            auto media = mediaFor(again);
            QVERIFY(media->open(again, true));
            QVERIFY(media->saveGpsTrack(&loaded));
            QVERIFY(media->close());
        }
        const QVector<QByteArray> written = textTrackSamples(again, 0);
        QCOMPARE(written.size(), 5);
        for (const QByteArray& sample : written) {
            for (const QByteArray& line : sample.split('\n')) {
                if (line.startsWith("$GPRMC"))
                    QCOMPARE(line.split(',').value(7), QByteArray());
                if (line.startsWith("$GPVTG"))
                    QCOMPARE(line.split(',').value(5), QByteArray());
            }
        }
    }

    // The caller's replace sequence: the new track takes the old one's place.
    void replaceTrack_data() { addFamilies(); }
    void replaceTrack()
    {
        QFETCH(QString, suffix);
        const QString file = copyOf("v50", suffix);
        QVERIFY(addTextTrack(file, nmeaSamples(5)));
        VGpsTrack track;
        fillTrack(&track, 3);
        auto media = mediaFor(file);
        QVERIFY(media->open(file, true));
        QVERIFY(media->containsTextTrack(TextTrackTypeNmea));
        QVERIFY(media->deleteTextTrack(TextTrackTypeNmea, -1));
        QCOMPARE(classes(*media), QList<int>({-1}));
        QVERIFY(media->saveGpsTrack(&track));
        QVERIFY(media->close());
        QCOMPARE(textTrackCount(file), 1);
        QCOMPARE(textTrackSamples(file, 0).size(), 3);
        QVERIFY(media->open(file, false));
        VGpsTrack loaded;
        QVERIFY(media->loadGpsTrack(&loaded));
        QCOMPARE(loaded.count(), 3);
    }

    // A track of a GPX file (times, positions and heights only) saved into a
    // movie: its samples hold no unset value, other readers (gpsbabel) take
    // every fix from them at its place and time, and the program reads the
    // same track back.
    void gpxTrackForOtherReaders_data() { addFamilies(); }
    void gpxTrackForOtherReaders()
    {
        QFETCH(QString, suffix);
        const QString gpx = mDir.filePath("walk.gpx");
        {
            QFile out(gpx);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n");
            for (int i = 0; i < 5; ++i)
                out.write(QStringLiteral("<trkpt lat=\"%1\" lon=\"8.54\"><ele>%2</ele><time>%3</time></trkpt>\n")
                              .arg(47.37 + i * 0.0001, 0, 'f', 6)
                              .arg(400 + i)
                              .arg(kStart.addSecs(i).toString(Qt::ISODate))
                              .toLatin1());
            out.write("</trkseg></trk></gpx>\n");
        }
        VGpsTrack track;
        QVERIFY(track.load(gpx, "gpx"));
        QCOMPARE(track.count(), 5);
        const QString file = copyOf("v50", suffix);
        {
            auto media = mediaFor(file);
            QVERIFY(media->open(file, true));
            QVERIFY(media->saveGpsTrack(&track));
            QVERIFY(media->close());
        }
        QByteArray nmea;
        for (const QByteArray& sample : textTrackSamples(file, 0))
            nmea += sample;
        QVERIFY2(!nmea.contains("-9999"), nmea.constData());

        auto media = mediaFor(file);
        QVERIFY(media->open(file, false));
        VGpsTrack loaded;
        QVERIFY(media->loadGpsTrack(&loaded));
        QVERIFY(media->close());
        QCOMPARE(loaded.count(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(loaded.at(i).dateTime(), track.at(i).dateTime());
            QVERIFY(qAbs(loaded.at(i).latitude() - track.at(i).latitude()) < 1e-6);
            QCOMPARE(loaded.at(i).altitude(), track.at(i).altitude());
            QVERIFY(loaded.at(i).statusValid());
        }

        const QString gpsbabel = QStandardPaths::findExecutable("gpsbabel");
        if (gpsbabel.isEmpty())
            QSKIP("gpsbabel is not installed");
        const QString extracted = mDir.filePath("extracted.nmea");
        const QString converted = mDir.filePath("converted.gpx");
        {
            QFile out(extracted);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(nmea);
        }
        QProcess process;
        process.start(gpsbabel, {"-i", "nmea", "-f", extracted, "-o", "gpx", "-F", converted});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        VGpsTrack other;
        QVERIFY(other.load(converted, "gpx"));
        QCOMPARE(other.count(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(other.at(i).dateTime(), track.at(i).dateTime());
            QVERIFY(qAbs(other.at(i).latitude() - track.at(i).latitude()) < 1e-6);
            QVERIFY(qAbs(other.at(i).longitude() - 8.54) < 1e-6);
            QCOMPARE(other.at(i).altitude(), track.at(i).altitude());
        }
    }

    void sampleDurations_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("movie");
        QTest::addColumn<int>("points");
        QTest::addColumn<QVector<quint32>>("durations");
        QTest::addColumn<bool>("error");
        for (const QString suffix : {"mov", "mp4"}) {
            QTest::addRow("%s 2.5 s", qPrintable(suffix))
                << suffix << "v25" << 3 << QVector<quint32>{kScale, kScale, kScale / 2} << false;
            QTest::addRow("%s 5 s", qPrintable(suffix))
                << suffix << "v50" << 3 << QVector<quint32>{kScale, kScale, 3 * kScale} << true;
            QTest::addRow("%s one point in 10 s", qPrintable(suffix))
                << suffix << "v100" << 1 << QVector<quint32>{10 * kScale} << true;
        }
    }
    void sampleDurations()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, movie);
        QFETCH(int, points);
        QFETCH(QVector<quint32>, durations);
        QFETCH(bool, error);
        const QString file = copyOf(movie, suffix);
        VGpsTrack track;
        fillTrack(&track, points);
        LogCapture log;
        auto media = mediaFor(file);
        QVERIFY(media->open(file, true));
        QVERIFY(media->saveGpsTrack(&track));
        QVERIFY(media->close());
        QCOMPARE(textTrackDurations(file, 0), durations);
        QVERIFY(media->open(file, false));
        VGpsTrack loaded;
        QVERIFY(media->loadGpsTrack(&loaded));
        QCOMPARE(loaded.count(), points);
        QCOMPARE(log.count("The sample duration of the last GPS point does not reach to the movie end. Another GPS "
                           "point would have been expected."),
                 error ? 1 : 0);
    }

    // Points out of order or beyond the movie's end still give samples that last.
    void durationsNeverZero_data() { addFamilies(); }
    void durationsNeverZero()
    {
        QFETCH(QString, suffix);
        const QString file = copyOf("v25", suffix);
        VGpsTrack track;
        for (int s : {0, 2, 2, 1, 4})
            track.dataList().append(point(s, 48.1, 11.5));
        auto media = mediaFor(file);
        QVERIFY(media->open(file, true));
        QVERIFY(media->saveGpsTrack(&track));
        QVERIFY(media->close());
        const QVector<quint32> d = textTrackDurations(file, 0);
        QCOMPARE(d.size(), 5);
        for (quint32 v : d)
            QVERIFY(v >= 1);
        QCOMPARE(d.at(0), 2 * kScale);
    }

    // "PRMC," makes a GPS track, "1RES:" camera information, anything else
    // no class; a GPS replacement leaves the others as they were.
    void classification_data() { addFamilies(); }
    void classification()
    {
        QFETCH(QString, suffix);
        const QString file = copyOf("v50", suffix);
        QVector<Sample> camera;
        for (int i = 0; i < 30; ++i)
            camera.append({QByteArray("\x00\x14", 2) + "1RES:1920x1080 #" + QByteArray::number(i) + "\r\n", 1024});
        QVector<Sample> subtitle{{QByteArray("\x00\x05Hello", 7), kScale}, {QByteArray("\x00\x05World", 7), kScale}};
        QVERIFY(addTextTrack(file, camera));
        QVERIFY(addTextTrack(file, subtitle));
        QVERIFY(addTextTrack(file, nmeaSamples(4)));
        const QVector<QByteArray> cameraBefore = textTrackSamples(file, 0);

        auto media = mediaFor(file);
        QVERIFY(media->open(file, true));
        QCOMPARE(classes(*media), QList<int>({-1, TextTrackTypeCameraInfo, TextTrackTypeNotSet, TextTrackTypeNmea}));
        QVERIFY(media->containsTextTrack(TextTrackTypeCameraInfo));
        VGpsTrack track;
        fillTrack(&track, 2);
        QVERIFY(media->deleteTextTrack(TextTrackTypeNmea, -1));
        QVERIFY(media->saveGpsTrack(&track));
        QVERIFY(media->close());
        QCOMPARE(textTrackCount(file), 3);
        QCOMPARE(textTrackSamples(file, 0), cameraBefore);
        QVERIFY(media->open(file, false));
        QCOMPARE(classes(*media), QList<int>({-1, TextTrackTypeCameraInfo, TextTrackTypeNotSet, TextTrackTypeNmea}));
    }

    // Text samples whose sizes each claim the rest of a 300 MB file (a
    // damaged size table): the movie opens, its tracks are classified and
    // looked up from the start of each sample, and nothing reads a sample
    // that far. A subtitle track is looked at in as many samples as a
    // classification reads; a GPS track is found at its first sample, and
    // its samples claim more than a GPS track holds: it is neither read nor
    // kept aside.
    void damagedSampleSizes_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("gps");
        for (const char* suffix : {"mov", "mp4"}) {
            QTest::addRow("%s, subtitles", suffix) << suffix << false;
            QTest::addRow("%s, GPS track", suffix) << suffix << true;
        }
    }
    void damagedSampleSizes()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, gps);
        QVector<QByteArray> texts;
        for (int i = 0; i < 250; ++i) {
            texts.append(gps ? rmc(kStart.addMSecs(qint64(i) * 200), 48.1 + i * 0.0001, 11.5)
                             : "Subtitle " + QByteArray::number(i));
        }
        SubtitleMovie how;
        how.stepMs = 200;
        how.emptySamples = false;
        how.sound = false;
        how.pictureSize = QStringLiteral("16x16");
        how.format = suffix;
        const QString file = base(QStringLiteral("claims-the-rest-%1.%2").arg(gps ? "gps" : "subtitles", suffix));
        QVERIFY(makeSubtitleMovie(file, texts, how));
        constexpr qint64 kFileBytes = 300LL * 1024 * 1024;
        QVERIFY(MwTest::claimRestOfFile(file, kFileBytes));
        QCOMPARE(QFileInfo(file).size(), kFileBytes);

        const MwTest::PeakGrowth growth;
        auto media = mediaFor(file);
        QVERIFY(media->open(file, false));
        QCOMPARE(classes(*media), QList<int>({-1, gps ? TextTrackTypeNmea : TextTrackTypeNotSet}));
        QCOMPARE(media->containsTextTrack(TextTrackTypeNmea), gps);
        QVERIFY(!media->containsTextTrack(TextTrackTypeCameraInfo));
        VGpsTrack read;
        QVERIFY(!media->loadGpsTrack(&read));
        StoredGpsTracks stored;
        QCOMPARE(media->readStoredGpsTracks(&stored), !gps);
        QVERIFY(stored.isEmpty());
        QVERIFY(media->close());
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
    }

    void deleteTracks_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("gpsTracks");
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("left");
        for (const QString suffix : {"mov", "mp4"}) {
            QTest::addRow("%s two, maxCount 0", qPrintable(suffix)) << suffix << 2 << 0 << true << 0;
            QTest::addRow("%s two, maxCount 1", qPrintable(suffix)) << suffix << 2 << 1 << true << 1;
            QTest::addRow("%s none", qPrintable(suffix)) << suffix << 0 << 0 << false << 0;
        }
    }
    void deleteTracks()
    {
        QFETCH(QString, suffix);
        QFETCH(int, gpsTracks);
        QFETCH(int, maxCount);
        QFETCH(bool, result);
        QFETCH(int, left);
        const QString file = copyOf("v50", suffix);
        for (int i = 0; i < gpsTracks; ++i)
            QVERIFY(addTextTrack(file, nmeaSamples(3)));
        const QString name = suffix == "mp4" ? "MovieMediaMP4" : "MovieMediaQuickTime";
        LogCapture log;
        auto media = mediaFor(file);
        QVERIFY(media->open(file, true));
        QCOMPARE(media->deleteTextTrack(TextTrackTypeNmea, maxCount), result);
        QCOMPARE(media->isDirty(), result);
        QCOMPARE(media->tracks().size(), 1 + left);
        QVERIFY(media->close());
        QCOMPARE(textTrackCount(file), left);
        if (!result) {
            QVERIFY(log.contains(name + "::deleteTextTrack(): no GPS track found."));
        } else {
            QVERIFY(log.contains(name + "::deleteTextTrack(): deleting GPS track #1."));
            QCOMPARE(log.contains(name + "::deleteTextTrack(): deleting GPS track #2."), maxCount == 0);
            QCOMPARE(log.contains(name + "::deleteTextTrack(): no more GPS tracks found."), maxCount == 0);
        }
    }

    // The bytes bound of a GPS track is its fixes' bound times the most the
    // writer writes for one fix: every field at its widest, the media-time
    // sentence with five numbers of 20 characters (the widest 64-bit ones),
    // in either order of the sentences. So every track within the fixes'
    // bound is written within the bytes' bound and read back whole; and the
    // figure is not far above what a fix takes.
    void widestFixFitsTheBytesBound()
    {
        QCOMPARE(MovieMedia::kMaxGpsTrackBytes, MovieMedia::kMaxGpsFixes * MovieMedia::kMaxGpsFixBytes);
        VGpsData fix;
        fix.setDateTime(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
        fix.setLatitude(-88.999999);
        fix.setLongitude(-178.999999);
        fix.setSpeed(99999.99);
        fix.setCourse(359.99);
        fix.setAltitude(199999.94);
        fix.setHeightOfGeoid(-499.99999);
        fix.setPositionDilution(999.99999);
        fix.setHorizontalDilution(999.99999);
        fix.setVerticalDilution(999.99999);
        fix.setSatellitesTrackedCount(99);
        fix.setFixQuality(8);
        fix.setFixType(3);
        fix.setFixMode(QLatin1Char('D'));
        fix.setStatusValid(true);
        fix.setMediaTime(VMediaTime(1000, 1000, 1000));
        const QByteArray widestEmt = "$GPEMT," + QByteArray("-9223372036854775808,").repeated(4)
                                     + "-9223372036854775808*00\n";
        for (bool rmcFirst : {false, true}) {
            const QByteArray text = MovieMedia::gpsSampleText(fix, rmcFirst);
            const int emt = text.indexOf("$GPEMT,");
            QVERIFY(emt > 0);
            QCOMPARE(text.count('\n'), 6);
            const QByteArray widest = text.left(emt) + widestEmt;
            QVERIFY2(widest.size() <= MovieMedia::kMaxGpsFixBytes, widest.constData());
            QVERIFY2(widest.size() > MovieMedia::kMaxGpsFixBytes - 16, widest.constData());
        }
        // A fix as a camera gives it takes far less.
        const QByteArray usual = MovieMedia::gpsSampleText(point(0, 48.1, 11.5), false);
        QVERIFY2(usual.size() < 400, usual.constData());
    }

    // A track past the bounds of a GPS track (its fixes, or the bytes of its
    // samples) is not read at all, nor kept aside to be put back: a part of
    // it would pass for the whole.
    void trackPastTheBounds_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("sampleSize");
        // Samples of 100 kB: the bytes pass the bound with few fixes.
        const int sampleSize = 100 * 1024;
        for (const char* suffix : {"mov", "mp4"}) {
            QTest::addRow("%s, one fix more than the bound", suffix) << suffix << int(MovieMedia::kMaxGpsFixes) + 1 << 0;
            QTest::addRow("%s, bytes past the bound", suffix)
                << suffix << int(MovieMedia::kMaxGpsTrackBytes / sampleSize) + 1 << sampleSize;
        }
    }
    void trackPastTheBounds()
    {
        QFETCH(QString, suffix);
        QFETCH(int, fixes);
        QFETCH(int, sampleSize);
        const QString file = copyOf("v25", suffix);
        {
            QVector<Sample> samples;
            samples.reserve(fixes);
            for (int i = 0; i < fixes; ++i) {
                QByteArray text = rmc(kStart.addSecs(i), 48.1, 11.5) + "\n";
                if (sampleSize > 0)
                    text += QByteArray(sampleSize - text.size(), ' ');
                samples.append({text, kScale});
            }
            QVERIFY(addTextTrack(file, samples));
        }
        auto media = mediaFor(file);
        QVERIFY(media->open(file, false));
        QVERIFY(media->containsTextTrack(TextTrackTypeNmea));
        VGpsTrack loaded;
        fillTrack(&loaded, 3);
        LogCapture log;
        QVERIFY(!media->loadGpsTrack(&loaded));
        QCOMPARE(loaded.count(), 0);
        QVERIFY(log.contains("the GPS track holds"));
        // The caller learns why, in words for the user.
        QCOMPARE(media->gpsTrackError(),
                 sampleSize == 0 ? QStringLiteral("The GPS track holds more than 250000 data points; a movie holds at "
                                                  "most 250000.")
                                 : QStringLiteral("The GPS track takes more than 106 MB; a movie holds at most 106 MB "
                                                  "of GPS data."));
        StoredGpsTracks stored;
        QVERIFY(!media->readStoredGpsTracks(&stored));
        QVERIFY(stored.isEmpty());
        QVERIFY(media->close());
    }

    // A camera writes a 2-byte length in front and CR LF behind the text.
    void cameraStyleSamples_data() { addFamilies(); }
    void cameraStyleSamples()
    {
        QFETCH(QString, suffix);
        const QString plain = copyOf("v50", suffix);
        const QString camera = copyOf("v50", suffix);
        QVERIFY(addTextTrack(plain, nmeaSamples(4, QByteArray(), QByteArray(""))));
        QVERIFY(addTextTrack(camera, nmeaSamples(4, QByteArray("\x00\x48", 2), "\r\n")));
        VGpsTrack a;
        VGpsTrack b;
        for (auto [file, track] : {std::make_pair(plain, &a), std::make_pair(camera, &b)}) {
            auto media = mediaFor(file);
            QVERIFY(media->open(file, false));
            QCOMPARE(classes(*media), QList<int>({-1, TextTrackTypeNmea}));
            QVERIFY(media->loadGpsTrack(track));
        }
        QCOMPARE(a.count(), 4);
        QCOMPARE(b.count(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(b.at(i).rawData(), a.at(i).rawData());
            QCOMPARE(b.at(i).dateTime(), a.at(i).dateTime());
            QCOMPARE(b.at(i).latitude(), a.at(i).latitude());
            QCOMPARE(b.at(i).longitude(), a.at(i).longitude());
            QCOMPARE(b.at(i).mediaTime(), a.at(i).mediaTime());
        }
        QVERIFY(a.at(3).rawData().endsWith(QString::fromLatin1(rmc(kStart.addSecs(3), 48.103, 11.506).right(3))));
    }

    // Points without a time before the first good one are skipped; a short
    // sample is passed over; a point far from the previous one gets its time
    // from the previous sample.
    void loadEdgeCases_data() { addFamilies(); }
    void loadEdgeCases()
    {
        QFETCH(QString, suffix);
        const QString file = copyOf("v50", suffix);
        const QByteArray noTime = withChecksum("GPRMC,,V,,,,,,,,,,N") + "\n";
        QVector<Sample> samples{{noTime, 1000},
                                {noTime, 2000},
                                {rmc(kStart, 48.1, 11.5) + "\n", 3000},
                                {"abc", 500},
                                {rmc(kStart.addSecs(150), 48.2, 11.6) + "\n", 4000},
                                {rmc(kStart.addSecs(151), 48.2, 11.6) + "\n", 1000}};
        QVERIFY(addTextTrack(file, samples, 1000));
        LogCapture log;
        auto media = mediaFor(file);
        QVERIFY(media->open(file, false));
        VGpsTrack loaded;
        loaded.append(point(0, 1, 1));
        QVERIFY(media->loadGpsTrack(&loaded));
        // One line for the whole load: each kind of fault with its count
        // and the first sample it was seen in.
        QCOMPARE(log.count("First GPS point does not have a valid GPS time. Skipping data point."), 1);
        QVERIFY(log.contains("\"First GPS point does not have a valid GPS time. Skipping data point.\" 2 times"));
        QCOMPARE(loaded.count(), 3);
        QCOMPARE(loaded.at(0).mediaTime(), VMediaTime(3000, 3000, 1000));
        QCOMPARE(loaded.at(0).dateTime(), kStart);
        QCOMPARE(loaded.at(1).dateTime(), kStart.addSecs(3));
        QCOMPARE(loaded.at(1).mediaTime(), VMediaTime(6500, 4000, 1000));
        // Samples 4 and 5: the second still far from the corrected previous
        // point, corrected in turn.
        QVERIFY(log.contains("\"GPS point #%1 has invalid or missing GPS date/time.\" 2 times (first: 4)"));
        QCOMPARE(log.count("invalid or missing GPS date/time"), 1);
        QCOMPARE(loaded.at(2).dateTime(), kStart.addSecs(7));
        QVERIFY(!log.contains("GPS point #3"));
    }

    // Both cursors walk the samples in order and end with an invalid cursor.
    void cursorWalk()
    {
        const QString mp4File = copyOf("v50", "mp4");
        const QString movFile = copyOf("v50", "mov");
        QVERIFY(addTextTrack(mp4File, nmeaSamples(3, QByteArray("\x00\x48", 2), "\r\n")));
        QVERIFY(addTextTrack(movFile, nmeaSamples(3, QByteArray("\x00\x48", 2), "\r\n")));
        const QChar dollar('$');
        MovieMediaMP4 mp4;
        QVERIFY(mp4.open(mp4File, false));
        const quint32 id = mp4.trackForMetaDataType(TextTrackTypeNmea);
        QVERIFY(id != 0);
        QCOMPARE(mp4.determineTextTrackType(id, 20), TextTrackTypeNmea);
        QCOMPARE(mp4.trackForMP4TrackType("VIDE"), mp4.trackForMP4TrackType("vide"));
        TextTrackEntryMP4 e;
        for (quint32 i = 1; i <= 3; ++i) {
            e = mp4.nextTextTrackEntry(id, e, &dollar);
            QVERIFY(e.isValid());
            QCOMPARE(e.sampleId(), i);
            QCOMPARE(e.timeValue(), quint64(i - 1) * kScale);
            QCOMPARE(e.duration(), quint64(kScale));
            QCOMPARE(e.timeScale(), kScale);
            QVERIFY(e.content().startsWith("$GPRMC,"));
        }
        QVERIFY(!mp4.nextTextTrackEntry(id, e, &dollar).isValid());
        QVERIFY(!mp4.nextTextTrackEntry(0, TextTrackEntryMP4(), &dollar).isValid());
        // Without a start character the text starts at the first visible byte.
        QVERIFY(mp4.nextTextTrackEntry(id, TextTrackEntryMP4(), nullptr).content().startsWith("H$GPRMC,"));
        e.clear();
        QCOMPARE(e.sampleId(), quint32(0));
        QVERIFY(e.content().isNull());

        MovieMediaQuickTime mov;
        QVERIFY(mov.open(movFile, false));
        const int track = mov.trackForMetaDataType(TextTrackTypeNmea);
        QCOMPARE(track, 1);
        TextTrackEntryQT q;
        q.setTimeValue(-1);
        for (int i = 0; i < 3; ++i) {
            q = mov.nextTextTrackEntry(track, q, &dollar);
            QVERIFY(q.isValid());
            QCOMPARE(q.timeValue(), qint64(i) * kScale);
            QVERIFY(q.haveContent());
        }
        QVERIFY(!mov.nextTextTrackEntry(track, q, &dollar).isValid());
        QVERIFY(!mov.nextTextTrackEntry(-1, TextTrackEntryQT(), &dollar).isValid());
    }

    // A track that ffmpeg's MOV muxer wrote from subtitles following one
    // another at once, in a millisecond time base: an empty sample of no
    // duration before each fix after the first, starting with it. Every fix
    // is read, by the load and by a walk of the cursor by time, as from the
    // same track without the empty samples.
    void ffmpegEmptySamplesHideNoFix()
    {
        QVector<QByteArray> fixes;
        for (int i = 0; i < 200; ++i)
            fixes.append(rmc(kStart.addMSecs(i * 100), 48.1 + i * 0.0001, 11.5));
        const QString withEmpty = base("ffmpeg-empty.mov");
        const QString plain = base("ffmpeg-plain.mov");
        QVERIFY(makeBackToBackSubtitleMovie(withEmpty, fixes, 100, true));
        QVERIFY(makeBackToBackSubtitleMovie(plain, fixes, 100, false));
        // The movie holds what the muxer is known to write.
        const QVector<QByteArray> samples = textTrackSamples(withEmpty, 0);
        const QVector<quint32> durations = textTrackDurations(withEmpty, 0);
        int fixSamples = 0;
        for (int i = 0; i < samples.size(); ++i) {
            if (!samples.at(i).contains("$GPRMC,"))
                continue;
            if (fixSamples++ > 0) {
                QCOMPARE(samples.at(i - 1), QByteArray(2, '\0'));
                QCOMPARE(durations.at(i - 1), quint32(0));
            }
        }
        QCOMPARE(fixSamples, 200);
        QVERIFY(textTrackSamples(plain, 0).count(QByteArray(2, '\0')) <= 1);

        auto load = [](const QString& file, VGpsTrack* track) {
            auto media = mediaFor(file);
            return media->open(file, false) && media->containsTextTrack(TextTrackTypeNmea)
                   && media->loadGpsTrack(track) && media->close();
        };
        VGpsTrack read;
        VGpsTrack expected;
        QVERIFY(load(withEmpty, &read));
        QVERIFY(load(plain, &expected));
        QCOMPARE(expected.count(), 200);
        QCOMPARE(read.count(), 200);
        for (int i = 0; i < 200; ++i) {
            QCOMPARE(read.at(i).dateTime(), expected.at(i).dateTime());
            QCOMPARE(read.at(i).dateTime(), kStart.addMSecs(i * 100));
            QCOMPARE(read.at(i).latitude(), expected.at(i).latitude());
            QCOMPARE(read.at(i).mediaTime().timeInMilliSeconds(), qint64(i) * 100);
            QCOMPARE(read.at(i).mediaTime().timeInMilliSeconds(), expected.at(i).mediaTime().timeInMilliSeconds());
        }

        // The QuickTime cursor, known by its time alone.
        MovieMediaQuickTime mov;
        QVERIFY(mov.open(withEmpty, false));
        const int track = mov.trackForMetaDataType(TextTrackTypeNmea);
        QVERIFY(track >= 0);
        const QChar dollar('$');
        TextTrackEntryQT q;
        q.setTimeValue(-1);
        int withText = 0;
        for (int steps = 0; steps < 1000; ++steps) {
            q = mov.nextTextTrackEntry(track, q, &dollar);
            if (!q.isValid())
                break;
            if (q.haveContent()) {
                QCOMPARE(q.timeValue(), qint64(withText) * 100);
                ++withText;
            }
        }
        QCOMPARE(withText, 200);
        QVERIFY(mov.close());
    }

    // A track of 60,000 fixes that ffmpeg muxed at 10 Hz for 6,001 s, with
    // 60,000 empty samples of no duration (one after each fix): every fix is
    // read, and the track is kept aside whole to be put back.
    void longFfmpegTrackIsReadWhole()
    {
        const QString file = longTrackMovie();
        QVERIFY(!file.isEmpty());
        // The movie holds what the muxer is known to write.
        const QVector<quint32> durations = textTrackDurations(file, 0);
        QCOMPARE(durations.size(), 2 * kLongFixes);
        QCOMPARE(durations.count(0), kLongFixes);
        auto media = mediaFor(file);
        QVERIFY(media->open(file, false));
        VGpsTrack read;
        QVERIFY(media->loadGpsTrack(&read));
        QCOMPARE(read.count(), kLongFixes);
        for (int i : {0, 1, 49999, 50000, kLongFixes - 1}) {
            QCOMPARE(read.at(i).dateTime(), kStart.addMSecs(qint64(i) * 100));
            QCOMPARE(read.at(i).mediaTime().timeInMilliSeconds(), qint64(i) * 100);
        }
        StoredGpsTracks stored;
        QVERIFY(media->readStoredGpsTracks(&stored));
        QCOMPARE(stored.tracks.size(), 1);
        QVERIFY(media->close());
    }

    // A GPS track that ffmpeg muxed into an MP4 file (a subtitle track:
    // handler 'sbtl', 'tx3g' samples) is listed, read whole, and replaced
    // by a save, as the same track in a MOV file.
    void ffmpegMp4TrackIsRead_data()
    {
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("back to back") << 300 << 100 << 0;
        QTest::newRow("with gaps") << 40 << 1000 << 400;
    }
    void ffmpegMp4TrackIsRead()
    {
        QFETCH(int, fixes);
        QFETCH(int, stepMs);
        QFETCH(int, gapMs);
        QVector<QByteArray> texts;
        for (int i = 0; i < fixes; ++i)
            texts.append(rmc(kStart.addMSecs(qint64(i) * stepMs), 48.1 + i * 0.0001, 11.5));
        SubtitleMovie how;
        how.stepMs = stepMs;
        how.gapMs = gapMs;
        how.format = QStringLiteral("mp4");
        const QString file = base(QStringLiteral("ffmpeg-%1-%2.mp4").arg(fixes).arg(gapMs));
        QVERIFY(makeSubtitleMovie(file, texts, how));
        const QVector<StoredTrackBytes> stored = storedTracks(file);
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.at(2).handler, QByteArray("sbtl"));
        QCOMPARE(probeCodecTags(file).value(2), QStringLiteral("tx3g"));

        auto media = mediaFor(file);
        QVERIFY(media->open(file, true));
        QCOMPARE(classes(*media), QList<int>({-1, -1, TextTrackTypeNmea}));
        QVERIFY(media->containsTextTrack(TextTrackTypeNmea));
        VGpsTrack read;
        QVERIFY(media->loadGpsTrack(&read));
        QCOMPARE(read.count(), fixes);
        for (int i = 0; i < fixes; ++i) {
            QCOMPARE(read.at(i).dateTime(), kStart.addMSecs(qint64(i) * stepMs));
            QCOMPARE(read.at(i).mediaTime().timeInMilliSeconds(), qint64(i) * stepMs);
            QVERIFY(qAbs(read.at(i).latitude() - (48.1 + i * 0.0001)) < 1e-6);
        }
        // A save puts its track in the subtitle track's place.
        VGpsTrack track;
        fillTrack(&track, 2);
        QVERIFY(media->deleteTextTrack(TextTrackTypeNmea, -1));
        QVERIFY(media->saveGpsTrack(&track));
        QVERIFY(media->close());
        QVERIFY(media->open(file, false));
        QCOMPARE(classes(*media), QList<int>({-1, -1, TextTrackTypeNmea}));
        QVERIFY(media->loadGpsTrack(&read));
        QCOMPARE(read.count(), 2);
        QVERIFY(media->close());
    }

    // ffmpeg times the GPS track it muxes into an MP4 file in microseconds:
    // from 35:47 on its media times pass 2^31 units. Read from the movie,
    // written beside it as the library writes it, and read again as at each
    // start, the track comes back whole without a word in the log.
    void microsecondTrackReadsBack()
    {
        constexpr int kFixes = 220; // one every 10 s, to 36:30
        QVector<QByteArray> texts;
        for (int i = 0; i < kFixes; ++i)
            texts.append(rmc(kStart.addSecs(i * 10), 48.1 + i * 0.0001, 11.5));
        SubtitleMovie how;
        how.stepMs = 10000;
        how.emptySamples = false;
        how.sound = false;
        how.pictureSize = QStringLiteral("16x16");
        how.format = QStringLiteral("mp4");
        const QString file = base(QStringLiteral("microseconds.mp4"));
        QVERIFY(makeSubtitleMovie(file, texts, how));

        LogCapture log;
        auto media = mediaFor(file);
        QVERIFY(media->open(file, false));
        VGpsTrack read;
        QVERIFY(media->loadGpsTrack(&read));
        QVERIFY(media->close());
        QCOMPARE(read.count(), kFixes);
        const VGpsData& last = read.at(kFixes - 1);
        QCOMPARE(last.mediaTime().timeScale(), qint64(1000000));
        QCOMPARE(last.mediaTime().timeValue(), qint64(kFixes - 1) * 10 * 1000000);
        QVERIFY(last.mediaTime().timeValue() > qint64(std::numeric_limits<qint32>::max()));

        const QString sideCar = base(QStringLiteral("microseconds.nmea"));
        QVERIFY(read.save(sideCar, QString(), QStringLiteral("nmea-raw"), true, false, false, 1.0, false, true, true,
                          true, true, QStringLiteral("png")));
        QVERIFY(read.keepCompactAsWritten(sideCar));
        VGpsTrack again;
        QVERIFY(again.loadCompact(sideCar));
        QCOMPARE(again.count(), kFixes);
        for (int i = 0; i < kFixes; ++i)
            QCOMPARE(again.at(i).mediaTime(), read.at(i).mediaTime());
        QStringList warnings;
        for (const QString& line : qAsConst(log.lines)) {
            if (line.startsWith(QLatin1String(" WARN")) || line.startsWith(QLatin1String("ERROR")))
                warnings << line;
        }
        QCOMPARE(warnings, QStringList());
    }

    // Samples without bytes between fixes are samples without text: the
    // load goes on past them.
    void samplesWithoutBytesEndNoLoad_data() { addFamilies(); }
    void samplesWithoutBytesEndNoLoad()
    {
        QFETCH(QString, suffix);
        const QString file = copyOf("v50", suffix);
        QVector<Sample> samples = nmeaSamples(4);
        samples.insert(2, {QByteArray(), 1});
        samples.insert(1, {QByteArray(), 1});
        QVERIFY(addTextTrack(file, samples));
        auto media = mediaFor(file);
        QVERIFY(media->open(file, false));
        VGpsTrack loaded;
        QVERIFY(media->loadGpsTrack(&loaded));
        QCOMPARE(loaded.count(), 4);
        QCOMPARE(loaded.at(3).dateTime(), kStart.addSecs(3));
    }

    void loadWithoutGpsTrack_data() { addFamilies(); }
    void loadWithoutGpsTrack()
    {
        QFETCH(QString, suffix);
        const QString file = copyOf("v25", suffix);
        LogCapture log;
        auto media = mediaFor(file);
        QVERIFY(media->open(file, false));
        VGpsTrack track;
        fillTrack(&track, 2);
        QVERIFY(!media->loadGpsTrack(&track));
        QCOMPARE(track.count(), 2);
        QVERIFY(log.contains(suffix == "mp4" ? "MovieMediaMP4::loadGpsTrack(): Error finding the GPS track"
                                             : "MovieMediaQuickTime::loadGpsTrack(): Error loading the GPS track"));
        // A file opened for reading takes no changes.
        QVERIFY(!media->saveGpsTrack(&track));
        QVERIFY(media->close());
    }

    // A sample that cannot be staged abandons the whole replacement: the old
    // GPS track stays and the file is not touched.
    void failedSampleKeepsOldTrack_data() { addFamilies(); }
    void failedSampleKeepsOldTrack()
    {
        QFETCH(QString, suffix);
        const QString file = copyOf("v50", suffix);
        QVERIFY(addTextTrack(file, nmeaSamples(5)));
        const QByteArray before = fileBytes(file);
        VGpsTrack track;
        fillTrack(&track, 4);
        std::unique_ptr<BoxMovieMedia> media;
        if (suffix == "mp4") {
            auto* m = new FailingMedia<MovieMediaMP4>;
            m->failAt = 2;
            media.reset(m);
        } else {
            auto* m = new FailingMedia<MovieMediaQuickTime>;
            m->failAt = 2;
            media.reset(m);
        }
        QVERIFY(media->open(file, true));
        QVERIFY(media->deleteTextTrack(TextTrackTypeNmea, -1));
        QVERIFY(!media->saveGpsTrack(&track));
        QVERIFY(!media->isDirty());
        QCOMPARE(classes(*media), QList<int>({-1, TextTrackTypeNmea}));
        QVERIFY(media->close());
        QCOMPARE(fileBytes(file), before);
    }

    // A commit that cannot write keeps the object open and the file as it was;
    // a later close can still write the change.
    void failedCommit_data() { addFamilies(); }
    void failedCommit()
    {
        QFETCH(QString, suffix);
        const QString file = copyOf("v50", suffix);
        QVERIFY(addTextTrack(file, nmeaSamples(5)));
        const QByteArray before = fileBytes(file);
        VGpsTrack track;
        fillTrack(&track, 4);
        FailingMedia<MovieMediaMP4> mp4;
        FailingMedia<MovieMediaQuickTime> mov;
        BoxMovieMedia* media = suffix == "mp4" ? static_cast<BoxMovieMedia*>(&mp4) : &mov;
        QVERIFY(media->open(file, true));
        QVERIFY(media->deleteTextTrack(TextTrackTypeNmea, -1));
        QVERIFY(media->saveGpsTrack(&track));
        MovieBoxes::MovieEditor* editor = suffix == "mp4" ? mp4.editor() : mov.editor();
        QVERIFY(editor);
        editor->setWriterFactory([] { return std::make_unique<RefusingWriter>(); });
        QVERIFY(!media->close());
        QVERIFY(media->isOpen());
        QCOMPARE(fileBytes(file), before);
        editor->setWriterFactory(nullptr);
        QVERIFY(media->close());
        QCOMPARE(textTrackSamples(file, 0).size(), 4);
    }
};

MW_TEST_MAIN(TestGpsTextTrack)
#include "tst_GpsTextTrack.moc"
