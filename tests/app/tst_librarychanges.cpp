// Changes to imported movies through the program's window, with the
// program's store and modules, over restarts of the library: a movie from a
// phone (no GPS track) and one with a track. What the library keeps is what
// the window shows and what it says, in a library that can be written, one
// that cannot, and one whose track side-cars cannot be written.

#include "AppTestMain.h"

#include <ApplicationWindow.h>
#include <ImportTaskModel.h>
#include <ImportTaskView.h>
#include <LibraryLists.h>
#include <MainStackedWidget.h>
#include <MediaFixtures.h>
#include <MovieInterface.h>
#include <MovieListView.h>
#include <MovieView.h>
#include <MwOrdinaryUser.h>
#include <MwReadOnlyMount.h>
#include <MwSmallFileSystem.h>
#include <MwUnwritableLibrary.h>
#include <Startup.h>
#include <VAppSettings.h>
#include <VEvent.h>
#include <VEventList.h>
#include <VGpsTrack.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectListModel.h>
#include <VObjectMetadataXmp.h>
#include <VObjectStoreModule.h>

#include <QAction>
#include <QDirIterator>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace
{
const QDateTime kFixStart(QDate(2026, 3, 4), QTime(10, 30), Qt::UTC);

// Every file below a folder (hidden ones too: a temporary file or a probe
// left behind shows), by its path relative to it, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), MediaFixtures::fileBytes(path));
    }
    return files;
}

// While it lives, the data folder's track side-cars cannot be written: a
// file stands in the place of their folder. The folder comes back afterwards.
class UnwritableTracks
{
public:
    explicit UnwritableTracks(const QString& libraryFolder)
        : mFolder(QDir(libraryFolder).absoluteFilePath(QStringLiteral("Mirrowscape-Data/GPS"))),
          mKept(mFolder + QStringLiteral(".kept"))
    {
        if (!QDir().rename(mFolder, mKept))
            return;
        QFile file(mFolder);
        mReady = file.open(QIODevice::WriteOnly) && file.write("not a folder") > 0;
    }
    ~UnwritableTracks()
    {
        QFile::remove(mFolder);
        QDir().rename(mKept, mFolder);
    }
    bool isReady() const { return mReady; }

private:
    QString mFolder;
    QString mKept;
    bool mReady = false;
};
} // namespace

class TestLibraryChanges : public QObject
{
    Q_OBJECT

    ApplicationWindow* mWindow = nullptr;
    QTemporaryDir mFixtures;
    QStringList mTold;

    QString fixture(const char* name) const { return mFixtures.filePath(QLatin1String(name)); }

    VMovie* movieNamed(const QString& name) const
    {
        for (VObject* object : LibraryLists::movies()->objects()) {
            auto* movie = qobject_cast<VMovie*>(object);
            if (movie && movie->name() == name)
                return movie;
        }
        return nullptr;
    }

    // Quits the library and opens it again, as a restart does, and waits
    // until the side-cars of the movies are read.
    bool restart(const QString& library)
    {
        mWindow->openMainView(MainViewMovies, nullptr, nullptr);
        app->closeObjectStore(library);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!travlenApp->openLibraryAtStartup())
            return false;
        return QTest::qWaitFor([] { return !LibraryLists::movies()->isLoadingMetadata(); }, 30000);
    }

    // The phone's and the camera's movie imported through the window into
    // the open library, then a restart.
    bool importFixtures(const QString& library)
    {
        const int finished = mWindow->importTaskView()->model()->finishedTaskCount();
        if (!mWindow->importMovies({fixture("phone.mp4"), fixture("ride.mov")}, false))
            return false;
        if (!QTest::qWaitFor(
                [&] {
                    return mWindow->importTaskView()->model()->finishedTaskCount() > finished
                           && !mWindow->isImporting();
                },
                60000))
            return false;
        return restart(library) && LibraryLists::movies()->objects().size() == 2;
    }

    MovieView* openView(MainViewType_t type)
    {
        mWindow->openMainView(type, nullptr, nullptr);
        return qobject_cast<MovieView*>(mWindow->mainStackedWidget()->currentView());
    }

    // Selects exactly these movies in the view.
    static bool select(MovieView* view, const QList<VMovie*>& movies)
    {
        VObjectListModel* model = view->grid()->objectModel();
        QItemSelectionModel* selection = view->grid()->selectionModel();
        selection->clearSelection();
        int selected = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (movies.contains(qobject_cast<VMovie*>(model->objectAt(row)))) {
                selection->select(model->index(row, 0), QItemSelectionModel::Select);
                ++selected;
            }
        }
        return selected == movies.size();
    }

    QAction* action(const char* name) const { return mWindow->findChild<QAction*>(QLatin1String(name)); }

    // Runs a command of the window on the movies (each a command of its own
    // where the window changes one movie at a time).
    void run(const QString& command, const QList<VMovie*>& movies)
    {
        if (command == QLatin1String("flag") || command == QLatin1String("unflag")) {
            MovieView* view = openView(MainViewMovies);
            QVERIFY(view && select(view, movies));
            auto* flag = view->findChild<QToolButton*>(QStringLiteral("myFlagButton"));
            QVERIFY(flag && flag->isEnabled());
            flag->click();
        } else if (command == QLatin1String("trash")) {
            MovieView* view = openView(MainViewMovies);
            QVERIFY(view && select(view, movies));
            QVERIFY(action("action_Move_To_Trash")->isEnabled());
            action("action_Move_To_Trash")->trigger();
        } else if (command == QLatin1String("restore")) {
            MovieView* view = openView(MainViewTrash);
            QVERIFY(view && select(view, movies));
            auto* button = view->findChild<QPushButton*>(QStringLiteral("myRestoreButton"));
            QVERIFY(button && button->isEnabled());
            button->click();
        } else if (command == QLatin1String("new event")) {
            MovieView* view = openView(MainViewMovies);
            QVERIFY(view && select(view, movies));
            QVERIFY(action("actionNew_Event_From_Selection")->isEnabled());
            action("actionNew_Event_From_Selection")->trigger();
        } else {
            QFAIL(qPrintable(command));
        }
    }

    // The state of a movie the command changes, as a text to compare.
    static QString state(const QString& command, VMovie* movie)
    {
        if (command.endsWith(QLatin1String("flag")))
            return movie->flagged() ? QStringLiteral("flagged") : QStringLiteral("not flagged");
        if (command == QLatin1String("trash") || command == QLatin1String("restore"))
            return movie->isDeleted() ? QStringLiteral("in the trash") : QStringLiteral("not in the trash");
        if (command == QLatin1String("new event")) {
            const QList<VEvent*> events = LibraryLists::events()->eventListToMovie(movie->uid());
            return events.isEmpty() ? QStringLiteral("no event")
                                    : QStringLiteral("event of origin %1").arg(int(events.first()->originType()));
        }
        return QString();
    }

    // The state before the command on a fresh import, and after it.
    static QString changedState(const QString& command, const QString& name)
    {
        if (command == QLatin1String("flag"))
            return QStringLiteral("flagged");
        if (command == QLatin1String("unflag"))
            return QStringLiteral("not flagged");
        if (command == QLatin1String("trash"))
            return QStringLiteral("in the trash");
        if (command == QLatin1String("restore"))
            return QStringLiteral("not in the trash");
        Q_UNUSED(name);
        return QStringLiteral("event of origin %1").arg(int(kEventOrigin_User));
    }

