// The movie composition functions over movies made by ffmpeg, checked with
// ffprobe and ffmpeg's own decoding.
#include "ComposeFixtures.h"

#include <ComposeMovie.h>
#include <ComposeSave.h>
#include <ComposeTextTracks.h>
#include <MovieReader.h>
#include <QCompose.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

using namespace ComposeFixtures;

namespace
{
// A record for a path; the wide string lives as long as the record.
struct Record
{
    // Stores the path as a wide string member and points the record's path at it; because the
    // string member is declared before the record, it exists when the record takes its pointer and
    // stays valid as long as the Record.
    explicit Record(const QString& file) : path(file.toStdWString())
    {
        // Value-initialising the record zeroes start, end, reserved, movie, payload and every
        // other field, so each test sets only what it needs.
        record = QComposeRecord{};
        record.path = path.c_str();
    }
    // Disposes whatever movie the record still holds, so a test that returns early or fails a
    // check does not have to release it.
    ~Record() { iDisposeMovie(&record); }
    // Gives tests direct access to the edit movie behind the record's opaque pointer, so they can
    // check its timeScale, segments and picture tracks.
    Compose::Movie* movie() const { return static_cast<Compose::Movie*>(record.movie); }
    std::wstring path;
    QComposeRecord record;
};

// Last error code handed to noteError; tests reset it to 0 before a call so that a 0 afterwards
// means no error was reported through the callback.
int gCallbackError = 0;
void noteError(int error)
{
    gCallbackError = error;
}

// Temporary files that a save left in a folder.
QStringList leftovers(const QString& folder)
{
    // A save's temporary files begin with a dot (the killed-save test looks for ".target."), so an
    // empty list here means no half-written file remains beside the target.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."));
}
} // namespace

// Builds three shared movies once in initTestCase; tests that change a file first copy one of
// them, so later tests always start from the original bytes.
class TestCompose : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;
    QString mCounter;   // 10 s, 4 frames a second, grey level 6 n, sound, key frame every 2 s
    // At time scale 600 the 10 s movie is 6000 units long, which is what editsSelectTheirRanges
    // relies on for its arithmetic.
    QString mTimed600;  // the same at movie time scale 600
    QString mWide;      // 1920 x 1080, 1 s

