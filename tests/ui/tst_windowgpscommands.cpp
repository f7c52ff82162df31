// The main window's GPS commands over movie files with and without a GPS
// track: which movie the editor gets and in which mode, the export's dialogs
// and messages, the deletion, and the listing of a movie file's tracks.

#include "WindowCommandsFixture.h"
#include "../autosession/WaitingImportFactory.h"

#include <AutoSessionModule.h>
#include <AutoSessionRunner.h>
#include <ExportGpsDialog.h>
#include <GPSEditorDialog.h>
#include <MediaFixtures.h>
#include <MediaModule.h>
#include <MovieMedia.h>
#include <MwTestSupport.h>
#include <VApplication.h>
#include <VEventTracker.h>

#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using WindowTest::Window;

namespace
{
// Every fixture time counts from this one UTC instant, so each GPS fix built below lies a whole
// number of seconds after it.
const QDateTime kStart(QDate(2024, 5, 17), QTime(12, 0, 0), Qt::UTC);

// Three fixes a second apart, valid or void ("V": no position).
QVector<MediaFixtures::Sample> fixes(bool valid)
{
    // Each sample pairs a sentence with a duration of 1000 units; at the track time scale of 1000
    // used below, that is one second per fix.
    QVector<MediaFixtures::Sample> samples;
    for (int i = 0; i < 3; ++i) {
        // Valid fixes step the latitude by 0.001 degree at a fixed longitude of 8.5 (47.000,
        // 47.001, 47.002). Void sentences carry status V and empty position fields, so only the
        // seconds digit i of their time field differs between them.
        const QByteArray sentence =
            valid ? MediaFixtures::rmc(kStart.addSecs(i), 47.0 + 0.001 * i, 8.5)
                  : MediaFixtures::withChecksum("GPRMC,12000" + QByteArray::number(i) + ".00,V,,,,,,,170524,,,N");
        // The newline ends each sentence inside its sample.
        samples.append({sentence + "\n", 1000});
    }
    return samples;
}

// Movie media that reports the time and tracks it is given: time scales no
// movie file of the fixtures carries.
class ScriptedMedia : public MovieMedia
{
public:
    // The protected time and track fields are set directly, so code that lists tracks reads
    // exactly these values and no file is ever opened.
    ScriptedMedia(const VMediaTime& time, const QList<MovieTrack>& tracks)
    {
        mMediaTime = time;
        mTracks = tracks;
    }
    // Open and close always succeed, while loading, saving and deleting a GPS track always fail
    // and frames come back empty. Only the time and tracks given to the constructor matter.
    bool open(const QString&, bool) override { return true; }
    bool isOpen() const override { return true; }
    bool close() override { return true; }
    bool saveGpsTrack(const VGpsTrack*) override { return false; }
    bool loadGpsTrack(VGpsTrack*) override { return false; }
    bool containsTextTrack(TextTrackType_t) override { return false; }
    bool deleteTextTrack(TextTrackType_t, int) override { return false; }
    QImage frame(qint64, QSize) override { return QImage(); }
};

// Duration and sample duration are in units of the given time scale. For example, a duration of 20
// at a scale of 10 is listed as 2 seconds.
MovieTrack track(TrackType_t type, qint64 duration, qint64 sampleDuration, qint64 timeScale)
{
    MovieTrack made(type);
    made.setDuration(duration);
    made.setSampleDuration(sampleDuration);
    made.setTimeScale(timeScale);
    return made;
}

// A library of its own: copies of the fixture movies, by name.
struct Library
{
    // Copies the fixture into the library's temporary directory as name.mp4 and loads the copy. It
    // returns nullptr if the copy or the load fails, so callers can check the pointer. QFile::copy
    // fails when the target already exists, so each name can be added only once per Library.
    VMovie* add(const QString& fixture, const QString& name)
    {
        const QString path = dir.filePath(name + QStringLiteral(".mp4"));
        if (!QFile::copy(fixture, path))
            return nullptr;
        auto* movie = new VMovie;
        if (!movie->load(path)) {
            delete movie;
            return nullptr;
        }
        movie->setName(name);
        // The uid is derived from the name, so distinct names give distinct uids.
        movie->setUid(QStringLiteral("uid-") + name);
        movies.append(movie, false);
        return movie;
    }
    // Members are destroyed in reverse order, so the directory and its copies are removed only
    // after the event and movie lists are gone.
    QTemporaryDir dir;
    VMovieList movies;
    VEventList events;
};

// Reads a named counter from the event tracker singleton. cleanup clears the counters after each
// test row, so every row starts from zero.
int counter(const char* name)
{
    return int(VEventTracker::instance()->counter(QLatin1String(name)));
}
} // namespace

class TestWindowGpsCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir mFixtures;
    // These fixture paths are built once in initTestCase and shared by all tests. Tests change
    // only the copies that Library makes, never these files.
    QString mPlain;
    QString mTrack;
    QString mVoid;
    QString mListed;
    QString mManyFixes;
    QString mLargeFixes;

    QString fixture(const QString& name) const { return mFixtures.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(mFixtures.isValid());
        // QSKIP in initTestCase skips every test function of the class, because the fixture movies
        // cannot be built.
        if (!MediaFixtures::ffmpegAvailable())
            QSKIP("the ffmpeg program makes the fixture movies");
        mPlain = fixture(QStringLiteral("plain.mp4"));
        mTrack = fixture(QStringLiteral("track.mp4"));
        mVoid = fixture(QStringLiteral("void.mp4"));
        mListed = fixture(QStringLiteral("listed.mp4"));
        // All three get a picture track; then plain keeps no text track, track gets three valid
        // fixes and void gets three void fixes, each one second long at a scale of 1000.
        for (const QString& path : {mPlain, mTrack, mVoid})
            QVERIFY(MediaFixtures::makeVideo(path, 30));
        QVERIFY(MediaFixtures::addTextTrack(mTrack, fixes(true), 1000));
        QVERIFY(MediaFixtures::addTextTrack(mVoid, fixes(false), 1000));
        // One second of picture and a text sample of 1001 units at 1000.
        QVERIFY(MediaFixtures::makeVideo(mListed, 10));
        // A single sample of 1001 units at a scale of 1000 gives the 1.001-second values that
        // trackListingOfAMovieFile expects.
        QVERIFY(MediaFixtures::addTextTrack(mListed, {{MediaFixtures::rmc(kStart, 47.0, 8.5) + "\n", 1001}}, 1000));
        // Tracks past the tests' lower bounds of what a movie holds: eight
        // fixes, and three fixes of 1 MB each.
        mManyFixes = fixture(QStringLiteral("many.mp4"));
        mLargeFixes = fixture(QStringLiteral("large.mp4"));
        QVector<MediaFixtures::Sample> many;
        QVector<MediaFixtures::Sample> large;
        // The many fixture gets eight fixes one second apart. The large fixture takes only the
        // first three.
        for (int i = 0; i < 8; ++i) {
            const QByteArray sentence = MediaFixtures::rmc(kStart.addSecs(i), 47.0 + 0.001 * i, 8.5) + "\n";
            many.append({sentence, 1000});
            if (i < 3)
                large.append({sentence + QByteArray(1024 * 1024 - sentence.size(), ' '), 1000});
        }
        for (const QString& path : {mManyFixes, mLargeFixes})
            QVERIFY(MediaFixtures::makeVideo(path, 30));
        QVERIFY(MediaFixtures::addTextTrack(mManyFixes, many, 1000));
        QVERIFY(MediaFixtures::addTextTrack(mLargeFixes, large, 1000));
    }

    // Clears the event counters after each test.
    void cleanup() { VEventTracker::instance()->clearForTesting(); }

    // The editor opens in Import mode both when a movie has no text track and when its fixes are
    // all void; only valid fixes give Align mode.
    void alignOpensTheEditorByTheTrack_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("title");
        QTest::newRow("no track") << "plain" << "Import GPS Data";
        QTest::newRow("only void fixes") << "void" << "Import GPS Data";
        QTest::newRow("valid track") << "track" << "Align GPS Data";
    }
    void alignOpensTheEditorByTheTrack()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, title);
        Library library;
        VMovie* movie = library.add(this->fixture(fixture + QStringLiteral(".mp4")), QStringLiteral("A"));
        // Movie B exists only to make a selection of two.
        VMovie* other = library.add(mPlain, QStringLiteral("B"));
        QVERIFY(movie && other);
        Window scope(&library.movies, &library.events);

        // Two movies: nothing.
        scope.selectMovies({movie, other});
        // With two movies selected, no editor appears and no count is made.
        scope.window->onAlignGPS();
        QVERIFY(!scope.window->subView(SubViewGpsEditor, false, QString(), nullptr));
        QCOMPARE(counter("GpsImportAlign"), 0);

        scope.selectMovies({movie});
        scope.window->onAlignGPS();
        auto* editor = dynamic_cast<GPSEditorDialog*>(scope.window->subView(SubViewGpsEditor, false, QString(), nullptr));
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), title);
        QCOMPARE(editor->movie(), movie);
        QVERIFY(editor->isVisible());
        // The command counts under GpsImportAlign even when the editor opens in Import mode, and
        // never under GpsImportImport.
        QCOMPARE(counter("GpsImportAlign"), 1);
        QCOMPARE(counter("GpsImportImport"), 0);
    }

    void importTakesTheSelectedMovie()
    {
        Library library;
        VMovie* first = library.add(mTrack, QStringLiteral("A"));
        QVERIFY(first);
        Window scope(&library.movies, &library.events);
        scope.selectMovies({first});
        scope.window->onImportGPS();
        auto* editor = dynamic_cast<GPSEditorDialog*>(scope.window->subView(SubViewGpsEditor, false, QString(), nullptr));
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Import GPS Data"));
        QCOMPARE(editor->movie(), first);
        QCOMPARE(counter("GpsImportImport"), 1);

        // Nothing selected: the error line, and nothing shown.
        scope.window->showSubView(SubViewGpsEditor, false, nullptr, nullptr);
        scope.selectMovies({});
        scope.asked.clear();
        LogCapture log;
        scope.window->onImportGPS();
        // The failure shows up only as this log line: no editor and no dialog.
        QVERIFY(log.contains("ApplicationWindow::onImportGPS(): no movie selected or specified."));
        QVERIFY(!scope.window->subView(SubViewGpsEditor, false, QString(), nullptr));
        QVERIFY(scope.asked.isEmpty());
    }

    void importInTheSessionTakesTheSessionsMovie_data()
    {
        // When listed is true the session names movie Named from the library; when false it names
        // a path that no library movie has.
        QTest::addColumn<bool>("listed");
        QTest::newRow("movie of the library") << true;
        QTest::newRow("no such movie") << false;
    }
    void importInTheSessionTakesTheSessionsMovie()
    {
        QFETCH(bool, listed);
        Library library;
        VMovie* selected = library.add(mTrack, QStringLiteral("Selected"));
        VMovie* named = library.add(mPlain, QStringLiteral("Named"));
        QVERIFY(selected && named);
        const QString moviePath = listed ? named->path() : library.dir.filePath(QStringLiteral("elsewhere.mp4"));

        AutoSessionModule module(nullptr, nullptr);
        // The factory is set before the session is read from file.
        module.setFactory(std::make_unique<SessionTest::WaitingImportFactory>());
        const QString sessionPath = library.dir.filePath(QStringLiteral("session.xml"));
        QFile file(sessionPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The session names a GPS file, so the editor it opens imports and saves at once.
        const QString gpxPath = library.dir.filePath(QStringLiteral("session-track.gpx"));
        QFile gpx(gpxPath);
        QVERIFY(gpx.open(QIODevice::WriteOnly));
        // The GPX track has five points one second apart, with latitudes 47.000000 to 47.004000
        // written to six decimals, all in UTC.
        gpx.write("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                  "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n");
        for (int i = 0; i < 5; ++i)
            gpx.write(QStringLiteral("<trkpt lat=\"%1\" lon=\"8.0\"><ele>400</ele><time>2012-06-01T10:00:0%2Z</time></trkpt>\n")
                          .arg(47.0 + i * 0.001, 0, 'f', 6)
                          .arg(i)
                          .toLatin1());
        gpx.write("</trkseg></trk></gpx>\n");
        gpx.close();
        // Paths are HTML-escaped, so characters such as & or < in a temporary path keep the
        // session XML well formed.
        file.write("<autosession version=\"1.0\"><task type=\"ImportGpsTrack\" caption=\"gps\"><parameters><movie>"
                   + moviePath.toHtmlEscaped().toUtf8() + "</movie><gps-track>" + gpxPath.toHtmlEscaped().toUtf8()
                   + "</gps-track></parameters></task></autosession>\n");
        file.close();
        // Both files are read before the session runs; comparing them afterwards shows which movie
        // the import wrote.
        const QByteArray selectedBytes = MediaFixtures::fileBytes(selected->path());
        const QByteArray namedBytes = MediaFixtures::fileBytes(named->path());
        AutoSession* session = module.autoSessionFromFile(sessionPath, nullptr);
        QVERIFY2(session, qPrintable(module.latestErrorText()));
        app->setAutoSession(new AutoSessionRunner(session, app));
        // Drop's destructor deletes the runner and unsets it on every exit from this function,
        // failed checks included, so the next row starts with no session.
        struct Drop
        {
            ~Drop()
            {
                delete app->autoSession();
                app->setAutoSession(nullptr);
            }
        } drop;
        QVERIFY(app->startAutoSession());
        // The checks need the ImportGpsTrack task to be running when onImportGPS is called.
        QVERIFY(app->runningAutoSession(QStringLiteral("ImportGpsTrack")));

        Window scope(&library.movies, &library.events);
        // The selected movie differs from the session's movie, so the test can tell which one the
        // command took.
        scope.selectMovies({selected});
        LogCapture log;
        scope.window->onImportGPS();
        if (listed) {
            // The session's movie took the session's track; the selected one was left alone.
            QCOMPARE(counter("GpsImportImport"), 1);
            // The task is polled for up to 10000 ms until it stops running; only then are the file
            // bytes compared.
            QTRY_VERIFY_WITH_TIMEOUT(!app->runningAutoSession(QStringLiteral("ImportGpsTrack")), 10000);
            QVERIFY(MediaFixtures::fileBytes(named->path()) != namedBytes);
            QCOMPARE(MediaFixtures::fileBytes(selected->path()), selectedBytes);
        } else {
            // A session movie that is not in the library does not fall back to the selection: no
            // editor, the log line, no dialog and no count.
            QVERIFY(!scope.window->subView(SubViewGpsEditor, false, QString(), nullptr));
            QVERIFY(log.contains("ApplicationWindow::onImportGPS(): no movie selected or specified."));
            QVERIFY(scope.asked.isEmpty());
            QCOMPARE(counter("GpsImportImport"), 0);
        }
    }

    void exportGivesADialogOrAMessageForEachMovie_data()
    {
        // The middle movie's fixture and name vary per row. The markup row checks that the name is
        // HTML-escaped inside the rich-text message.
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("middleName");
        QTest::addColumn<QString>("message");
        QTest::newRow("no track") << "plain" << "Trip" << "The movie \"Trip\" does not contain any valid GPS data.";
        QTest::newRow("only void fixes") << "void" << "Trip" << "The movie \"Trip\" does not contain any valid GPS data.";
        QTest::newRow("markup in the name") << "plain" << "<b>Trip</b>"
                                            << "The movie \"&lt;b&gt;Trip&lt;/b&gt;\" does not contain any valid GPS data.";
    }
    void exportGivesADialogOrAMessageForEachMovie()
    {
        QFETCH(QString, middle);
        QFETCH(QString, middleName);
        QFETCH(QString, message);
        Library library;
        VMovie* first = library.add(mTrack, QStringLiteral("first"));
        VMovie* second = library.add(fixture(middle + QStringLiteral(".mp4")), QStringLiteral("second"));
        VMovie* third = library.add(mTrack, QStringLiteral("third"));
        QVERIFY(first && second && third);
        // The name changes after the copy, so the file stays second.mp4 while the message uses the
        // new name.
        second->setName(middleName);
        Window scope(&library.movies, &library.events);
        scope.selectMovies({first, second, third});
        // In the view's order the movie without GPS lies between the others.
        const QList<VObject*> order = scope.selection();
        QCOMPARE(order.size(), 3);
        QCOMPARE(order.indexOf(second), 1);

        QList<int> formats;
        // Every modal dialog is rejected, so nothing is exported. Text formats are recorded only
        // for message boxes, and the one box must use rich text, which is why escaping matters.
        scope.respond = [&formats](const VModalResponder::Request& request) {
            if (auto* box = qobject_cast<QMessageBox*>(request.dialog))
                formats.append(int(box->textFormat()));
            return int(QDialog::Rejected);
        };
        scope.window->onExportMovieGPS();
        // There is one dialog per movie in view order: an export dialog for each movie with valid
        // fixes and a message box for the one without. Rejecting one dialog does not stop the
        // rest.
        QCOMPARE(scope.kinds(), (QStringList{"ExportGpsDialog", "QMessageBox", "ExportGpsDialog"}));
        QCOMPARE(scope.asked.at(1).text, message);
        QCOMPARE(scope.asked.at(1).title, QStringLiteral("Travlen Mirrowscape"));
        QCOMPARE(formats, QList<int>{int(Qt::RichText)});
    }

    // A valid track is asked about first: Yes deletes it and reports success, while No leaves it
    // with no further message. Void fixes are deleted without a question, so the No answer in that
    // row is never used.
    void deleteAsksOnlyWithValidData_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("trackLeft");
        QTest::newRow("valid track, yes") << "track" << int(QMessageBox::Yes) << true
                                          << "The GPS track was deleted successfully." << false;
        QTest::newRow("valid track, no") << "track" << int(QMessageBox::No) << true << QString() << true;
        QTest::newRow("only void fixes") << "void" << int(QMessageBox::No) << false
                                         << "The GPS track was deleted successfully." << false;
    }
    void deleteAsksOnlyWithValidData()
    {
        QFETCH(QString, fixture);
        QFETCH(int, answer);
        QFETCH(bool, asks);
        QFETCH(QString, outcome);
        QFETCH(bool, trackLeft);
        Library library;
        VMovie* movie = library.add(this->fixture(fixture + QStringLiteral(".mp4")), QStringLiteral("A"));
        QVERIFY(movie);
        Window scope(&library.movies, &library.events);
        scope.answer = answer;
        scope.selectMovies({movie});
        scope.window->onDeleteGPS();

        QStringList texts;
        for (const WindowTest::Asked& entry : scope.asked)
            texts << entry.text;
        // The expected texts follow the order they are asked in: the question first, then the
        // outcome.
        QStringList expected;
        if (asks)
            expected << "Are you sure you want to delete the GPS track of this movie? This action cannot be undone.";
        if (!outcome.isEmpty())
            expected << outcome;
        QCOMPARE(texts, expected);
        // The count is read from the movie file itself: 1 means the text track is still there.
        QCOMPARE(MediaFixtures::textTrackCount(movie->path()), trackLeft ? 1 : 0);
        // The question carries the question picture, the success the
        // information picture: neither the stop picture.
        for (const WindowTest::Asked& entry : scope.asked) {
            // The question is recognised by its ending. Every other entry must carry the
            // information icon.
            const bool question = entry.text.endsWith(QStringLiteral("cannot be undone."));
            QCOMPARE(entry.icon, question ? QMessageBox::Question : QMessageBox::Information);
            QVERIFY(entry.picture != QSize(50, 50));
        }
    }

    // A movie whose own GPS track lies past a bound of what a movie holds
    // (the test's lower bounds: its fixes, or its bytes) shows no track, but
    // Delete GPS Track asks as for a shown one: No keeps every byte of the
    // movie file, Yes deletes the track.
    void deleteAsksForATrackPastTheBounds_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("maxFixes");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<int>("answer");
        for (const int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
            const char* said = answer == QMessageBox::Yes ? "yes" : "no";
            // Each row puts one bound below its fixture, either 8 fixes against a bound of 6 or 3
            // MiB against a bound of 2 MiB. The other field is 0, the value the guard restores.
            QTest::addRow("past the fixes' bound, %s", said) << "many" << 6 << 0 << answer;
            QTest::addRow("past the bytes' bound, %s", said) << "large" << 0 << 2 * 1024 * 1024 << answer;
        }
    }
    void deleteAsksForATrackPastTheBounds()
    {
        QFETCH(QString, fixture);
        QFETCH(int, maxFixes);
        QFETCH(int, maxBytes);
        QFETCH(int, answer);
        // The bounds are set before add loads the movie. The scope guard restores them on every
        // exit, failed checks included, so later tests load with the restored values.
        MovieMedia::setGpsTrackBoundsForTesting(maxFixes, maxBytes);
        auto back = qScopeGuard([] { MovieMedia::setGpsTrackBoundsForTesting(0, 0); });
        Library library;
        VMovie* movie = library.add(this->fixture(fixture + QStringLiteral(".mp4")), QStringLiteral("A"));
        QVERIFY(movie);
        // This snapshot proves that No leaves every byte of the file unchanged.
        const QByteArray bytes = MediaFixtures::fileBytes(movie->path());
        Window scope(&library.movies, &library.events);
        scope.answer = answer;
        scope.selectMovies({movie});
        scope.window->onDeleteGPS();

        QStringList texts;
        for (const WindowTest::Asked& entry : scope.asked)
            texts << entry.text;
        QStringList expected{"Are you sure you want to delete the GPS track of this movie? This action cannot be "
                             "undone."};
        if (answer == QMessageBox::Yes)
            expected << "The GPS track was deleted successfully.";
        QCOMPARE(texts, expected);
        if (answer == QMessageBox::Yes) {
            QCOMPARE(MediaFixtures::textTrackCount(movie->path()), 0);
            // After Yes, the movie's unread-track reason is cleared. After No it stays non-empty,
            // because the track is still there and still not read.
            QVERIFY(movie->unreadGpsTrackReason().isEmpty());
        } else {
            QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
            QVERIFY(!movie->unreadGpsTrackReason().isEmpty());
        }
    }

    void trackListingOfAMovieFile()
    {
        Library library;
        VMovie* movie = library.add(mListed, QStringLiteral("listed"));
        QVERIFY(movie);
        // The window gets the ShowMovieTracks=true setting for this listing.
        Window scope(&library.movies, &library.events, {QStringLiteral("ShowMovieTracks=true")});
        scope.selectMovies({movie});
        scope.window->onListMovieTracks();
        QCOMPARE(scope.asked.size(), 1);
        // The movie duration of 1001 at a scale of 1000 shows as 1.001 seconds, and the video
        // track's 10240 at 10240 as 1. The text track's duration of 1001 is listed as 1 second
        // while its equal sample duration shows as 1.001, so the two rows round differently.
        QCOMPARE(scope.asked.first().text,
                 QStringLiteral("Movie Duration: 1001 (equals 1.001 seconds)<br>\n"
                                "Movie Time Scale: 1000<br>\n"
                                "<br><br>\n\n<strong>Track #1 (video)</strong><br>\n"
                                "Duration: 10240 (equals 1 seconds)<br>\n"
                                "Sample Duration: 10240 (equals 1 seconds)<br>\n"
                                "Time Scale: 10240<br>\n"
                                "<br><br>\n\n<strong>Track #2 (text)</strong><br>\n"
                                "Duration: 1001 (equals 1 seconds)<br>\n"
                                "Sample Duration: 1001 (equals 1.001 seconds)<br>\n"
                                "Time Scale: 1000<br>\n"));
        // A listing, not an error.
        QCOMPARE(scope.asked.first().icon, QMessageBox::Information);
    }

    void trackListingWithTimeScaleZero()
    {
        // With time scale 0, every seconds value shows as 0, as the expected text requires. The
        // second track, at a scale of 10, shows 20 as 2 and 3 as 0.3 seconds, and its type value 9
        // is listed as (not set).
        ScriptedMedia media(VMediaTime(0, 500, 0),
                            {track(TrackTypeVideo, 1001, 7, 0), track(TrackType_t(9), 20, 3, 10)});
        // movieTracksText is called on the class with the media alone, so no window is built.
        QCOMPARE(ApplicationWindow::movieTracksText(media),
                 QStringLiteral("Movie Duration: 500 (equals 0 seconds)<br>\n"
                                "Movie Time Scale: 0<br>\n"
                                "<br><br>\n\n<strong>Track #1 (video)</strong><br>\n"
                                "Duration: 1001 (equals 0 seconds)<br>\n"
                                "Sample Duration: 7 (equals 0 seconds)<br>\n"
                                "Time Scale: 0<br>\n"
                                "<br><br>\n\n<strong>Track #2 ((not set))</strong><br>\n"
                                "Duration: 20 (equals 2 seconds)<br>\n"
                                "Sample Duration: 3 (equals 0.3 seconds)<br>\n"
                                "Time Scale: 10<br>\n"));
    }

    void trackListingOfAFileThatDoesNotOpen()
    {
        Library library;
        VMovie* movie = library.add(mPlain, QStringLiteral("broken"));
        QVERIFY(movie);
        // The copy is overwritten after the library has loaded it, so the movie stays in the list
        // but its file no longer opens as a movie.
        QFile file(movie->path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a movie");
        file.close();
        Window scope(&library.movies, &library.events);
        scope.selectMovies({movie});
        LogCapture log;
        scope.window->onListMovieTracks();
        // A failed open shows no dialog; it is reported only through the log line.
        QVERIFY(scope.asked.isEmpty());
        QVERIFY(log.contains("ApplicationWindow::onListMovieTracks(): MovieMedia::open() returned false for"));
    }
};

int main(int argc, char* argv[])
{
    // The application object is built before the test object; widgets and dialogs need it to
    // exist.
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    MwTest::setApplicationIdentity();
    // Fixing 96 DPI keeps dialog and icon sizes independent of the host screen.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestWindowGpsCommands tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_windowgpscommands.moc"