private slots:
    void initTestCase()
    {
        // Before more threads start: read-only folders need a mount
        // namespace of this process's own.
        MwTest::privateMounts();
        QVERIFY(mFixtures.isValid());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(QuickTime::MovieInterface::initReelvane());
        // A phone's movie without a track, and a camera's movie with one.
        QVERIFY(MediaFixtures::makeVideo(fixture("phone.mp4"), 50));
        QVERIFY(MediaFixtures::makeVideo(fixture("ride.mov"), 51));
        QVector<MediaFixtures::Sample> fixes;
        for (int i = 0; i < 5; ++i)
            fixes.append({MediaFixtures::rmc(kFixStart.addSecs(i), 47.0 + i * 0.001, 8.0) + "\n", 1000});
        QVERIFY(MediaFixtures::addTextTrack(fixture("ride.mov"), fixes, 1000));

        mWindow = new ApplicationWindow();
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            mTold << request.text;
            return int(QMessageBox::Yes);
        });
        int moduleCount = 0;
        const char* const* moduleTypes = Startup::moduleTypes(&moduleCount);
        QVERIFY(mirrowscapeApp->initializeApplication(QStringLiteral("Travlen Mirrowscape"), mWindow,
                                                      QStringLiteral(":StyleSheets/stylesheet.qss"), moduleTypes,
                                                      moduleCount));
        mainWidget = mWindow;
        mWindow->init();
        mWindow->resize(1200, 800);
        mWindow->show();
    }

    void cleanupTestCase()
    {
        VModalResponder::clearResponder();
        delete mWindow;
        mainWidget = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void changesAreKeptOrToldOverRestarts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("library");
        for (const char* command : {"flag", "unflag", "trash", "restore", "new event"}) {
            for (const char* library : {"writable", "cannot be written", "tracks cannot be written",
                                        "tracks cannot be written, phone's movie file read"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(command), QLatin1String(library))))
                    << QString::fromLatin1(command) << QString::fromLatin1(library);
            }
        }
    }

    void changesAreKeptOrToldOverRestarts()
    {
        QFETCH(QString, command);
        QFETCH(QString, library);
        QTemporaryDir folder;
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), folder.path());
        mTold.clear();
        QVERIFY(travlenApp->openLibraryAtStartup());
        auto closeLibrary = qScopeGuard([this, &folder] {
            mWindow->openMainView(MainViewMovies, nullptr, nullptr);
            app->closeObjectStore(folder.path());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });

        // The real import, then a restart.
        const int finished = mWindow->importTaskView()->model()->finishedTaskCount();
        QVERIFY(mWindow->importMovies({fixture("phone.mp4"), fixture("ride.mov")}, false));
        QTRY_VERIFY_WITH_TIMEOUT(mWindow->importTaskView()->model()->finishedTaskCount() > finished
                                     && !mWindow->isImporting(),
                                 60000);
        QVERIFY(restart(folder.path()));
        QCOMPARE(LibraryLists::movies()->objects().size(), 2);
        VMovie* phone = movieNamed(QStringLiteral("phone"));
        VMovie* ride = movieNamed(QStringLiteral("ride"));
        QVERIFY(phone && ride);
        QVERIFY(!phone->gpsTrack() || phone->gpsTrack()->isEmpty());
        QVERIFY(ride->gpsTrack() && ride->gpsTrack()->count() == 5);
        // The player, the information and the GPS editor look for a track in
        // the movie file itself: the phone's has none.
        const bool tracksUnwritable = library.startsWith(QLatin1String("tracks cannot be written"));
        if (library.endsWith(QLatin1String("movie file read"))) {
            phone->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
            QVERIFY(phone->gpsTrack() && phone->gpsTrack()->isEmpty());
        }
        // What the command undoes is done first (and kept).
        if (command == QLatin1String("unflag"))
            run(QStringLiteral("flag"), {phone, ride});
        if (command == QLatin1String("restore"))
            run(QStringLiteral("trash"), {phone, ride});
        QCOMPARE(mTold, QStringList());
        const QString phoneBefore = state(command, phone);
        const QString rideBefore = state(command, ride);
        const QMap<QString, QByteArray> sideCars = filesBelow(folder.filePath(QStringLiteral("Mirrowscape-Data")));
        const QString rideSideCar = QStringLiteral("XMP/ride.xmp");
        QVERIFY(sideCars.contains(rideSideCar));

        {
            std::unique_ptr<MwTest::UnwritableLibrary> unwritable;
            std::unique_ptr<UnwritableTracks> unwritableTracks;
            if (library == QLatin1String("cannot be written")) {
                unwritable.reset(new MwTest::UnwritableLibrary(folder.path()));
                QVERIFY(unwritable->isReady());
            } else if (tracksUnwritable) {
                unwritableTracks.reset(new UnwritableTracks(folder.path()));
                QVERIFY(unwritableTracks->isReady());
            }
            run(command, {phone, ride});
        }

        // Each command writes one side-car XML of each movie (the flag and
        // the trash mark live there) or the event's: track side-cars that
        // cannot be written keep none of them.
        const bool phoneKept = library != QLatin1String("cannot be written");
        const bool rideKept = phoneKept;
        const QString phoneAfter = phoneKept ? changedState(command, QStringLiteral("phone")) : phoneBefore;
        const QString rideAfter = rideKept ? changedState(command, QStringLiteral("ride")) : rideBefore;
        // Told once for the command, naming what was not kept.
        QStringList told;
        // The data folder, a file where it belongs, is named.
        const QString check = QStringLiteral(" The folder \"%1\" cannot be written.")
                                  .arg(folder.filePath(QStringLiteral("Mirrowscape-Data")));
        if (!phoneKept && !rideKept)
            told << QStringLiteral("The changes to 2 movies could not be saved.") + check;
        if (!rideKept && phoneKept)
            told << QStringLiteral("The changes to \"ride\" could not be saved.") + check;
        QStringList asked = mTold;
        if (command == QLatin1String("new event") && !asked.isEmpty())
            asked.removeFirst(); // the question whether to move the movies
        QCOMPARE(asked, told);
        QCOMPARE(state(command, phone), phoneAfter);
        QCOMPARE(state(command, ride), rideAfter);
        // A change not kept left no side-car half written.
        const QMap<QString, QByteArray> after = filesBelow(folder.filePath(QStringLiteral("Mirrowscape-Data")));
        if (library == QLatin1String("cannot be written"))
            QCOMPARE(after, sideCars);
        if (!rideKept) {
            QCOMPARE(after.value(rideSideCar), sideCars.value(rideSideCar));
            QCOMPARE(after.value(QStringLiteral("GPS/ride.nmea")), sideCars.value(QStringLiteral("GPS/ride.nmea")));
        }

        // A further restart finds what the window showed.
        mTold.clear();
        QVERIFY(restart(folder.path()));
        QCOMPARE(mTold, QStringList());
        phone = movieNamed(QStringLiteral("phone"));
        ride = movieNamed(QStringLiteral("ride"));
        QVERIFY(phone && ride);
        QCOMPARE(state(command, phone), phoneAfter);
        QCOMPARE(state(command, ride), rideAfter);
        QVERIFY(!phone->gpsTrack() || phone->gpsTrack()->isEmpty());
        QVERIFY(ride->gpsTrack());
        QCOMPARE(ride->gpsTrack()->count(), 5);
    }

    // In the Trash of a library that cannot be written, Delete (to the
    // trash) is told once and the movies stay in the Trash, where a restart
    // finds them; Empty Trash of movies whose files cannot be deleted names
    // them and the file that kept each (the library folder itself can be
    // written), and they stay in the Trash with their side-cars.
    void trashCommandsThatCannotBeCarriedOut_data()
    {
        QTest::addColumn<bool>("emptyTrash");
        QTest::newRow("delete in the trash") << false;
        QTest::newRow("empty trash") << true;
    }

    void trashCommandsThatCannotBeCarriedOut()
    {
        QFETCH(bool, emptyTrash);
        QTemporaryDir folder;
        for (const char* name : {"trip.mov", "walk.mov", "swim.mov"}) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray("movie ") + name) > 0);
        }
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), folder.path());
        mTold.clear();
        QVERIFY(travlenApp->openLibraryAtStartup());
        auto closeLibrary = qScopeGuard([this, &folder] {
            mWindow->openMainView(MainViewMovies, nullptr, nullptr);
            app->closeObjectStore(folder.path());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QList<VMovie*> movies;
        for (const char* name : {"trip", "walk", "swim"})
            movies << movieNamed(QLatin1String(name));
        QVERIFY(!movies.contains(nullptr));
        run(QStringLiteral("trash"), movies.mid(0, 2));
        QCOMPARE(mTold, QStringList());
        const QList<QDateTime> trashed{movies.at(0)->timeStamp(kTimestampField_Deleted),
                                       movies.at(1)->timeStamp(kTimestampField_Deleted)};
        MovieView* view = openView(MainViewTrash);
        QVERIFY(view);
        QCOMPARE(view->grid()->objectModel()->rowCount(), 2);

        const QString walk = folder.filePath(QStringLiteral("walk.mov"));
        if (emptyTrash) {
            // A folder stands where the file was: it cannot be deleted.
            QVERIFY(QFile::remove(walk));
            QVERIFY(QDir().mkpath(walk + QStringLiteral("/inside")));
            auto* button = view->findChild<QPushButton*>(QStringLiteral("myEmptyTrashButton"));
            QVERIFY(button && button->isEnabled());
            button->click();
            QCOMPARE(mTold, (QStringList{QStringLiteral("<b>Are you sure you want to delete the 2 movies permanently? "
                                                        "This will also delete the movie files.</b><br><br>You "
                                                        "cannot undo this action."),
                                         QStringLiteral("The movie \"walk\" could not be deleted and stays in the "
                                                        "Trash. The file \"%1\" cannot be deleted.")
                                             .arg(walk)}));
            QCOMPARE(view->grid()->objectModel()->rowCount(), 1);
            QCOMPARE(LibraryLists::movies()->objects().size(), 2);
            QVERIFY(movies.at(1)->isDeleted());
            QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("trip.mov"))));
            // The file comes back as it was.
            QVERIFY(QDir(walk).removeRecursively());
            QFile file(walk);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("movie walk.mov") > 0);
        } else {
            QVERIFY(select(view, movies.mid(0, 2)));
            MwTest::UnwritableLibrary unwritable(folder.path());
            QVERIFY(unwritable.isReady());
            action("action_Move_To_Trash")->trigger();
            QCOMPARE(mTold, QStringList{QStringLiteral("The changes to 2 movies could not be saved. The folder \"%1\" "
                                                       "cannot be written.")
                                            .arg(folder.filePath(QStringLiteral("Mirrowscape-Data")))});
            QCOMPARE(view->grid()->objectModel()->rowCount(), 2);
            QCOMPARE(openView(MainViewMovies)->grid()->objectModel()->rowCount(), 1);
            for (int i = 0; i < 2; ++i) {
                QVERIFY(movies.at(i)->isDeleted());
                QCOMPARE(movies.at(i)->timeStamp(kTimestampField_Deleted), trashed.at(i));
            }
        }

        mTold.clear();
        QVERIFY(restart(folder.path()));
        QCOMPARE(mTold, QStringList());
        QCOMPARE(LibraryLists::movies()->objects().size(), emptyTrash ? 2 : 3);
        QVERIFY(movieNamed(QStringLiteral("walk"))->isDeleted());
        QVERIFY(!movieNamed(QStringLiteral("swim"))->isDeleted());
        if (!emptyTrash)
            QVERIFY(movieNamed(QStringLiteral("trip"))->isDeleted());
    }

    // Empty Trash deletes each movie whole or tells which it could not: with
    // the library folder away (the program has said so) or its data folder
    // read-only, the movies stay in the Trash with all their files, also one
    // whose file was already gone, and a restart (once the folder is back)
    // finds them there. Once the library can be written again, they go.
    void emptyTrashIsWholeOrTold_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("fileGone");
        QTest::newRow("folder away") << "away" << false;
        QTest::newRow("data folder read-only") << "read-only data" << false;
        QTest::newRow("data folder read-only, a movie file already gone") << "read-only data" << true;
    }

    void emptyTrashIsWholeOrTold()
    {
        QFETCH(QString, library);
        QFETCH(bool, fileGone);
        QTemporaryDir folder;
        for (const char* name : {"trip.mov", "walk.mov", "swim.mov"}) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray("movie ") + name) > 0);
        }
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), folder.path());
        mTold.clear();
        QVERIFY(travlenApp->openLibraryAtStartup());
        const QString away = folder.path() + QStringLiteral(".away");
        auto closeLibrary = qScopeGuard([this, &folder, &away] {
            if (QFileInfo::exists(away))
                QDir().rename(away, folder.path());
            mWindow->openMainView(MainViewMovies, nullptr, nullptr);
            app->closeObjectStore(folder.path());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QList<VMovie*> movies;
        for (const char* name : {"trip", "walk", "swim"})
            movies << movieNamed(QLatin1String(name));
        QVERIFY(!movies.contains(nullptr));
        run(QStringLiteral("trash"), movies.mid(0, 2));
        QCOMPARE(mTold, QStringList());
        if (fileGone)
            QVERIFY(QFile::remove(folder.filePath(QStringLiteral("trip.mov"))));
        const QMap<QString, QByteArray> files = filesBelow(folder.path());
        QVERIFY(files.contains(QStringLiteral("Mirrowscape-Data/XMP/trip.xmp")));

        {
            std::unique_ptr<MwTest::ReadOnlyMount> readOnly;
            if (library == QLatin1String("away")) {
                QVERIFY(QDir().rename(folder.path(), away));
                QTRY_COMPARE_WITH_TIMEOUT(mTold,
                                          QStringList{QStringLiteral("The movie storage location (%1) is no longer "
                                                                     "available.")
                                                          .arg(folder.path())},
                                          10000);
            } else {
                readOnly.reset(new MwTest::ReadOnlyMount(folder.filePath(QStringLiteral("Mirrowscape-Data"))));
                if (!readOnly->isReady())
                    QSKIP("no read-only mount here");
            }
            mTold.clear();
            MovieView* view = openView(MainViewTrash);
            QVERIFY(view);
            QCOMPARE(view->grid()->objectModel()->rowCount(), 2);
            auto* button = view->findChild<QPushButton*>(QStringLiteral("myEmptyTrashButton"));
            QVERIFY(button && button->isEnabled());
            button->click();
            // The folder that keeps the side-car XML is named.
            const QString hint = library == QLatin1String("away")
                                     ? QStringLiteral("Please check that the library folder is available.")
                                     : QStringLiteral("The folder \"%1\" cannot be written.")
                                           .arg(folder.filePath(QStringLiteral("Mirrowscape-Data/XMP")));
            QCOMPARE(mTold, (QStringList{QStringLiteral("<b>Are you sure you want to delete the 2 movies permanently? "
                                                        "This will also delete the movie files.</b><br><br>You "
                                                        "cannot undo this action."),
                                         QStringLiteral("2 movies could not be deleted and stay in the Trash: "
                                                        "\"trip\", \"walk\". ")
                                             + hint}));
            QCOMPARE(view->grid()->objectModel()->rowCount(), 2);
            QCOMPARE(LibraryLists::movies()->objects().size(), 3);
            QVERIFY(movies.at(0)->isDeleted() && movies.at(1)->isDeleted());
            if (library == QLatin1String("away"))
                QVERIFY(QDir().rename(away, folder.path()));
        }
        QCOMPARE(filesBelow(folder.path()), files);

        // A restart finds them in the Trash (a movie without its file is no
        // longer listed, its side-cars are kept).
        mTold.clear();
        QVERIFY(restart(folder.path()));
        QCOMPARE(mTold, QStringList());
        QCOMPARE(LibraryLists::movies()->objects().size(), fileGone ? 2 : 3);
        if (!fileGone)
            QVERIFY(movieNamed(QStringLiteral("trip"))->isDeleted());
        QVERIFY(movieNamed(QStringLiteral("walk"))->isDeleted());
        QVERIFY(!movieNamed(QStringLiteral("swim"))->isDeleted());

        // With the library back as it was, Empty Trash deletes them whole.
        MovieView* view = openView(MainViewTrash);
        QVERIFY(view);
        auto* button = view->findChild<QPushButton*>(QStringLiteral("myEmptyTrashButton"));
        QVERIFY(button && button->isEnabled());
        button->click();
        QCOMPARE(mTold.size(), 1);
        QCOMPARE(view->grid()->objectModel()->rowCount(), 0);
        QCOMPARE(LibraryLists::movies()->objects().size(), 1);
        const QStringList left = filesBelow(folder.path()).keys();
        for (const QString& file : left)
            QVERIFY2(!file.contains(QLatin1String("walk")) && (fileGone || !file.contains(QLatin1String("trip"))),
                     qPrintable(file));
    }

    // Empty Trash where one file of a movie cannot be deleted, though its
    // folder can be written (immutable; root's in a sticky folder, for an
    // ordinary user): the movie stays in the Trash with every file it had,
    // the box names it and the file that kept it, and a restart finds it in
    // the Trash. Once the file can go, the movie goes whole.
    void emptyTrashNamesTheFileThatKeepsAMovie_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ordinaryUser");
        QTest::newRow("movie file immutable") << "immutable" << false;
        QTest::newRow("movie file root's in a sticky folder, ordinary user") << "sticky" << true;
    }

    void emptyTrashNamesTheFileThatKeepsAMovie()
    {
        QFETCH(QString, how);
        QFETCH(bool, ordinaryUser);
        if (!MwTest::canActAsOrdinaryUser())
            QSKIP("the test does not run as root: it cannot act as another user");
        QTemporaryDir folder;
        for (const char* name : {"trip.mov", "walk.mov"}) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray("movie ") + name) > 0);
        }
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), folder.path());
        mTold.clear();
        QVERIFY(travlenApp->openLibraryAtStartup());
        auto closeLibrary = qScopeGuard([this, &folder] {
            mWindow->openMainView(MainViewMovies, nullptr, nullptr);
            app->closeObjectStore(folder.path());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        VMovie* trip = movieNamed(QStringLiteral("trip"));
        QVERIFY(trip);
        run(QStringLiteral("trash"), {trip});
        const QMap<QString, QByteArray> files = filesBelow(folder.path());
        QVERIFY(files.contains(QStringLiteral("Mirrowscape-Data/XMP/trip.xmp")));
        const QString movieFile = folder.filePath(QStringLiteral("trip.mov"));

        MwTest::OrdinaryUsersFolder users(folder.path());
        QVERIFY(users.isReady());
        {
            MwTest::MeetingUnchangeableFile meeting(movieFile, how, ordinaryUser);
            if (!meeting.notHere().isEmpty())
                QSKIP(qPrintable(meeting.notHere()));
            MovieView* view = openView(MainViewTrash);
            QVERIFY(view);
            QCOMPARE(view->grid()->objectModel()->rowCount(), 1);
            auto* button = view->findChild<QPushButton*>(QStringLiteral("myEmptyTrashButton"));
            QVERIFY(button && button->isEnabled());
            mTold.clear();
            button->click();
            QCOMPARE(mTold, (QStringList{QStringLiteral("<b>Are you sure you want to delete the movie permanently? "
                                                        "This will also delete the movie file.</b><br><br>You "
                                                        "cannot undo this action."),
                                         QStringLiteral("The movie \"trip\" could not be deleted and stays in the "
                                                        "Trash. The file \"%1\" cannot be deleted.")
                                             .arg(movieFile)}));
            QCOMPARE(view->grid()->objectModel()->rowCount(), 1);
            QVERIFY(trip->isDeleted());
        }
        QCOMPARE(filesBelow(folder.path()), files);

        mTold.clear();
        QVERIFY(restart(folder.path()));
        QCOMPARE(mTold, QStringList());
        QVERIFY(movieNamed(QStringLiteral("trip"))->isDeleted());
        MovieView* view = openView(MainViewTrash);
        QVERIFY(view);
        auto* button = view->findChild<QPushButton*>(QStringLiteral("myEmptyTrashButton"));
        QVERIFY(button && button->isEnabled());
        button->click();
        QCOMPARE(mTold.size(), 1);
        QCOMPARE(view->grid()->objectModel()->rowCount(), 0);
        for (const QString& file : filesBelow(folder.path()).keys())
            QVERIFY2(!file.contains(QLatin1String("trip")), qPrintable(file));
    }

    // Delete GPS Track where one side-car cannot be changed, though its
    // folder can be written (a read-only side-car XML, for an ordinary
    // user, as QSaveFile refuses it; one mounted read-only; an immutable
    // track side-car): the box says the track was not deleted and which
    // file kept it, and the movie file, its side-cars and a restart keep
    // the track, byte for byte. Where all can be changed, an ordinary user
    // deletes it everywhere.
    void deleteGpsTrackNamesTheFileThatKeepsIt_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ordinaryUser");
        // What kept the track (%1 the file), empty where it was deleted.
        QTest::addColumn<QString>("keptBy");
        const QString written = QStringLiteral("The file \"%1\" cannot be written.");
        const QString folder = QStringLiteral("The folder \"%1\" cannot be written.");
        QTest::newRow("side-car XML mode 444, ordinary user")
            << "Mirrowscape-Data/XMP/ride.xmp" << "mode 444" << true << written;
        QTest::newRow("side-car XML mounted read-only") << "Mirrowscape-Data/XMP/ride.xmp" << "mounted" << false << written;
        QTest::newRow("track side-car immutable") << "Mirrowscape-Data/GPS/ride.nmea" << "immutable" << false
                                                  << QStringLiteral("The file \"%1\" cannot be deleted.");
        QTest::newRow("movie file root's mode 600, ordinary user")
            << "ride.mov" << "unreadable" << true << QStringLiteral("The movie file could not be read.");
        QTest::newRow("movie file mode 444, ordinary user")
            << "ride.mov" << "mode 444" << true << QStringLiteral("The movie file could not be written.");
        QTest::newRow("track folder mode 555, ordinary user") << "Mirrowscape-Data/GPS" << "mode 555" << true << folder;
        QTest::newRow("side-car XML folder append-only") << "Mirrowscape-Data/XMP" << "append-only" << false << folder;
        // The check passes; the write of the side-car XML then fails.
        QTest::newRow("side-car XML write fails after the check")
            << "Mirrowscape-Data/XMP/ride.xmp" << "failing write" << false << written;
        QTest::newRow("all writable, ordinary user") << QString() << QString() << true << QString();
    }

    void deleteGpsTrackNamesTheFileThatKeepsIt()
    {
        QFETCH(QString, file);
        QFETCH(QString, how);
        QFETCH(bool, ordinaryUser);
        QFETCH(QString, keptBy);
        if (!MwTest::canActAsOrdinaryUser())
            QSKIP("the test does not run as root: it can neither act as another user nor mount");
        QTemporaryDir folder;
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), folder.path());
        mTold.clear();
        QVERIFY(travlenApp->openLibraryAtStartup());
        auto closeLibrary = qScopeGuard([this, &folder] {
            mWindow->openMainView(MainViewMovies, nullptr, nullptr);
            app->closeObjectStore(folder.path());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QVERIFY(importFixtures(folder.path()));
        VMovie* ride = movieNamed(QStringLiteral("ride"));
        QVERIFY(ride && ride->haveValidGeoLocation());
        const QString movieFile = ride->path();
        QMap<QString, QByteArray> files = filesBelow(folder.path());
        QVERIFY(files.contains(QStringLiteral("Mirrowscape-Data/GPS/ride.nmea")));
        const bool deleted = file.isEmpty();
        const QString target = folder.filePath(file);
        if (!deleted)
            QVERIFY(QFileInfo::exists(target));
        const bool failingWrite = how == QLatin1String("failing write");

        MwTest::OrdinaryUsersFolder users(folder.path());
        QVERIFY(users.isReady());
        {
            MwTest::MeetingUnchangeableFile meeting(target, failingWrite ? QString() : how, ordinaryUser);
            if (!meeting.notHere().isEmpty())
                QSKIP(qPrintable(meeting.notHere()));
            VObjectMetadataXmp::setFailWritesForTesting(failingWrite);
            auto writesBack = qScopeGuard([] { VObjectMetadataXmp::setFailWritesForTesting(false); });
            MovieView* view = openView(MainViewMovies);
            QVERIFY(view && select(view, {ride}));
            mTold.clear();
            mWindow->onDeleteGPS();
        }
        const QString outcome =
            deleted ? QStringLiteral("The GPS track was deleted successfully.")
                    : QStringLiteral("The GPS track was not deleted: %1 The movie keeps its track.")
                          .arg(keptBy.contains(QLatin1String("%1")) ? keptBy.arg(target) : keptBy);
        QCOMPARE(mTold, (QStringList{QStringLiteral("Are you sure you want to delete the GPS track of this movie? "
                                                    "This action cannot be undone."),
                                     outcome}));
        QCOMPARE(MediaFixtures::textTrackCount(movieFile), deleted ? 0 : 1);
        if (failingWrite) {
            // The movie file got its own track back: written again, the
            // side-cars not.
            files.remove(QStringLiteral("ride.mov"));
            QMap<QString, QByteArray> now = filesBelow(folder.path());
            now.remove(QStringLiteral("ride.mov"));
            QCOMPARE(now, files);
        } else if (!deleted) {
            QCOMPARE(filesBelow(folder.path()), files);
        }
        QCOMPARE(ride->haveValidGeoLocation(), !deleted);

        mTold.clear();
        QVERIFY(restart(folder.path()));
        QCOMPARE(mTold, QStringList());
        ride = movieNamed(QStringLiteral("ride"));
        QVERIFY(ride);
        QCOMPARE(ride->haveGpsTrack(), deleted ? BoolFalse : BoolTrue);
        QCOMPARE(ride->haveValidGeoLocation(), !deleted);
        QCOMPARE(ride->gpsTrack() ? ride->gpsTrack()->count() : 0, deleted ? 0 : 5);
        if (!deleted) {
            VGpsTrack inFile;
            QuickTime::MovieInterface movie;
            movie.setPath(movieFile);
            movie.fillGpsTrack(&inFile, true);
            QCOMPARE(inFile.count(), 5);
        }
    }

    // New Event and New Event from Flagged Movies whose event the library
    // cannot keep (the events' folder keeps its names) say which folder kept
    // it, not a file that an earlier change of a movie named; no file is
    // left of the event, and the movies stay in the event they were in.
    void newEventNamesWhatKeptIt_data()
    {
        QTest::addColumn<bool>("fromFlagged");
        QTest::newRow("new event from the selection") << false;
        QTest::newRow("new event from the flagged movies") << true;
    }

    void newEventNamesWhatKeptIt()
    {
        QFETCH(bool, fromFlagged);
        if (!MwTest::canActAsOrdinaryUser())
            QSKIP("the test does not run as root: it cannot set attributes");
        QTemporaryDir folder;
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), folder.path());
        mTold.clear();
        QVERIFY(travlenApp->openLibraryAtStartup());
        auto closeLibrary = qScopeGuard([this, &folder] {
            mWindow->openMainView(MainViewMovies, nullptr, nullptr);
            app->closeObjectStore(folder.path());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QVERIFY(importFixtures(folder.path()));
        VMovie* phone = movieNamed(QStringLiteral("phone"));
        VMovie* ride = movieNamed(QStringLiteral("ride"));
        QVERIFY(phone && ride);
        run(QStringLiteral("flag"), {phone, ride});
        QCOMPARE(mTold, QStringList());
        // An earlier change of the ride's that its own side-car XML kept.
        const QString rideSideCar = folder.filePath(QStringLiteral("Mirrowscape-Data/XMP/ride.xmp"));
        {
            MwTest::UnchangeableFile locked(rideSideCar, QStringLiteral("immutable"));
            if (!locked.isReady())
                QSKIP("the system here does not allow an immutable file");
            QVERIFY(!ride->saveXmp());
        }
        QCOMPARE(ride->fileThatKeptChange(), rideSideCar);
        const QString events = folder.filePath(QStringLiteral("Mirrowscape-Data/XMP/Events"));
        QVERIFY(QFileInfo(events).isDir());
        const QString before = state(QStringLiteral("new event"), ride);
        const QMap<QString, QByteArray> files = filesBelow(folder.path());
        {
            MwTest::UnchangeableFile locked(events, QStringLiteral("append-only"));
            if (!locked.isReady())
                QSKIP("the system here does not allow an append-only folder");
            mTold.clear();
            if (fromFlagged)
                mWindow->onEventFromFlaggedTriggered();
            else
                run(QStringLiteral("new event"), {phone, ride});
        }
        QCOMPARE(mTold.size(), 2); // the question whether to move the movies, then the box
        QCOMPARE(mTold.last(),
                 QStringLiteral("The changes to 2 movies could not be saved. The folder \"%1\" cannot be written.")
                     .arg(events));
        QCOMPARE(filesBelow(folder.path()), files);
        QCOMPARE(state(QStringLiteral("new event"), phone), before);
        QCOMPARE(state(QStringLiteral("new event"), ride), before);
    }

    // Cut and Move to Trash of movies in an event's own view, on a library
    // disk that fills once the event has let the first go: the movies stay
    // out of the trash, the event cannot list the first again, and the box
    // says which movie that is. The event's view shows what the event
    // holds, as a restart does.
    void eventViewFollowsAnEventThatLetItsMovieGo_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("both");
        for (bool cut : {true, false}) {
            QTest::addRow("%s, one movie", cut ? "cut" : "move to trash") << cut << false;
            QTest::addRow("%s, both movies", cut ? "cut" : "move to trash") << cut << true;
        }
    }

    void eventViewFollowsAnEventThatLetItsMovieGo()
    {
        QFETCH(bool, cut);
        QFETCH(bool, both);
        QTemporaryDir folder;
        MwTest::SmallFileSystem disk(folder.path(), 4 * 1024 * 1024);
        if (!disk.isReady())
            QSKIP("no file system can be mounted here");
        for (const char* name : {"trip.mov", "walk.mov"}) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray("movie ") + name) > 0);
        }
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), folder.path());
        mTold.clear();
        QVERIFY(travlenApp->openLibraryAtStartup());
        auto closeLibrary = qScopeGuard([this, &folder] {
            mWindow->openMainView(MainViewMovies, nullptr, nullptr);
            app->closeObjectStore(folder.path());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        VMovie* trip = movieNamed(QStringLiteral("trip"));
        VMovie* walk = movieNamed(QStringLiteral("walk"));
        QVERIFY(trip && walk);
        VEventList* events = LibraryLists::events();
        for (VObject* event : events->objects())
            events->markObjectDeleted(event, true, false);
        VEvent* event = events->createEventFromMovies({trip, walk}, kEventOrigin_User);
        QVERIFY(event);
        const QString eventXmp = event->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        mWindow->openMainView(MainViewEventMovies, event, nullptr);
        auto* view = qobject_cast<MovieView*>(mWindow->mainStackedWidget()->currentView());
        QVERIFY(view);
        QCOMPARE(view->grid()->objectModel()->rowCount(), 2);
        QVERIFY(select(view, both ? QList<VMovie*>{trip, walk} : QList<VMovie*>{trip}));

        bool filled = false;
        connect(event, &VObject::updated, this, [&](VObject*, ObjectListUpdateType_t kind) {
            if (kind == kObjectListUpdate_MetadataSaved && !filled && !event->containsMovie(trip->uid()))
                filled = disk.fill();
        });
        mTold.clear();
        if (cut) {
            QVERIFY(action("actionCut")->isEnabled());
            action("actionCut")->trigger();
        } else {
            QVERIFY(action("action_Move_To_Trash")->isEnabled());
            action("action_Move_To_Trash")->trigger();
        }
        disconnect(event, nullptr, this, nullptr);
        disk.free();
        QVERIFY(filled);
        QVERIFY(!trip->isDeleted());
        QVERIFY(!walk->isDeleted());
        QVERIFY(!event->containsMovie(trip->uid()));
        // Said once, with the movie that left named.
        QCOMPARE(mTold, QStringList{QStringLiteral("The changes to %1 could not be saved. The event \"%2\" let "
                                                   "\"trip\" go and could not take it back: the movie is in no "
                                                   "event now. The file \"%3\" cannot be written.")
                                        .arg(both ? QStringLiteral("2 movies") : QStringLiteral("\"trip\""),
                                             event->name(), eventXmp)});
        // The event's view shows what the event holds.
        QList<VObject*> shown;
        for (int row = 0; row < view->grid()->objectModel()->rowCount(); ++row)
            shown << view->grid()->objectModel()->objectAt(row);
        QCOMPARE(shown, QList<VObject*>{walk});

        mTold.clear();
        QVERIFY(restart(folder.path()));
        QCOMPARE(mTold, QStringList());
        trip = movieNamed(QStringLiteral("trip"));
        walk = movieNamed(QStringLiteral("walk"));
        QVERIFY(trip && !trip->isDeleted());
        QVERIFY(walk && !walk->isDeleted());
        QVERIFY(LibraryLists::events()->eventListToMovie(trip->uid()).isEmpty());
        QCOMPARE(LibraryLists::events()->eventListToMovie(walk->uid()).size(), 1);
    }

    // Move to Trash writes the side-car XML alone (it holds the trash
    // mark): a track side-car or picture of the movie that cannot be
    // changed does not keep it from the Trash, and stays as it was. Where
    // the side-car XML cannot be written, the movie stays in Movies and the
    // box names that file. A restart agrees.
    void trashJudgesTheFileItWrites_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ordinaryUser");
        QTest::addColumn<bool>("trashed");
        QTest::newRow("track side-car mode 444, ordinary user") << "gps" << "mode 444" << true << true;
        QTest::newRow("track side-car immutable") << "gps" << "immutable" << false << true;
        QTest::newRow("picture immutable") << "picture" << "immutable" << false << true;
        QTest::newRow("side-car XML mode 444, ordinary user") << "xmp" << "mode 444" << true << false;
        QTest::newRow("side-car XML immutable") << "xmp" << "immutable" << false << false;
    }

    void trashJudgesTheFileItWrites()
    {
        QFETCH(QString, file);
        QFETCH(QString, how);
        QFETCH(bool, ordinaryUser);
        QFETCH(bool, trashed);
        if (!MwTest::canActAsOrdinaryUser())
            QSKIP("the test does not run as root: it can neither act as another user nor set attributes");
        QTemporaryDir folder;
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), folder.path());
        mTold.clear();
        QVERIFY(travlenApp->openLibraryAtStartup());
        auto closeLibrary = qScopeGuard([this, &folder] {
            mWindow->openMainView(MainViewMovies, nullptr, nullptr);
            app->closeObjectStore(folder.path());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QVERIFY(importFixtures(folder.path()));
        VMovie* ride = movieNamed(QStringLiteral("ride"));
        QVERIFY(ride && ride->gpsTrack() && !ride->gpsTrack()->isEmpty());
        QVERIFY(ride->metadata(kMetadataType_MovieFrame));
        const QMap<QString, QString> targets{
            {"xmp", ride->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource)},
            {"gps", ride->metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource)},
            {"picture", ride->metadata(kMetadataType_MovieFrame)->path(kMetadataPathType_Resource)}};
        const QString target = targets.value(file);
        QVERIFY2(QFileInfo::exists(target), qPrintable(target));
        const QByteArray kept = MediaFixtures::fileBytes(target);

        MwTest::OrdinaryUsersFolder users(folder.path());
        QVERIFY(users.isReady());
        {
            MwTest::MeetingUnchangeableFile meeting(target, how, ordinaryUser);
            if (!meeting.notHere().isEmpty())
                QSKIP(qPrintable(meeting.notHere()));
            mTold.clear();
            run(QStringLiteral("trash"), {ride});
        }
        QCOMPARE(mTold, trashed ? QStringList()
                                : QStringList{QStringLiteral("The changes to \"ride\" could not be saved. The file "
                                                             "\"%1\" cannot be written.")
                                                  .arg(target)});
        QCOMPARE(ride->isDeleted(), trashed);
        QCOMPARE(MediaFixtures::fileBytes(target), kept);

        mTold.clear();
        QVERIFY(restart(folder.path()));
        QCOMPARE(mTold, QStringList());
        ride = movieNamed(QStringLiteral("ride"));
        QVERIFY(ride);
        QCOMPARE(ride->isDeleted(), trashed);
        QCOMPARE(ride->gpsTrack() ? ride->gpsTrack()->count() : 0, 5);
    }

    // Delete GPS Track tells what happened, and the movie file, its
    // side-cars and a restart agree on it: deleted everywhere (with the
    // position taken from the track), or, where the data folder or the
    // whole library cannot be written, nowhere.
    void deleteGpsTrackIsToldAsItHappened_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("writable") << QString();
        QTest::newRow("data folder read-only") << QStringLiteral("Mirrowscape-Data");
        QTest::newRow("library read-only") << QStringLiteral(".");
    }

    void deleteGpsTrackIsToldAsItHappened()
    {
        QFETCH(QString, library);
        QTemporaryDir folder;
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), folder.path());
        mTold.clear();
        QVERIFY(travlenApp->openLibraryAtStartup());
        auto closeLibrary = qScopeGuard([this, &folder] {
            mWindow->openMainView(MainViewMovies, nullptr, nullptr);
            app->closeObjectStore(folder.path());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QVERIFY(importFixtures(folder.path()));
        VMovie* ride = movieNamed(QStringLiteral("ride"));
        QVERIFY(ride && ride->haveValidGeoLocation());
        const QString movieFile = ride->path();
        QCOMPARE(MediaFixtures::textTrackCount(movieFile), 1);
        const QMap<QString, QByteArray> files = filesBelow(folder.path());
        QVERIFY(files.contains(QStringLiteral("Mirrowscape-Data/GPS/ride.nmea")));

        const bool deleted = library.isEmpty();
        {
            std::unique_ptr<MwTest::ReadOnlyMount> readOnly;
            if (!deleted) {
                readOnly.reset(new MwTest::ReadOnlyMount(QDir(folder.path()).absoluteFilePath(library)));
                if (!readOnly->isReady())
                    QSKIP("no read-only mount here");
            }
            MovieView* view = openView(MainViewMovies);
            QVERIFY(view && select(view, {ride}));
            mTold.clear();
            // The command of Edit > Delete GPS Track (shown with the
            // application value "ShowDeleteGps").
            mWindow->onDeleteGPS();
        }
        // The side-car XML's folder is the first that keeps the track.
        const QString outcome = deleted ? QStringLiteral("The GPS track was deleted successfully.")
                                        : QStringLiteral("The GPS track was not deleted: The folder \"%1\" cannot be "
                                                         "written. The movie keeps its track.")
                                              .arg(folder.filePath(QStringLiteral("Mirrowscape-Data/XMP")));
        QCOMPARE(mTold, (QStringList{QStringLiteral("Are you sure you want to delete the GPS track of this movie? "
                                                    "This action cannot be undone."),
                                     outcome}));
        QCOMPARE(MediaFixtures::textTrackCount(movieFile), deleted ? 0 : 1);
        if (!deleted)
            QCOMPARE(filesBelow(folder.path()), files);
        else
            QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("Mirrowscape-Data/GPS/ride.nmea"))));
        QCOMPARE(ride->haveValidGeoLocation(), !deleted);

        mTold.clear();
        QVERIFY(restart(folder.path()));
        QCOMPARE(mTold, QStringList());
        ride = movieNamed(QStringLiteral("ride"));
        QVERIFY(ride);
        QCOMPARE(ride->haveGpsTrack(), deleted ? BoolFalse : BoolTrue);
        QCOMPARE(ride->haveValidGeoLocation(), !deleted);
        QCOMPARE(ride->gpsTrack() ? ride->gpsTrack()->count() : 0, deleted ? 0 : 5);
    }
};

MW_APP_TEST_MAIN(TestLibraryChanges)

#include "tst_librarychanges.moc"
