// The inset movie generator: its test extract, the inset corners, the movie
// with pasted pictures (decoded by ffmpeg), the picture rate and the package.
#include "ComposeFixtures.h"

#include <ExportSvg.h>
#include <InsetMovieGenerator.h>
#include <MediaModule.h>
#include <MovieMedia.h>
#include <QCompose.h>
#include <VAppSettings.h>
#include <VMovie.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ComposeFixtures;

namespace
{
// A track of `count` fixes at `hertz`, moving north-east.
void fillTrack(VGpsTrack& track, int count, double hertz)
{
    track.clear();
    const QDateTime start(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        VGpsData fix;
        const qint64 ms = qint64(std::llround(i * 1000.0 / hertz));
        fix.setDateTime(start.addMSecs(ms));
        fix.setMediaTime(VMediaTime(ms * 9, 0, 9000));
        fix.setLatitude(48.0 + i * 0.001);
        fix.setLongitude(11.0 + i * 0.002);
        fix.setAltitude(500 + i);
        fix.setSpeed(10 + i * 0.1);
        fix.setStatusValid(true);
        track.append(fix);
    }
    track.setValidDataCounts();
}

// Mid grey, the same as the 0x808080 colour movies made in initTestCase; every expected inset
// colour is blended over this value.
const QColor kBackground(128, 128, 128);
// Picture i is painted in colour i % 4, so pictures 0 and 4 look alike, while neighbouring indexes
// always differ in colour.
const QColor kPictureColours[] = {QColor(230, 20, 20), QColor(20, 230, 20), QColor(20, 20, 230),
                                  QColor(230, 230, 20)};

// A 308 x 376 picture in one colour whose right 58 columns are transparent.
QImage insetPicture(const QColor& colour)
{
    // ARGB32 keeps an alpha channel, so the transparent strip keeps alpha 0 when saved as PNG.
    QImage picture(308, 376, QImage::Format_ARGB32);
    picture.fill(colour);
    for (int y = 0; y < picture.height(); ++y) {
        // Columns 250 to 307 are 58 columns. The tests sample x + 100 in the coloured part and x +
        // 280 in this clear strip.
        for (int x = 250; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(0, 0, 0, 0));
    }
    return picture;
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    // Compares each channel within the tolerance and ignores alpha, because pixels decoded from a
    // video do not keep their exact values.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

QColor blend(const QColor& over, const QColor& under, double alpha)
{
    // Mixes each channel linearly and rounds to the nearest integer. For example, red 230 over 128
    // at 204/255 (0.8) gives 184 + 25.6 = 209.6, which rounds to 210.
    return QColor(int(over.red() * alpha + under.red() * (1 - alpha) + 0.5),
                  int(over.green() * alpha + under.green() * (1 - alpha) + 0.5),
                  int(over.blue() * alpha + under.blue() * (1 - alpha) + 0.5));
}
// The GPS track of a movie file as the program reads it.
bool fileTrack(const QString& path, VGpsTrack* track)
{
    // The unique_ptr deletes the media object on both return paths.
    std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    // A null media object or a failed open counts as no track. Here the file is opened with false,
    // while initTestCase opens it with true before saving a track.
    if (!media || !media->open(path, false))
        return false;
    // The && short-circuits, so loadGpsTrack runs only when the file has an NMEA text track.
    const bool loaded = media->containsTextTrack(TextTrackTypeNmea) && media->loadGpsTrack(track);
    // Closed whether or not loading succeeded, before the result is returned.
    media->close();
    return loaded;
}

// The sum of squared differences between the frame's pixels under the
// inset and the inset picture blended over the grey background.
double insetDistance(const QByteArray& frame, int frameWidth, const QPoint& at, const QImage& picture)
{
    // The conversion makes pixel() return a real alpha for each picture pixel.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor shown = pixel(frame, frameWidth, at.x() + x, at.y() + y);
            const QColor over = QColor::fromRgba(argb.pixel(x, y));
            // The expected colour uses the picture's own alpha times 204/255. Clear pixels expect
            // pure background; opaque ones expect an 80 % mix.
            const QColor expected = blend(over, kBackground, over.alphaF() * 204 / 255.0);
            const int dr = shown.red() - expected.red();
            const int dg = shown.green() - expected.green();
            const int db = shown.blue() - expected.blue();
            // The squared error grows with the picture area. It is only compared against the same
            // sum for another picture, never against a fixed limit.
            sum += dr * dr + dg * dg + db * db;
        }
    }
    return sum;
}
} // namespace

