// The inset movie generator: its test extract, the inset corners, the movie
// with pasted pictures (decoded by ffmpeg), the picture rate and the package.
#include "ComposeFixtures.h"

#include <InsetMovieGenerator.h>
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

// Pastes seen on the debug output: the path, start and end of each.
QStringList gPastes;
QtMessageHandler gPrevious = nullptr;
void notePastes(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg && text.contains("insetImage"))
        gPastes.append(text);
    if (gPrevious)
        gPrevious(type, context, text);
}

const QColor kBackground(128, 128, 128);
const QColor kPictureColours[] = {QColor(230, 20, 20), QColor(20, 230, 20), QColor(20, 20, 230),
                                  QColor(230, 230, 20)};

// A 308 x 376 picture in one colour whose right 58 columns are transparent.
QImage insetPicture(const QColor& colour)
{
    QImage picture(308, 376, QImage::Format_ARGB32);
    picture.fill(colour);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 250; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(0, 0, 0, 0));
    }
    return picture;
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

QColor blend(const QColor& over, const QColor& under, double alpha)
{
    return QColor(int(over.red() * alpha + under.red() * (1 - alpha) + 0.5),
                  int(over.green() * alpha + under.green() * (1 - alpha) + 0.5),
                  int(over.blue() * alpha + under.blue() * (1 - alpha) + 0.5));
}
} // namespace