private slots:
    // Runs once before any test; if a movie cannot be made, the whole run stops here instead of
    // failing later in confusing ways.
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        mCounter = mDir.filePath("counter.mov");
        mTimed600 = mDir.filePath("counter600.mov");
        mWide = mDir.filePath("wide.mp4");
        QVERIFY(makeCounterMovie(mCounter, 10, 4, 6, 8, true));
        QVERIFY(makeCounterMovie(mTimed600, 10, 4, 6, 8, true, "320x180", {"-movie_timescale", "600"}));
        QVERIFY(makeColourMovie(mWide, "1920x1080", 1, 5, "blue"));
    }

    void extractsAFrameAccurateRange_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("mov") << "plain" << "counter_out.mov";
        QTest::newRow("mp4") << "plain" << "counter_out.mp4";
        // Spaces, accented letters and "%" signs in both the folder and the file name check that
        // paths pass through the wide-string record and the save unchanged.
        QTest::newRow("blanks, accents, percent signs") << "mes vidéos ñ %1" << "clip %2 é_out.mp4";
    }

    // The target gets 0.5 s to 3.0 s of the movie from the picture shown at
    // 0.5 s (no key frame there); the source file is not touched.
    void extractsAFrameAccurateRange()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QVERIFY(QDir(mDir.path()).mkpath(folder));
        const QString source = mDir.filePath(folder + "/source é.mov");
        // QFile::copy will not overwrite an existing file, so any copy left by an earlier row is
        // removed first.
        QFile::remove(source);
        QVERIFY(QFile::copy(mCounter, source));
        // The source's bytes before the edit, so the test can prove that extracting from it leaves
        // the file untouched.
        const QByteArray before = fileBytes(source);
        const QString targetPath = mDir.filePath(folder + "/" + name);
        QFile::remove(targetPath);

        Record from(source);
        from.record.start = 0.5;
        from.record.end = 3.0;
        Record to(targetPath);
        QCOMPARE(iOpenMovieForEdit(&from.record, nullptr), 0);
        QCOMPARE(iCreateEmptyMovie(&to.record), 0);
        QCOMPARE(iExtractSourceSelectionIntoTargetMovie(&from.record, &to.record, nullptr), 0);
        QCOMPARE(iCloseMovie(&to.record, nullptr), 0);
        // A successful close saves the movie and clears the record's movie pointer.
        QVERIFY(!to.record.movie);
        // Releases the source before its bytes are compared, so nothing is still holding it open.
        iDisposeMovie(&from.record);

        QCOMPARE(fileBytes(source), before);
        // 3.0 s minus 0.5 s gives 2.5 s; the 0.25 s tolerance is one frame at 4 frames a second.
        QVERIFY2(qAbs(probeDuration(targetPath) - 2.5) <= 0.25, qPrintable(QString::number(probeDuration(targetPath))));
        // Grey level is 6 times the frame number: the target starts at source 0.5 s, which is
        // frame 2 at 4 frames a second, so level 12. The check shows the cut starts exactly there,
        // even though there is no key frame at that point.
        QVERIFY(qAbs(upperLevelAt(targetPath, 0.0) - 12) <= 3);  // frame 2
        // Target 1.0 s is source 1.5 s, which is frame 6, so level 36.
        QVERIFY(qAbs(upperLevelAt(targetPath, 1.0) - 36) <= 3);  // frame 6
        QCOMPARE(probeStreamCount(targetPath, "a"), 1);
        // Checks that the save left no dot-named temporary file in the folder.
        QVERIFY(leftovers(mDir.filePath(folder)).isEmpty());
    }

    void createsNoMovieOverAnExistingFile()
    {
        const QString path = mDir.filePath("existing.mov");
        QFile::remove(path);
        QVERIFY(QFile::copy(mCounter, path));
        const QByteArray before = fileBytes(path);
        Record record(path);
        // Creating over an existing file returns 1, sets no movie, and leaves the file's bytes as
        // they were.
        QCOMPARE(iCreateEmptyMovie(&record.record), 1);
        QVERIFY(!record.record.movie);
        QCOMPARE(fileBytes(path), before);
    }

    void opensOnlyExistingMovies()
    {
        gCallbackError = 0;
        Record missing(mDir.filePath("missing.mov"));
        // A missing file returns 1 without calling the callback, so gCallbackError stays 0.
        QCOMPARE(iOpenMovieForEdit(&missing.record, noteError), 1);
        QCOMPARE(gCallbackError, 0);
        const QString text = mDir.filePath("text.mov");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a movie at all");
        file.close();
        Record notAMovie(text);
        // A file that exists but is not a movie returns kQComposeNoMovieFound and also reports
        // that code through the callback.
        QCOMPARE(iOpenMovieForEdit(&notAMovie.record, noteError), int(kQComposeNoMovieFound));
        QCOMPARE(gCallbackError, int(kQComposeNoMovieFound));
    }

    // Time ranges of the editing operations at the movie's time scale.
    void editsSelectTheirRanges()
    {
        // Seconds are converted at 600 units per second: 0.5 s becomes 300 and 3.0 s becomes 1800,
        // so the extracted segment is 1500 units long. Extraction also removes the range from the
        // source.
        Record source(mTimed600);
        QCOMPARE(iOpenMovieForEdit(&source.record, nullptr), 0);
        QCOMPARE(source.movie()->timeScale, 600);
        QCOMPARE(source.movie()->duration(), 6000);
        source.record.start = 0.5;
        source.record.end = 3.0;

        const QString targetPath = mDir.filePath("ranges.mov");
        QFile::remove(targetPath);
        Record extracted(targetPath);
        QCOMPARE(iCreateEmptyMovie(&extracted.record), 0);
        QCOMPARE(iExtractSourceSelectionIntoTargetMovie(&source.record, &extracted.record, nullptr), 0);
        QCOMPARE(extracted.movie()->timeScale, 600);
        QCOMPARE(extracted.movie()->segments.size(), 1);
        QCOMPARE(extracted.movie()->segments[0].sourceStart, 300);
        QCOMPARE(extracted.movie()->segments[0].length, 1500);
        QCOMPARE(extracted.movie()->segments[0].position, 0);
        // The source's edit movie keeps the rest.
        QCOMPARE(source.movie()->duration(), 4500);
        QCOMPARE(source.movie()->segments.size(), 2);
        QCOMPARE(source.movie()->segments[1].sourceStart, 1800);

        // The plain copy works in whole seconds and leaves the source.
        Record reopened(mTimed600);
        QCOMPARE(iOpenMovieForEdit(&reopened.record, nullptr), 0);
        reopened.record.start = 0.5;
        reopened.record.end = 3.0;
        Record copied(mDir.filePath("copied.mov"));
        QFile::remove(mDir.filePath("copied.mov"));
        QCOMPARE(iCreateEmptyMovie(&copied.record), 0);
        QCOMPARE(iCopySourceSelectionIntoTargetMovie(&reopened.record, &copied.record, nullptr), 0);
        QCOMPARE(copied.movie()->segments.size(), 1);
        // In whole seconds, start 0.5 s lands at 0 and the 2.5 s span becomes 1200 units (2 s).
        QCOMPARE(copied.movie()->segments[0].sourceStart, 0);
        QCOMPARE(copied.movie()->segments[0].length, 1200);
        QCOMPARE(reopened.movie()->duration(), 6000);
        // A second copy at 1 s goes between the parts of the first.
        copied.record.start = 1.0;
        // Inserting at target 1.0 s splits the first 1200-unit segment at 600, giving three
        // segments and a total of 2400.
        QCOMPARE(iCopySourceSelectionIntoTargetMovie(&reopened.record, &copied.record, nullptr), 0);
        QCOMPARE(copied.movie()->segments.size(), 3);
        QCOMPARE(copied.movie()->segments[1].position, 600);
        QCOMPARE(copied.movie()->duration(), 2400);
        // A non-zero reserved field makes the copy return 1.
        copied.record.reserved = 1;
        QCOMPARE(iCopySourceSelectionIntoTargetMovie(&reopened.record, &copied.record, nullptr), 1);

        // With a rule and end -1.0 the copy runs to the source's end.
        reopened.record.start = 2.7;
        reopened.record.end = -1.0;
        Record ruled(mDir.filePath("ruled.mov"));
        QFile::remove(mDir.filePath("ruled.mov"));
        QCOMPARE(iCreateEmptyMovie(&ruled.record), 0);
        // With end -1.0, start 2.7 s becomes 2 s (1200 units) and the copy runs to the source's
        // end: 6000 minus 1200 gives 4800. Rule 4 leaves the rotation at 0.
        QCOMPARE(iCopySourceSelectionIntoTargetMovieWithRule(&reopened.record, &ruled.record, 4, nullptr), 0);
        QCOMPARE(ruled.movie()->segments.size(), 1);
        QCOMPARE(ruled.movie()->segments[0].sourceStart, 1200);
        QCOMPARE(ruled.movie()->segments[0].length, 4800);
        QCOMPARE(ruled.movie()->segments[0].rotation, 0);

        // Removing 1 s to 2 s.
        reopened.record.start = 1.0;
        reopened.record.end = 2.0;
        // Removing 1 s to 2 s takes 600 units from 6000, leaving 5400.
        QCOMPARE(iRemoveSelectionInMovie(&reopened.record, nullptr), 0);
        QCOMPARE(reopened.movie()->duration(), 5400);
        Record none(mTimed600);
        // A record whose movie was never opened returns 2.
        QCOMPARE(iRemoveSelectionInMovie(&none.record, nullptr), 2);
    }

    void rotatesByRule_data()
    {
        // Each row gives the rule, the output file and the rotation ffprobe should report; the
        // "joined" row copies the range twice into one target.
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rotation");
        QTest::newRow("1 copied") << 1 << "r1.mov" << -90;
        QTest::newRow("2 copied") << 2 << "r2.mp4" << 90;
        QTest::newRow("3 copied") << 3 << "r3.mov" << 180;
        QTest::newRow("4 copied") << 4 << "r4.mov" << 0;
        QTest::newRow("1 joined") << 1 << "r1-joined.mov" << -90;
    }

    // Rules 1 to 3 become the display matrix (ffprobe tells the rotation
    // counter-clockwise), whether the range is copied or encoded.
    void rotatesByRule()
    {
        QFETCH(int, rule);
        QFETCH(QString, name);
        QFETCH(int, rotation);
        const QString path = mDir.filePath(name);
        QFile::remove(path);
        Record source(mCounter);
        QCOMPARE(iOpenMovieForEdit(&source.record, nullptr), 0);
        source.record.start = 1.0;
        source.record.end = 3.0;
        Record target(path);
        QCOMPARE(iCreateEmptyMovie(&target.record), 0);
        QCOMPARE(iCopySourceSelectionIntoTargetMovieWithRule(&source.record, &target.record, rule, nullptr), 0);
        if (name.contains("joined")) {
            target.record.start = 2.0;
            QCOMPARE(iCopySourceSelectionIntoTargetMovieWithRule(&source.record, &target.record, rule, nullptr), 0);
        }
        QCOMPARE(iCloseMovie(&target.record, nullptr), 0);
        const QString probed = probe(path, "stream_side_data=rotation", "v:0");
        // An empty probe means no rotation side data, which counts as 0. Both +180 and -180 are
        // folded into 180; any other value keeps its sign.
        QCOMPARE(probed.isEmpty() ? 0 : qAbs(probed.toInt()) == 180 ? 180 : probed.toInt(), rotation);
        // Each copy takes 1.0 s to 3.0 s, so 2 s; the joined target gets a second copy at 2 s,
        // making 4 s.
        QVERIFY(qAbs(probeDuration(path) - (name.contains("joined") ? 4.0 : 2.0)) <= 0.3);
        // Shown turned: rule 1 clockwise puts the dark upper half on the
        // right, rule 2 on the left, rule 3 at the bottom.
        const bool upright = rotation == 0 || rotation == 180;
        // The source is 320x180, so a quarter turn shows it 180 wide and 320 tall.
        const int width = upright ? 320 : 180;
        const int height = upright ? 180 : 320;
        const QByteArray frame = frameAt(path, 0.0, width, height);
        QVERIFY(!frame.isEmpty());
        // For rotation 0, (160, 30) lies in the dark upper half and (160, 150) in the bright lower
        // half. The other cases move these two points to where each rotation puts those halves.
        const QPoint dark = rotation == -90 ? QPoint(150, 160) : rotation == 90 ? QPoint(30, 160)
                            : rotation == 180 ? QPoint(160, 150) : QPoint(160, 30);
        const QPoint bright = rotation == -90 ? QPoint(30, 160) : rotation == 90 ? QPoint(150, 160)
                              : rotation == 180 ? QPoint(160, 30) : QPoint(160, 150);
        QVERIFY(pixel(frame, width, dark.x(), dark.y()).lightness() < 60);
        QVERIFY(pixel(frame, width, bright.x(), bright.y()).lightness() > 190);
    }

    // A picture that reaches past the movie's box is cut to the part inside;
    // one wholly outside is refused.
    void pastesThePartInsideTheBox_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("result");
        QTest::addColumn<QSize>("used");
        // The box is 1920x1080: at (1800, 900) only 1920−1800 = 120 by 1080−900 = 180 of the
        // 308x376 picture fits. At (1920, 20), (20, 2000) and (-400, 20), where it ends at x =
        // -92, none of it fits.
        QTest::newRow("corner") << QPointF(1800, 900) << 0 << QSize(120, 180);
        QTest::newRow("inside") << QPointF(20, 20) << 0 << QSize(308, 376);
        QTest::newRow("right of the box") << QPointF(1920, 20) << 2 << QSize();
        QTest::newRow("below the box") << QPointF(20, 2000) << 2 << QSize();
        QTest::newRow("left of the box") << QPointF(-400, 20) << 2 << QSize();
    }

    void pastesThePartInsideTheBox()
    {
        QFETCH(QPointF, at);
        QFETCH(int, result);
        QFETCH(QSize, used);
        QImage picture(308, 376, QImage::Format_ARGB32);
        picture.fill(QColor(255, 0, 0));
        // (119, 179) is the last pixel of the 120x180 corner cut, so finding it green proves the
        // cut keeps the picture's upper-left part.
        picture.setPixelColor(119, 179, QColor(0, 255, 0));
        Record movie(mWide);
        QCOMPARE(iOpenMovieForEdit(&movie.record, nullptr), 0);
        QComposePlacement placement{at.x(), at.y(), -1, -1};
        movie.record.placement = &placement;
        movie.record.payload = &picture;
        movie.record.start = 0.0;
        movie.record.end = 1.0;
        movie.record.opacity = 204;
        // The opacity and insert flag given here are later read back from the new picture track.
        movie.record.insertFlag = 1;
        QCOMPARE(iPastePictureIntoMovie(&movie.record, nullptr), result);
        if (result != 0) {
            // A refused paste creates no track and adds no picture track to the movie.
            QVERIFY(!movie.record.track);
            QVERIFY(movie.movie()->pictureTracks.empty());
            return;
        }
        QVERIFY(movie.record.track);
        const auto& track = *movie.movie()->pictureTracks.front();
        QCOMPARE(track.size, used);
        QCOMPARE(track.media.size(), 1);
        QCOMPARE(track.media[0].image.size(), used);
        // The one picture spans 0 s to 1 s, which is 600 units.
        QCOMPARE(track.media[0].duration, 600);
        QCOMPARE(track.media[0].image.pixelColor(119, 179), QColor(0, 255, 0));
        QCOMPARE(track.opacity, 204);
        QVERIFY(track.inserted);
    }

    void refusesPastesWithoutWhatTheyNeed()
    {
        QImage picture(10, 10, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        Record movie(mWide);
        movie.record.payload = &picture;
        // Three refusals, each returning 2: no movie opened yet, a non-zero reserved field, and a
        // null payload.
        QCOMPARE(iPastePictureIntoMovie(&movie.record, nullptr), 2); // no movie
        QCOMPARE(iOpenMovieForEdit(&movie.record, nullptr), 0);
        movie.record.reserved = 1;
        QCOMPARE(iPastePictureIntoMovie(&movie.record, nullptr), 2);
        movie.record.reserved = 0;
        movie.record.payload = nullptr;
        QCOMPARE(iPastePictureIntoMovie(&movie.record, nullptr), 2);
    }

    void readsOnlyPngPictures()
    {
        QImage picture(16, 8, QImage::Format_RGB888);
        picture.fill(QColor(10, 20, 30));
        const QString png = mDir.filePath("picture ü.png");
        const QString jpeg = mDir.filePath("picture.jpg");
        const QString jpegNamedPng = mDir.filePath("jpeg.png");
        QVERIFY(picture.save(png, "PNG"));
        QVERIFY(picture.save(jpeg, "JPEG"));
        QVERIFY(picture.save(jpegNamedPng, "JPEG"));
        // The returned image is owned by the caller, so unique_ptr frees it.
        std::unique_ptr<QImage> read(getCGImageRefFromFile(png.toStdWString().c_str()));
        QVERIFY(read);
        // A PNG saved as RGB888 comes back as ARGB32 with its size and colours kept.
        QCOMPARE(read->format(), QImage::Format_ARGB32);
        QCOMPARE(read->size(), QSize(16, 8));
        QCOMPARE(read->pixelColor(3, 3), QColor(10, 20, 30));
        QVERIFY(!getCGImageRefFromFile(jpeg.toStdWString().c_str()));
        // A JPEG is refused even under a .png name, so the check goes by the file's contents, not
        // its suffix. A missing file or a null path also gives null.
        QVERIFY(!getCGImageRefFromFile(jpegNamedPng.toStdWString().c_str()));
        QVERIFY(!getCGImageRefFromFile(mDir.filePath("none.png").toStdWString().c_str()));
        QVERIFY(!getCGImageRefFromFile(nullptr));
    }

    // A text sample goes into a new text track of the saved movie.
    void pastesText()
    {
        const QString path = mDir.filePath("texted.mov");
        QFile::remove(path);
        QVERIFY(QFile::copy(mCounter, path));
        Record movie(path);
        QCOMPARE(iOpenMovieForEdit(&movie.record, nullptr), 0);
        const QByteArray text = "hidden words";
        movie.record.payload = const_cast<char*>(text.constData());
        movie.record.start = 1.0;
        movie.record.end = 3.0;
        QCOMPARE(iPasteHiddenTextIntoMovie(&movie.record, nullptr), 0);
        QCOMPARE(iCloseMovie(&movie.record, nullptr), 0);
        MovieBoxes::MovieReader reader;
        QVERIFY(reader.open(path));
        const int track = reader.firstTrackOfType(MovieBoxes::fourcc("text"));
        QVERIFY(track >= 0);
        // The new text track holds two samples. The second one is the pasted text, after its
        // 2-byte length.
        QCOMPARE(reader.track(track).sampleCount, 2u);
        QCOMPARE(reader.readSample(track, 1).mid(2), text);
        // Pasting text keeps the movie's 10 s length.
        QVERIFY(qAbs(probeDuration(path) - 10.0) <= 0.3);
    }

    void takesTheFrameAtATime()
    {
        Record movie(mCounter);
        QCOMPARE(iOpenMovieForEdit(&movie.record, nullptr), 0);
        // 2.6 s is taken as 2 s, which at 4 frames a second is frame 8, so grey level 48.
        movie.record.start = 2.6; // whole seconds: 2 s, frame 8
        QCOMPARE(iGetFrameFromMovieAt(&movie.record, nullptr), 0);
        // The frame comes back in the payload and is owned by the test. The payload is cleared
        // before reuse so the record no longer points at it.
        std::unique_ptr<QImage> frame(static_cast<QImage*>(movie.record.payload));
        QVERIFY(frame);
        QCOMPARE(frame->size(), QSize(320, 180));
        QVERIFY(qAbs(qGray(frame->pixel(160, 40)) - 48) <= 3);
        movie.record.payload = nullptr;
        movie.record.start = 11.0;
        // 11 s is past the 10 s movie, so the call fails.
        QVERIFY(iGetFrameFromMovieAt(&movie.record, nullptr) != 0);
    }

    // A failure at any step of a save returns non-zero, leaves the old file
    // as it was and no temporary file behind; the movie stays in the record.
    void keepsTheOldFileWhenASaveFails_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("name");
        QTest::newRow("create") << int(Compose::SaveStep::CreateTemporary) << "saved.mov";
        QTest::newRow("render") << int(Compose::SaveStep::Render) << "saved.mov";
        QTest::newRow("sync") << int(Compose::SaveStep::Sync) << "saved.mp4";
        QTest::newRow("rename") << int(Compose::SaveStep::Rename) << "saved.mp4";
        QTest::newRow("none, .mov") << -1 << "saved.mov";
        QTest::newRow("none, .mp4") << -1 << "saved.mp4";
        QTest::newRow("none, no suffix") << -1 << "saved";
    }

    void keepsTheOldFileWhenASaveFails()
    {
        QFETCH(int, step);
        QFETCH(QString, name);
        // step + 1 turns the no-fault value -1 into 0, and the name is added, so each row gets its
        // own folder.
        const QString folder = mDir.filePath("save-" + QString::number(step + 1) + name);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/" + name;
        QVERIFY(QFile::copy(mCounter, path));
        const QByteArray before = fileBytes(path);
        Record movie(path);
        QCOMPARE(iOpenMovieForEdit(&movie.record, nullptr), 0);
        movie.record.start = 0.0;
        movie.record.end = 6.0;
        // Removing 0 s to 6 s leaves 4 s that starts at source 6 s, frame 24: grey level 6 × 24 =
        // 144.
        QCOMPARE(iRemoveSelectionInMovie(&movie.record, nullptr), 0);
        gCallbackError = 0;
        Compose::setSaveFaultForTesting(step);
        const int rc = iCloseMovie(&movie.record, noteError);
        // The fault is cleared at once so it cannot affect any save made by a later test.
        Compose::setSaveFaultForTesting(-1);
        // The folder must hold only the target, with no temporary file left, whether or not the
        // save failed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        if (step >= 0) {
            QVERIFY(rc != 0);
            // A failed save reports through the callback the same code it returns.
            QCOMPARE(gCallbackError, rc);
            QCOMPARE(fileBytes(path), before);
            QVERIFY(movie.record.movie);
            return;
        }
        QCOMPARE(rc, 0);
        QVERIFY(qAbs(probeDuration(path) - 4.0) <= 0.25);
        QVERIFY(qAbs(upperLevelAt(path, 0.0) - 6 * 24) <= 3);
    }

    // A save killed half way leaves the old file.
    void keepsTheOldFileWhenASaveIsKilled()
    {
        const QString folder = mDir.filePath("killed");
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + "/long.mp4";
        QVERIFY(makeCounterMovie(source, 60, 30, 1, 60, true, "640x360"));
        const QString target = folder + "/target.mp4";
        QVERIFY(QFile::copy(mCounter, target));
        const QByteArray before = fileBytes(target);
        QProcess child;
        // A separate program saves source over target, so the save can be killed partway through.
        child.start(QCoreApplication::applicationDirPath() + "/compose_savechild", {source, target});
        QVERIFY(child.waitForStarted(10000));
        // Killed once the new movie is being written.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
                    if (info.fileName().startsWith(".target.") && info.size() > 4096)
                        return true;
                }
                return false;
            }(),
            60000);
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        // A killed child either counts as a crash or exits with a non-zero code.
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QCOMPARE(fileBytes(target), before);
    }

    // The GPS text track of a source cut short after its index (its index
    // at the start, +faststart) lists samples the file no longer holds: the
    // copy fails and the target stays as it was, rather than taking the
    // missing samples as empty ones. The whole source copies every sample.
    void copiesTextTracksOnlyWhole_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("whole") << false;
        QTest::newRow("cut before its last text sample") << true;
    }

    void copiesTextTracksOnlyWhole()
    {
        QFETCH(bool, cut);
        const QString folder = mDir.filePath(cut ? "text-cut" : "text-whole");
        QVERIFY(QDir().mkpath(folder));
        const QString plain = folder + "/plain.mov";
        QVERIFY(MediaFixtures::makeVideo(plain, 40));
        QVector<MediaFixtures::Sample> samples;
        const QDateTime start(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
        for (int i = 0; i < 40; ++i)
            samples.append({MediaFixtures::rmc(start.addMSecs(100 * i), 48.0 + i / 1000.0, 11.0) + "\n", 100});
        QVERIFY(MediaFixtures::addTextTrack(plain, samples, 1000));
        // Index first, samples interleaved by time behind it.
        const QString source = folder + "/source.mov";
        QVERIFY(MediaFixtures::ffmpeg({"-i", plain, "-map", "0", "-c", "copy", "-movflags", "+faststart", source}));
        QCOMPARE(MediaFixtures::textTrackCount(source), 1);
        if (cut) {
            MovieBoxes::MovieReader reader;
            QVERIFY(reader.open(source));
            const int text = reader.firstTrackOfType(MovieBoxes::fourcc("text"));
            QVERIFY(text >= 0);
            MovieBoxes::SampleInfo last;
            QVERIFY(reader.sampleInfo(text, reader.track(text).sampleCount - 1, &last));
            reader.close();
            // Cutting the file one byte into the last text sample leaves that sample incomplete,
            // while the index at the start still lists it.
            QVERIFY(QFile::resize(source, last.offset + 1));
        }
        const QString target = folder + "/target.mov";
        QVERIFY(MediaFixtures::makeVideo(target, 40));
        const QByteArray before = fileBytes(target);

        // The copy succeeds only for the whole source.
        QCOMPARE(Compose::copyTextTracks(source, target), !cut);
        if (cut) {
            QCOMPARE(fileBytes(target), before);
        } else {
            const QVector<QByteArray> listed = MediaFixtures::textTrackSamples(source, 0);
            // The copied file lists at least the 40 written samples; the target must get exactly
            // the source's list.
            QVERIFY(listed.size() >= samples.size());
            QCOMPARE(MediaFixtures::textTrackSamples(target, 0), listed);
            QVERIFY(MediaFixtures::peerErrors(target).isEmpty());
        }
    }
};

// QTEST_MAIN supplies main(); including the .moc is needed because the Q_OBJECT class is defined
// in this .cpp file.
QTEST_MAIN(TestCompose)
#include "tst_Compose.moc"