// Each slot relies on the movies that initTestCase makes in mDir. mDir and its files go away with
// the test object.
class TestInsetMovieGenerator : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;
    QString mCounter; // 10 s, 4 frames a second, grey level 6 n
    QString mWide;    // 3 s, 1920 x 1080, grey
    QString mWideShort; // 2.5 s
    QString mMinute;    // 60 s, 480 x 270, grey, with a GPS text track

    // Fresh map picture folder with the pictures of the given indexes.
    void writePictures(const QList<int>& indexes)
    {
        // The folder is removed first, so only the listed indexes exist. The missing-picture rows
        // depend on that gap.
        QDir folder(InsetMovieGenerator::mapImageDirectoryPath());
        folder.removeRecursively();
        QVERIFY(QDir().mkpath(folder.path()));
        // The index is zero-padded to six digits, so index 7 becomes insetImage000007.png. This
        // matches the mapImages entry names checked in the package test.
        for (int i : indexes)
            QVERIFY(insetPicture(kPictureColours[i % 4])
                        .save(folder.filePath(QStringLiteral("insetImage%1.png").arg(i, 6, 10, QLatin1Char('0')))));
    }

private slots:
    void initTestCase()
    {
        // Qt's test mode redirects the standard locations, so AppDataLocation outputs go to test
        // folders.
        QStandardPaths::setTestModeEnabled(true);
        // The application name is part of the AppDataLocation path where the generated movie,
        // manifest and zip are expected.
        QCoreApplication::setApplicationName("mirrowscape-inset-test");
        QVERIFY(mDir.isValid());
        // The built-in application values (a target of 4 pictures a second).
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        // The frequency of 4 expected in findsThePictureRate and makesTheInsetMovieFromTheTrack
        // rests on this value.
        QCOMPARE(VAppSettings::applicationValue("TargetHertzForInterpolation", 0).toInt(), 4);
        mCounter = mDir.filePath("counter.mov");
        mWide = mDir.filePath("wide.mov");
        mWideShort = mDir.filePath("wide-short.mp4");
        QVERIFY(makeCounterMovie(mCounter, 10, 4, 6, 8, true));
        QVERIFY(makeColourMovie(mWide, "1920x1080", 3, 10, "0x808080"));
        // The 2.5 s copy backs the "short" row, whose expected length is 2500 ms.
        QVERIFY(makeColourMovie(mWideShort, "1920x1080", 2.5, 10, "0x808080"));
        // A minute with a GPS track of 61 fixes a second apart.
        mMinute = mDir.filePath("minute.mov");
        QVERIFY(makeColourMovie(mMinute, "480x270", 60, 10, "0x808080"));
        VGpsTrack track;
        // 61 fixes one second apart cover 0 s to 60 s inclusive, the whole minute.
        fillTrack(track, 61, 1.0);
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(mMinute));
        // Opened with true so that saveGpsTrack can write the track into the file. The result of
        // close is checked as well.
        QVERIFY(media && media->open(mMinute, true));
        QVERIFY(media->saveGpsTrack(&track));
        QVERIFY(media->close());
    }

    void extractsTheTestSelection_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("suffix");
        // The rows cover both containers, plus folder names with blanks and non-ASCII letters.
        QTest::newRow("mov") << "plain" << "_out.mov";
        QTest::newRow("mp4") << "plain" << "_out.mp4";
        QTest::newRow("blanks and accents, mp4") << "Ordner mit Ümläuten" << "_out.mp4";
        QTest::newRow("blanks and accents, mov") << "voyage à Nîmes" << "_out.mov";
    }

    // 0.5 s to 3.0 s of a 10 s movie go into the target; the source file stays
    // byte for byte.
    void extractsTheTestSelection()
    {
        QFETCH(QString, folder);
        QFETCH(QString, suffix);
        QVERIFY(QDir(mDir.path()).mkpath(folder));
        // Native separators give the generator the platform's own path form. The file name itself
        // also holds a blank and an accent.
        QString source = QDir::toNativeSeparators(mDir.filePath(folder + "/trip é 1.mov"));
        // QFile::copy does not overwrite, so leftovers from earlier rows are removed first.
        QFile::remove(source);
        QVERIFY(QFile::copy(mCounter, source));
        // The source bytes are captured so the test can prove extraction never alters the source.
        const QByteArray before = fileBytes(source);
        QString target = QDir::toNativeSeparators(mDir.filePath(folder + "/trip é 1" + suffix));
        QFile::remove(target);
        QCOMPARE(InsetMovieGenerator::test_Extract_Selection(source, target), 0);
        QCOMPARE(fileBytes(source), before);
        const double duration = probeDuration(target);
        // 3.0 s − 0.5 s = 2.5 s, allowing 0.25 s of slack for container rounding.
        QVERIFY2(qAbs(duration - 2.5) <= 0.25, qPrintable(QString::number(duration)));
        // The counter movie runs at 4 frames a second with grey level 6 n. At 0.5 s that is frame
        // 2, so level 12 should be the target's first frame.
        QVERIFY(qAbs(upperLevelAt(target, 0.0) - 12) <= 3); // the frame of 0.5 s
        // Exactly one audio stream must survive the extraction.
        QCOMPARE(probeStreamCount(target, "a"), 1);
        // An existing target is left alone.
        const QByteArray made = fileBytes(target);
        // A second run returns 1, and neither the target nor the source changes.
        QCOMPARE(InsetMovieGenerator::test_Extract_Selection(source, target), 1);
        QCOMPARE(fileBytes(target), made);
        QCOMPARE(fileBytes(source), before);
    }

    void placesTheInsetInItsCorner_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QPoint>("at");
        // The 20 px margin and 308 × 376 picture on 1920 × 1080 give x = 1920 − 20 − 308 = 1592
        // and y = 1080 − 20 − 376 = 684.
        QTest::newRow("top left") << 1 << QPoint(20, 20);
        QTest::newRow("top right") << 2 << QPoint(1592, 20);
        QTest::newRow("bottom left") << 3 << QPoint(20, 684);
        QTest::newRow("bottom right") << 4 << QPoint(1592, 684);
        // An unknown corner value such as 9 is expected to fall back to top left.
        QTest::newRow("unknown") << 9 << QPoint(20, 20);
    }

    void placesTheInsetInItsCorner()
    {
        QFETCH(int, corner);
        QFETCH(QPoint, at);
        writePictures({0});
        QString path = mWide;
        // No library movie is passed; placing the inset needs only the path and the pictures.
        InsetMovieGenerator generator(path, 3000, nullptr);
        // The bounds come from the picture just written. The expected points assume they are read
        // before setInsetBounds.
        generator.readInsetBounds();
        QCOMPARE(generator.insetBounds(), QRect(0, 0, 308, 376));
        generator.setInsetBounds(corner);
        QCOMPARE(QPoint(generator.insetLeft(), generator.insetTop()), at);
    }

    void pastesEachFixForItsStretch_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QList<int>>("pictures");
        QTest::addColumn<QList<int>>("shown"); // picture expected at 0.25, 1.25, 2.25 s; -1 none
        QTest::addColumn<int>("result");
        QTest::newRow("top left") << 1 << "wide" << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << 0;
        // The "picture 1 missing" row expects picture 0 to stay up through second 1. The "picture
        // 0 missing" row expects no inset at all and result 2.
        QTest::newRow("bottom right") << 4 << "wide" << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << 0;
        QTest::newRow("2500 ms") << 2 << "short" << QList<int>{0, 1, 2, 3} << QList<int>{0, 1, 2} << 0;
        QTest::newRow("picture 1 missing") << 3 << "wide" << QList<int>{0, 2} << QList<int>{0, 0, 2} << 0;
        QTest::newRow("picture 0 missing") << 1 << "wide" << QList<int>{1, 2} << QList<int>{-1, -1, -1} << 2;
    }

    // A track of three fixes a second apart: decoded frames show each fix's
    // picture while the track gives that fix, at its corner, blended at
    // 204/255 where the picture is opaque and not at all where it is
    // transparent. (The pictures used to be pasted one a second by their
    // number, whatever the track's rate and times; the rule now follows the
    // track's fix for each moment.)
    void pastesEachFixForItsStretch()
    {
        QFETCH(int, corner);
        QFETCH(QString, movie);
        QFETCH(QList<int>, pictures);
        QFETCH(QList<int>, shown);
        QFETCH(int, result);
        writePictures(pictures);
        QString path = movie == "short" ? mWideShort : mWide;
        const qint64 length = movie == "short" ? 2500 : 3000;
        VMovie libraryMovie;
        libraryMovie.setInsetPosition(corner);
        InsetMovieGenerator generator(path, length, &libraryMovie);
        VGpsTrack track;
        fillTrack(track, 3, 1.0);
        // The track is set before the bounds are read and the movie is made.
        generator.setGpsTrack(track);
        generator.readInsetBounds();
        QString made;
        QCOMPARE(generator.createInsetMov(made), result);
        // The output always lands at this fixed app-data path. It is still checked when the result
        // is 2, since the rows expect a movie of full length either way.
        QCOMPARE(made, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/movieWithInset.mov");
        // The length in seconds, with 0.15 s of slack.
        QVERIFY(qAbs(probeDuration(made) - length / 1000.0) <= 0.15);
        const QPoint at(generator.insetLeft(), generator.insetTop());
        for (int second = 0; second < 3; ++second) {
            // Fixes sit at 0, 1 and 2 s, so a quarter past each second falls in that fix's
            // stretch. For example, 1.25 s is nearest fix 1.
            const double time = second + 0.25;
            const QByteArray frame = frameAt(made, time, 1920, 1080);
            QVERIFY(!frame.isEmpty());
            const QColor inside = pixel(frame, 1920, at.x() + 100, at.y() + 100);
            const QColor clear = pixel(frame, 1920, at.x() + 280, at.y() + 100);
            // The frame centre lies outside every corner inset. A top-left inset spans 20 to 328,
            // a right one 1592 to 1900.
            const QColor outside = pixel(frame, 1920, 960, 540);
            const QColor expected =
                shown[second] < 0 ? kBackground : blend(kPictureColours[shown[second]], kBackground, 204 / 255.0);
            QVERIFY2(near(inside, expected, 12), qPrintable(QString("second %1: %2 instead of %3")
                                                                .arg(second)
                                                                .arg(inside.name(), expected.name())));
            QVERIFY(near(clear, kBackground, 8));
            QVERIFY(near(outside, kBackground, 8));
        }
    }

    // The stretches of the movie and their fixes: together they cover the
    // movie, and each shows, at its first and last millisecond, the fix
    // nearest to the movie time plus the offset.
    void schedulesTheFixOfEachMoment_data()
    {
        QTest::addColumn<double>("hertz");
        QTest::addColumn<int>("fixes");
        QTest::addColumn<qint64>("firstMs");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("length");
        // In "track ends early", ten fixes cover only 9 s of 60, so the last fix must carry the
        // stretch to the end. "odd times" uses lengths and offsets that are not whole seconds.
        QTest::newRow("1 Hz") << 1.0 << 61 << qint64(0) << qint64(0) << qint64(60000);
        QTest::newRow("4 Hz") << 4.0 << 241 << qint64(0) << qint64(0) << qint64(60000);
        QTest::newRow("10 Hz") << 10.0 << 601 << qint64(0) << qint64(0) << qint64(60000);
        QTest::newRow("first fix at 3 s") << 1.0 << 57 << qint64(3000) << qint64(0) << qint64(60000);
        QTest::newRow("offset 5 s") << 1.0 << 66 << qint64(0) << qint64(5000) << qint64(60000);
        QTest::newRow("offset -2.5 s") << 4.0 << 241 << qint64(0) << qint64(-2500) << qint64(60000);
        QTest::newRow("track ends early") << 1.0 << 10 << qint64(0) << qint64(0) << qint64(60000);
        QTest::newRow("odd times") << 3.0 << 50 << qint64(333) << qint64(17) << qint64(12345);
    }
    void schedulesTheFixOfEachMoment()
    {
        QFETCH(double, hertz);
        QFETCH(int, fixes);
        QFETCH(qint64, firstMs);
        QFETCH(qint64, offset);
        QFETCH(qint64, length);
        VGpsTrack track;
        fillTrack(track, fixes, hertz);
        // Shifts every fix's media time by firstMs, so the track starts later than the movie.
        for (VGpsData& fix : track.dataList())
            fix.mediaTime().setTimeInMilliSeconds(fix.mediaTime().timeInMilliSeconds() + firstMs);
        // With an offset, movie millisecond m shows the fix nearest m + offset.
        track.setMediaTimeOffset(offset);
        // The fix nearest to a movie millisecond, the earlier one on a tie.
        auto nearest = [&](qint64 movieMs) {
            int best = 0;
            for (int i = 1; i < track.count(); ++i) {
                if (qAbs(track.at(i).mediaTime().timeInMilliSeconds() - (movieMs + offset))
                    < qAbs(track.at(best).mediaTime().timeInMilliSeconds() - (movieMs + offset)))
                    best = i;
            }
            return best;
        };
        // Each run carries startMs, endMs and a fix index.
        const auto runs = InsetMovieGenerator::insetSchedule(track, length);
        QVERIFY(!runs.isEmpty());
        // Together the runs must cover exactly [0, length).
        QCOMPARE(runs.first().startMs, qint64(0));
        QCOMPARE(runs.last().endMs, length);
        for (int r = 0; r < runs.size(); ++r) {
            const auto& run = runs.at(r);
            QVERIFY(run.endMs > run.startMs);
            if (r > 0) {
                // Runs are contiguous, and neighbouring runs never share an index, so each run is
                // as long as possible.
                QCOMPARE(run.startMs, runs.at(r - 1).endMs);
                QVERIFY(run.index != runs.at(r - 1).index);
            }
            // Both the first and the last millisecond of a run must agree with the brute-force
            // nearest fix.
            QCOMPARE(run.index, nearest(run.startMs));
            QCOMPARE(run.index, nearest(run.endMs - 1));
        }
        // Only the pictures shown are needed.
        QSet<int> used;
        for (const auto& run : runs)
            used.insert(run.index);
        // No index appears twice, so no fix comes back after another has been shown. This matches
        // a single picture per shown fix.
        QCOMPARE(used.size(), runs.size());
        QVERIFY(runs.size() <= fixes);
        // A zero length or an empty track yields no runs.
        QVERIFY(InsetMovieGenerator::insetSchedule(track, 0).isEmpty());
        QVERIFY(InsetMovieGenerator::insetSchedule(VGpsTrack(), length).isEmpty());
    }

    // A minute's inset movie: decoded frames show the inset picture of the
    // fix that the track gives for their time, as ExportSvg draws it, for
    // tracks of several rates, starts and offsets (it used to show picture
    // number n at second n, a quarter of the movie's speed at 4 pictures a
    // second). The movie's GPS track comes along.
    void insetShowsTheFixOfEachMoment_data()
    {
        QTest::addColumn<double>("hertz");
        QTest::addColumn<int>("fixes");
        QTest::addColumn<qint64>("firstMs");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("1 Hz, 4 pictures a second") << 1.0 << 61 << qint64(0) << qint64(0);
        QTest::newRow("10 Hz") << 10.0 << 601 << qint64(0) << qint64(0);
        QTest::newRow("first fix at 3 s") << 1.0 << 58 << qint64(3000) << qint64(0);
        QTest::newRow("offset 5 s") << 1.0 << 66 << qint64(0) << qint64(5000);
    }
    void insetShowsTheFixOfEachMoment()
    {
        QFETCH(double, hertz);
        QFETCH(int, fixes);
        QFETCH(qint64, firstMs);
        QFETCH(qint64, offset);
        // A copy with a blank in its name is used, so mMinute stays untouched for the track
        // comparison at the end.
        QString path = mDir.filePath("minute copy.mov");
        QFile::remove(path);
        QVERIFY(QFile::copy(mMinute, path));
        VMovie movie;
        VGpsTrack track;
        fillTrack(track, fixes, hertz);
        for (int i = 0; i < track.count(); ++i) {
            VGpsData& fix = track.dataList()[i];
            fix.mediaTime().setTimeInMilliSeconds(fix.mediaTime().timeInMilliSeconds() + firstMs);
            // Read-outs that change from fix to fix.
            fix.setSpeed(5 + i / hertz);
            fix.setAltitude(300 + 7 * i / hertz);
        }
        track.setMediaTimeOffset(offset);
        // The track goes onto the movie. The generator below takes it from there, together with
        // its offset.
        movie.setGpsTrack(track, false);
        InsetMovieGenerator generator(path, 60000, &movie);
        QString result;
        QCOMPARE(generator.createInsetMovie(InsetMovieGenerator::InsetMov, result), 0);
        const VGpsTrack& shown = generator.gpsTrack();
        // The offset must survive into the track the generator shows.
        QCOMPARE(shown.mediaTimeOffset(), offset);
        // Only the pictures shown were drawn: one per fix in the minute.
        const int drawn = QDir(InsetMovieGenerator::mapImageDirectoryPath()).entryList({"insetImage*.png"}).size();
        // The drawn pictures must equal the schedule's runs, whose indexes are all distinct.
        QCOMPARE(drawn, InsetMovieGenerator::insetSchedule(shown, 60000).size());

        auto nearest = [&](double seconds) {
            // Seconds are rounded to milliseconds before the offset is added, matching the
            // schedule's rule.
            const qint64 target = qint64(std::llround(seconds * 1000)) + offset;
            int best = 0;
            for (int i = 1; i < shown.count(); ++i) {
                if (qAbs(shown.at(i).mediaTime().timeInMilliSeconds() - target)
                    < qAbs(shown.at(best).mediaTime().timeInMilliSeconds() - target))
                    best = i;
            }
            return best;
        };
        QTemporaryDir pictures;
        // Pictures are drawn from the same shown track the generator used, so an index picks the
        // same fix.
        ExportSvg svg(&shown, false, 418, 260, 430, 272);
        auto picture = [&](int index) {
            const QString name = QStringLiteral("fix%1").arg(index);
            // The factor 270/1080 matches the minute movie's 270-pixel height against 1080.
            return QImage(svg.renderSvgTrackAsImage(index, movie.showSpeed, movie.showElevation, movie.showDistance,
                                                    movie.videoWithInset, 270 / 1080.0, name,
                                                    pictures.path() + "/", "png"));
        };
        const QPoint at(generator.insetLeft(), generator.insetTop());
        for (double time : {0.5, 10.5, 30.5, 59.5}) {
            const QByteArray frame = frameAt(result, time, 480, 270);
            QVERIFY(!frame.isEmpty());
            const int index = nearest(time);
            // The distance to the expected picture; it is compared against the wrong candidates
            // below.
            const double right = insetDistance(frame, 480, at, picture(index));
            // The fix of a second before or after, and the picture the movie
            // used to show (picture number n at second n).
            for (int other : {nearest(time - 1), nearest(time + 1), int(time)}) {
                // Skips the expected index itself and indexes past the track. For example,
                // int(59.5) = 59 is skipped when only 58 fixes exist.
                if (other == index || other >= shown.count())
                    continue;
                const double wrong = insetDistance(frame, 480, at, picture(other));
                // The right picture must match more than twice as closely as any other candidate.
                QVERIFY2(right * 2 < wrong, qPrintable(QStringLiteral("at %1 s: fix %2 %3, fix %4 %5")
                                                           .arg(time)
                                                           .arg(index)
                                                           .arg(right)
                                                           .arg(other)
                                                           .arg(wrong)));
            }
        }

        // The movie's GPS track, with its samples and times.
        VGpsTrack before;
        VGpsTrack after;
        // The track read from the untouched minute movie is the reference for the generated file's
        // track.
        QVERIFY(fileTrack(mMinute, &before));
        QVERIFY(fileTrack(result, &after));
        QCOMPARE(after.count(), before.count());
        for (int i = 0; i < before.count(); ++i) {
            // Every sample keeps its time, position, media time and raw data.
            QCOMPARE(after.at(i).dateTime(), before.at(i).dateTime());
            QCOMPARE(after.at(i).latitude(), before.at(i).latitude());
            QCOMPARE(after.at(i).longitude(), before.at(i).longitude());
            QCOMPARE(after.at(i).mediaTime().timeInMilliSeconds(), before.at(i).mediaTime().timeInMilliSeconds());
            QCOMPARE(after.at(i).rawData(), before.at(i).rawData());
        }
        // The result must still contain a text stream.
        QVERIFY(MediaFixtures::probeCodecTags(result).contains("text"));
        // peerErrors must return nothing; otherwise its bytes are printed as the failure message.
        const QByteArray errors = MediaFixtures::peerErrors(result);
        QVERIFY2(errors.isEmpty(), errors.constData());
    }

    void findsThePictureRate_data()
    {
        QTest::addColumn<double>("hertz");
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("trackRate");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("between");
        // With target 4, 1 Hz gets 3 fixes between neighbours (1 + 3 = 4), 2 Hz gets 1, and 3 Hz
        // or 5 Hz get none and keep their rate. A single fix has rate 0, still reports 4, and adds
        // nothing.
        QTest::newRow("1 Hz") << 1.0 << 5 << 1 << 4 << 3;
        QTest::newRow("2 Hz") << 2.0 << 9 << 2 << 4 << 1;
        QTest::newRow("3 Hz") << 3.0 << 13 << 3 << 3 << 0;
        QTest::newRow("5 Hz") << 5.0 << 21 << 5 << 5 << 0;
        QTest::newRow("one fix") << 1.0 << 1 << 0 << 4 << 0;
    }

    // With the target 4: the rate after interpolation and the fixes put
    // between neighbours.
    void findsThePictureRate()
    {
        QFETCH(double, hertz);
        QFETCH(int, fixes);
        QFETCH(int, trackRate);
        QFETCH(int, frequency);
        QFETCH(int, between);
        VGpsTrack track;
        fillTrack(track, fixes, hertz);
        QCOMPARE(track.frequencyInHertz(), trackRate);
        // Starts at -1 so the test can see that interpolationFrequency wrote the count.
        int points = -1;
        QCOMPARE(InsetMovieGenerator::interpolationFrequency(trackRate, 4, &points), frequency);
        QCOMPARE(points, between);
        track.addInterpolatePoints(points);
        // Each of the fixes − 1 gaps gains the extra points. Five fixes with 3 between give 5 + 4
        // × 3 = 17.
        QCOMPARE(track.count(), fixes + (fixes - 1) * points);
        if (fixes > 1 && points > 0) {
            // Evenly between the first two fixes.
            const VGpsData& a = track.at(0);
            // After insertion, the second original fix sits at index points + 1.
            const VGpsData& b = track.at(points + 1);
            for (int k = 1; k <= points; ++k) {
                // The fraction of the way from a to b. With 3 points, k = 2 gives 0.5.
                const double f = double(k) / (points + 1);
                QVERIFY(qAbs(track.at(k).latitude() - (a.latitude() + (b.latitude() - a.latitude()) * f)) < 1e-9);
                // Times are interpolated the same way and rounded to whole milliseconds.
                QCOMPARE(track.at(k).dateTime(), a.dateTime().addMSecs(qint64(std::llround(
                                                     a.dateTime().msecsTo(b.dateTime()) * f))));
            }
            QCOMPARE(track.frequencyInHertz(), frequency);
        }
    }

    void smoothsPositionsKeepingTheEnds()
    {
        VGpsTrack track;
        fillTrack(track, 4, 1.0);
        // Pushes fix 1 off the straight line, so smoothing has something to change.
        track.dataList()[1].setLatitude(48.01);
        // Inner fixes become the mean of themselves and their neighbours' original values. Fix 2
        // still uses 48.01, giving (48.01 + 48.002 + 48.003) / 3 = 48.005. The ends stay put.
        track.interpolateShiftPoints();
        QCOMPARE(track.at(0).latitude(), 48.0);
        QCOMPARE(track.at(3).latitude(), 48.003);
        QVERIFY(qAbs(track.at(1).latitude() - (48.0 + 48.01 + 48.002) / 3) < 1e-9);
        QVERIFY(qAbs(track.at(2).latitude() - (48.01 + 48.002 + 48.003) / 3) < 1e-9);
        VGpsTrack single;
        fillTrack(single, 1, 1.0);
        // With one fix there is nothing to smooth or fill in: the count stays 1 and the rate is 0.
        single.interpolateShiftPoints();
        single.addInterpolatePoints(3);
        QCOMPARE(single.count(), 1);
        QCOMPARE(single.frequencyInHertz(), 0);
    }

    void refusesMoviesWithoutWhatItNeeds()
    {
        QString none;
        VMovie movie;
        InsetMovieGenerator noPath(none, 3000, &movie);
        QString result;
        // An empty path returns 1.
        QCOMPARE(noPath.createInsetMovie(InsetMovieGenerator::InsetMov, result), 1);
        QString path = mWide;
        movie.setHaveGpsTrack(BoolIfSet_t(0));
        InsetMovieGenerator noTrack(path, 3000, &movie);
        // A movie flagged as having no GPS track returns 5.
        QCOMPARE(noTrack.createInsetMovie(InsetMovieGenerator::InsetMov, result), 5);
        VGpsTrack track;
        fillTrack(track, 3, 1.0);
        movie.setGpsTrack(track, false);
        InsetMovieGenerator badType(path, 3000, &movie);
        // With a path and a track present, an unknown type returns 3.
        QCOMPARE(badType.createInsetMovie(InsetMovieGenerator::InsetMovieType(7), result), 3);
    }

    // The whole route with the real inset pictures: a 3 s movie with a track
    // of three fixes a second apart gets pictures for the interpolated fixes
    // and its inset in the top-left corner; a one-fix track works too.
    void makesTheInsetMovieFromTheTrack_data()
    {
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("pictures");
        // Three fixes at 1 Hz, filled to 4 Hz with 3 between, give 3 + 2 × 3 = 9 pictures. One fix
        // gives 1 picture.
        QTest::newRow("three fixes") << 3 << 9;
        QTest::newRow("one fix") << 1 << 1;
    }

    void makesTheInsetMovieFromTheTrack()
    {
        QFETCH(int, fixes);
        QFETCH(int, pictures);
        QString path = mWide;
        VMovie movie;
        VGpsTrack track;
        fillTrack(track, fixes, 1.0);
        if (fixes >= 2) {
            // setGpsTrack is expected to accept a track of two or more fixes.
            QVERIFY(movie.setGpsTrack(track, false));
        } else {
            // A movie's own file may hold a single fix; no track of one fix
            // is ever installed in place of a movie's track, so it is put in
            // as read from the file.
            fillTrack(*movie.gpsTrack(true), fixes, 1.0);
            movie.setHaveGpsTrack(BoolTrue);
        }
        QCOMPARE(int(movie.haveGpsTrack()), 1);
        InsetMovieGenerator generator(path, 3000, &movie);
        QString result;
        QCOMPARE(generator.createInsetMovie(InsetMovieGenerator::InsetMov, result), 0);
        // The rate reached from 1 Hz with the target of 4.
        QCOMPARE(generator.frequency(), 4);
        QCOMPARE(QDir(InsetMovieGenerator::mapImageDirectoryPath()).entryList({"insetImage*.png"}).size(), pictures);
        QVERIFY(!generator.insetBounds().isEmpty());
        // Without an inset position on the movie, the inset lands in the top-left corner.
        QCOMPARE(QPoint(generator.insetLeft(), generator.insetTop()), QPoint(20, 20));
        QVERIFY(qAbs(probeDuration(result) - 3.0) <= 0.15);
    }

    void packagesTheMovieAndPictures()
    {
        // 120 fixes at 4 Hz need no interpolation: 120 pictures, 4 Hz.
        QString path = mDir.filePath("package source.mov");
        QFile::remove(path);
        QVERIFY(QFile::copy(mWide, path));
        VMovie movie;
        VGpsTrack track;
        // 120 fixes at 4 Hz span 30 s, yet the 3 s movie's package still counts all 120 pictures.
        fillTrack(track, 120, 4.0);
        movie.setGpsTrack(track, false);
        movie.setInsetPosition(2);
        InsetMovieGenerator generator(path, 3000, &movie);
        QString result;
        QCOMPARE(generator.createInsetMovie(InsetMovieGenerator::InsetZip, result), 0);
        const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // The package goes to this fixed path in the app-data folder.
        QCOMPARE(result, location + "/insetMovieContents.zip");
        const QRect bounds = generator.insetBounds();
        QVERIFY(!bounds.isEmpty());
        // Width and height come from the bounds actually read, since these pictures were drawn by
        // the generator.
        const QByteArray manifest =
            QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n\n<manifest version=\"1.0\">\n"
                       "\t<creator id=\"TravlenMirrowscape\" />\n"
                       "\t<targetMovie fileName=\"main.MOV\" />\n"
                       "\t<insetFiles baseFileName=\"insetImage\" count=\"120\" frequencyInHz=\"4\" width=\"")
            + QByteArray::number(bounds.width()) + "\" height=\"" + QByteArray::number(bounds.height())
            + "\" />\n\t<parameters insetX=\"20\" insetY=\"20\" opacity=\"#CC\" position=\"topRight\"/>\n"
              "</manifest>\n";
        QCOMPARE(fileBytes(location + "/insetFilesManifest.xml"), manifest);

        // Each entry is reopened from the zip and compared, byte for byte, with the file it came
        // from.
        QuaZip zip(result);
        QVERIFY(zip.open(QuaZip::mdUnzip));
        QStringList names;
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            const QString name = zip.getCurrentFileName();
            names.append(name);
            QuaZipFile entry(&zip);
            QVERIFY(entry.open(QIODevice::ReadOnly));
            const QByteArray bytes = entry.readAll();
            // "main.MOV" maps to the movie. A "mapImages/" prefix (10 characters) is stripped and
            // the rest is joined to the picture folder. Anything else, such as the manifest, comes
            // from the app-data folder.
            const QString original = name == "main.MOV" ? path
                                     : name.startsWith("mapImages/")
                                         ? InsetMovieGenerator::mapImageDirectoryPath() + name.mid(10)
                                         : location + "/" + name;
            QVERIFY2(bytes == fileBytes(original), qPrintable(name));
        }
        // 122 = manifest + movie + 120 pictures.
        QCOMPARE(names.size(), 122);
        // The entries must come in this order: manifest, movie, then pictures by index.
        QCOMPARE(names.at(0), QString("insetFilesManifest.xml"));
        QCOMPARE(names.at(1), QString("main.MOV"));
        QCOMPARE(names.at(2), QString("mapImages/insetImage000000.png"));
        QCOMPARE(names.last(), QString("mapImages/insetImage000119.png"));
        zip.close();

        // With the 308 x 376 pictures of the example the manifest reads, byte
        // for byte:
        writePictures([] {
            QList<int> all;
            for (int i = 0; i < 120; ++i)
                all.append(i);
            return all;
        }());
        // The bounds are read again after the rewrite, so the manifest takes 308 × 376 from the
        // new pictures.
        generator.readInsetBounds();
        QCOMPARE(generator.createInsetZip(result), 0);
        QCOMPARE(fileBytes(location + "/insetFilesManifest.xml"),
                 QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "\n"
                            "<manifest version=\"1.0\">\n"
                            "\t<creator id=\"TravlenMirrowscape\" />\n"
                            "\t<targetMovie fileName=\"main.MOV\" />\n"
                            "\t<insetFiles baseFileName=\"insetImage\" count=\"120\" frequencyInHz=\"4\" "
                            "width=\"308\" height=\"376\" />\n"
                            "\t<parameters insetX=\"20\" insetY=\"20\" opacity=\"#CC\" position=\"topRight\"/>\n"
                            "</manifest>\n"));
    }

    // A movie that cannot be read fails the package, which is removed.
    void failsAPackageWithAnUnreadableMovie_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("gone") << false;
        QTest::newRow("a folder") << true;
    }

    void failsAPackageWithAnUnreadableMovie()
    {
        QFETCH(bool, folder);
        QString path = mDir.filePath("unreadable.mov");
        QFile::remove(path);
        // The "a folder" row leaves a directory here. It is cleared because QFile::copy fails on
        // an existing path.
        QDir(path).removeRecursively();
        QVERIFY(QFile::copy(mWide, path));
        VMovie movie;
        VGpsTrack track;
        fillTrack(track, 3, 1.0);
        movie.setGpsTrack(track, false);
        InsetMovieGenerator generator(path, 3000, &movie);
        // The pictures are made while the movie still exists. Only the later packaging meets the
        // missing movie.
        generator.generateInsetGraphics();
        QVERIFY(QFile::remove(path));
        if (folder)
            QVERIFY(QDir().mkpath(path));
        const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // An older package is planted to show that a failed run removes it too.
        QFile old(location + "/insetMovieContents.zip");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older package");
        old.close();
        // Preset so the test can see the failure clear it.
        QString result = "unchanged";
        QCOMPARE(generator.createInsetZip(result), 4);
        QVERIFY(result.isEmpty());
        // The pattern "*.zip*" also catches names that extend .zip, including hidden ones. None
        // may remain.
        QCOMPARE(QDir(location).entryList({"*.zip*"}, QDir::Files | QDir::Hidden), QStringList());
    }
};

// QTEST_MAIN builds the application and runs the private slots, starting with initTestCase.
QTEST_MAIN(TestInsetMovieGenerator)
#include "tst_InsetMovieGenerator.moc"