class TestInsetMovieGenerator : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;
    QString mCounter; // 10 s, 4 frames a second, grey level 6 n
    QString mWide;    // 3 s, 1920 x 1080, grey
    QString mWideShort; // 2.5 s

    // Fresh map picture folder with the pictures of the given indexes.
    void writePictures(const QList<int>& indexes)
    {
        QDir folder(InsetMovieGenerator::mapImageDirectoryPath());
        folder.removeRecursively();
        QVERIFY(QDir().mkpath(folder.path()));
        for (int i : indexes)
            QVERIFY(insetPicture(kPictureColours[i % 4])
                        .save(folder.filePath(QStringLiteral("insetImage%1.png").arg(i, 6, 10, QLatin1Char('0')))));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName("mirrowscape-inset-test");
        QVERIFY(mDir.isValid());
        // The built-in application values (a target of 4 pictures a second).
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        QCOMPARE(VAppSettings::applicationValue("TargetHertzForInterpolation", 0).toInt(), 4);
        mCounter = mDir.filePath("counter.mov");
        mWide = mDir.filePath("wide.mov");
        mWideShort = mDir.filePath("wide-short.mp4");
        QVERIFY(makeCounterMovie(mCounter, 10, 4, 6, 8, true));
        QVERIFY(makeColourMovie(mWide, "1920x1080", 3, 10, "0x808080"));
        QVERIFY(makeColourMovie(mWideShort, "1920x1080", 2.5, 10, "0x808080"));
        gPrevious = qInstallMessageHandler(notePastes);
    }

    void cleanupTestCase() { qInstallMessageHandler(gPrevious); }

    void extractsTheTestSelection_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("suffix");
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
        QString source = QDir::toNativeSeparators(mDir.filePath(folder + "/trip é 1.mov"));
        QFile::remove(source);
        QVERIFY(QFile::copy(mCounter, source));
        const QByteArray before = fileBytes(source);
        QString target = QDir::toNativeSeparators(mDir.filePath(folder + "/trip é 1" + suffix));
        QFile::remove(target);
        QCOMPARE(InsetMovieGenerator::test_Extract_Selection(source, target), 0);
        QCOMPARE(fileBytes(source), before);
        const double duration = probeDuration(target);
        QVERIFY2(qAbs(duration - 2.5) <= 0.25, qPrintable(QString::number(duration)));
        QVERIFY(qAbs(upperLevelAt(target, 0.0) - 12) <= 3); // the frame of 0.5 s
        QCOMPARE(probeStreamCount(target, "a"), 1);
        // An existing target is left alone.
        const QByteArray made = fileBytes(target);
        QCOMPARE(InsetMovieGenerator::test_Extract_Selection(source, target), 1);
        QCOMPARE(fileBytes(target), made);
        QCOMPARE(fileBytes(source), before);
    }

    void placesTheInsetInItsCorner_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("top left") << 1 << QPoint(20, 20);
        QTest::newRow("top right") << 2 << QPoint(1592, 20);
        QTest::newRow("bottom left") << 3 << QPoint(20, 684);
        QTest::newRow("bottom right") << 4 << QPoint(1592, 684);
        QTest::newRow("unknown") << 9 << QPoint(20, 20);
    }

    void placesTheInsetInItsCorner()
    {
        QFETCH(int, corner);
        QFETCH(QPoint, at);
        writePictures({0});
        QString path = mWide;
        InsetMovieGenerator generator(path, 3000, nullptr);
        generator.readInsetBounds();
        QCOMPARE(generator.insetBounds(), QRect(0, 0, 308, 376));
        generator.setInsetBounds(corner);
        QCOMPARE(QPoint(generator.insetLeft(), generator.insetTop()), at);
    }

    void pastesEachSecondsPicture_data()
    {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QList<int>>("pictures");
        QTest::addColumn<QList<int>>("shown"); // picture expected in seconds 0, 1, 2; -1 none
        QTest::addColumn<int>("result");
        QTest::newRow("top left") << 1 << "wide" << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << 0;
        QTest::newRow("bottom right") << 4 << "wide" << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << 0;
        QTest::newRow("2500 ms") << 2 << "short" << QList<int>{0, 1, 2, 3} << QList<int>{0, 1, 2} << 0;
        QTest::newRow("picture 1 missing") << 3 << "wide" << QList<int>{0, 2} << QList<int>{0, 0, 2} << 0;
        QTest::newRow("picture 0 missing") << 1 << "wide" << QList<int>{1, 2} << QList<int>{-1, -1, -1} << 2;
    }

    // Decoded frames show each second's picture at its corner, blended at
    // 204/255 where the picture is opaque and not at all where it is
    // transparent.
    void pastesEachSecondsPicture()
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
        generator.readInsetBounds();
        gPastes.clear();
        QString made;
        QCOMPARE(generator.createInsetMov(made), result);
        QCOMPARE(made, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/movieWithInset.mov");
        QVERIFY(qAbs(probeDuration(made) - length / 1000.0) <= 0.15);
        if (result == 0) {
            QCOMPARE(gPastes.size(), 3);
            QVERIFY(gPastes.last().endsWith(movie == "short" ? " 2 2.5" : " 2 3"));
            QVERIFY(gPastes.first().endsWith(" 0 1"));
        }
        const QPoint at(generator.insetLeft(), generator.insetTop());
        for (int second = 0; second < 3; ++second) {
            const double time = second + (second == 2 && movie == "short" ? 0.2 : 0.5);
            const QByteArray frame = frameAt(made, time, 1920, 1080);
            QVERIFY(!frame.isEmpty());
            const QColor inside = pixel(frame, 1920, at.x() + 100, at.y() + 100);
            const QColor clear = pixel(frame, 1920, at.x() + 280, at.y() + 100);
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

    void findsThePictureRate_data()
    {
        QTest::addColumn<double>("hertz");
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("trackRate");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("between");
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
        int points = -1;
        QCOMPARE(InsetMovieGenerator::interpolationFrequency(trackRate, 4, &points), frequency);
        QCOMPARE(points, between);
        track.addInterpolatePoints(points);
        QCOMPARE(track.count(), fixes + (fixes - 1) * points);
        if (fixes > 1 && points > 0) {
            // Evenly between the first two fixes.
            const VGpsData& a = track.at(0);
            const VGpsData& b = track.at(points + 1);
            for (int k = 1; k <= points; ++k) {
                const double f = double(k) / (points + 1);
                QVERIFY(qAbs(track.at(k).latitude() - (a.latitude() + (b.latitude() - a.latitude()) * f)) < 1e-9);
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
        track.dataList()[1].setLatitude(48.01);
        track.interpolateShiftPoints();
        QCOMPARE(track.at(0).latitude(), 48.0);
        QCOMPARE(track.at(3).latitude(), 48.003);
        QVERIFY(qAbs(track.at(1).latitude() - (48.0 + 48.01 + 48.002) / 3) < 1e-9);
        QVERIFY(qAbs(track.at(2).latitude() - (48.01 + 48.002 + 48.003) / 3) < 1e-9);
        VGpsTrack single;
        fillTrack(single, 1, 1.0);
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
        QCOMPARE(noPath.createInsetMovie(InsetMovieGenerator::InsetMov, result), 1);
        QString path = mWide;
        movie.setHaveGpsTrack(BoolIfSet_t(0));
        InsetMovieGenerator noTrack(path, 3000, &movie);
        QCOMPARE(noTrack.createInsetMovie(InsetMovieGenerator::InsetMov, result), 5);
        VGpsTrack track;
        fillTrack(track, 3, 1.0);
        movie.setGpsTrack(track, false);
        InsetMovieGenerator badType(path, 3000, &movie);
        QCOMPARE(badType.createInsetMovie(InsetMovieGenerator::InsetMovieType(7), result), 3);
    }

    // The whole route with the real inset pictures: a 3 s movie with a track
    // of three fixes a second apart gets pictures for the interpolated fixes
    // and its inset in the top-left corner; a one-fix track works too.
    void makesTheInsetMovieFromTheTrack_data()
    {
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("pictures");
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
        movie.setGpsTrack(track, false);
        QCOMPARE(int(movie.haveGpsTrack()), 1);
        InsetMovieGenerator generator(path, 3000, &movie);
        QString result;
        QCOMPARE(generator.createInsetMovie(InsetMovieGenerator::InsetMov, result), 0);
        QCOMPARE(generator.frequency(), 4);
        QCOMPARE(QDir(InsetMovieGenerator::mapImageDirectoryPath()).entryList({"insetImage*.png"}).size(), pictures);
        QVERIFY(!generator.insetBounds().isEmpty());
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
        fillTrack(track, 120, 4.0);
        movie.setGpsTrack(track, false);
        movie.setInsetPosition(2);
        InsetMovieGenerator generator(path, 3000, &movie);
        QString result;
        QCOMPARE(generator.createInsetMovie(InsetMovieGenerator::InsetZip, result), 0);
        const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(result, location + "/insetMovieContents.zip");
        const QRect bounds = generator.insetBounds();
        QVERIFY(!bounds.isEmpty());
        const QByteArray manifest =
            QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n\n<manifest version=\"1.0\">\n"
                       "\t<creator id=\"TravlenMirrowscape\" />\n"
                       "\t<targetMovie fileName=\"main.MOV\" />\n"
                       "\t<insetFiles baseFileName=\"insetImage\" count=\"120\" frequencyInHz=\"4\" width=\"")
            + QByteArray::number(bounds.width()) + "\" height=\"" + QByteArray::number(bounds.height())
            + "\" />\n\t<parameters insetX=\"20\" insetY=\"20\" opacity=\"#CC\" position=\"topRight\"/>\n"
              "</manifest>\n";
        QCOMPARE(fileBytes(location + "/insetFilesManifest.xml"), manifest);

        QuaZip zip(result);
        QVERIFY(zip.open(QuaZip::mdUnzip));
        QStringList names;
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            const QString name = zip.getCurrentFileName();
            names.append(name);
            QuaZipFile entry(&zip);
            QVERIFY(entry.open(QIODevice::ReadOnly));
            const QByteArray bytes = entry.readAll();
            const QString original = name == "main.MOV" ? path
                                     : name.startsWith("mapImages/")
                                         ? InsetMovieGenerator::mapImageDirectoryPath() + name.mid(10)
                                         : location + "/" + name;
            QVERIFY2(bytes == fileBytes(original), qPrintable(name));
        }
        QCOMPARE(names.size(), 122);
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
        QDir(path).removeRecursively();
        QVERIFY(QFile::copy(mWide, path));
        VMovie movie;
        VGpsTrack track;
        fillTrack(track, 3, 1.0);
        movie.setGpsTrack(track, false);
        InsetMovieGenerator generator(path, 3000, &movie);
        generator.generateInsetGraphics();
        QVERIFY(QFile::remove(path));
        if (folder)
            QVERIFY(QDir().mkpath(path));
        const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QFile old(location + "/insetMovieContents.zip");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older package");
        old.close();
        QString result = "unchanged";
        QCOMPARE(generator.createInsetZip(result), 4);
        QVERIFY(result.isEmpty());
        QCOMPARE(QDir(location).entryList({"*.zip*"}, QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_MAIN(TestInsetMovieGenerator)
#include "tst_InsetMovieGenerator.moc"
