/*
 * Tests the program's application object as one shared unit: initTestCase makes a temporary
 * program folder the settings' home, builds one main window and initialises the application with
 * the sixteen module types, and every later test runs against that application and its global
 * pointers. The tests check how the modules are built and wired, style sheets, argument and
 * version parsing, where external files are searched, and how the movie library is opened,
 * replaced, migrated and written. No box ever waits for a user: BoxRecorder or a test's own
 * responder answers each one and keeps its text for comparison. Tests that open a library close it
 * and process deferred deletes, and tests that build their own window put the shared one back as
 * mainWidget, so each later test starts from the first set-up.
 */
#include "AppTestMain.h"

#include <ApplicationWindow.h>
#include <ImportTaskModel.h>
#include <ImportTaskView.h>
#include <LeftMenuWidget.h>
#include <VObjectMetadataXmp.h>
#include <LibraryLists.h>
#include <MainStackedWidget.h>
#include <MovieListView.h>
#include <MovieView.h>
#include <VObjectListModel.h>
#include <MediaFixtures.h>
#include <MwUnwritableLibrary.h>
#include <VEvent.h>
#include <VEventList.h>
#include <VEventTracker.h>
#include <VMovieList.h>
#include <AuthenticationModule.h>
#include <AutoSessionModule.h>
#include <AutoSessionRunner.h>
#include <AutoUpdateModule.h>
#include <ConfigureCameraModule.h>
#include <ExportGpsModule.h>
#include <GPSEditorDialogModule.h>
#include <GpsGraphModule.h>
#include <InfoPaneModule.h>
#include <MapWindowModule.h>
#include <MoviePlayerModule.h>
#include <ScrubberModule.h>
#include <SupportInfoModule.h>
#include <ThumbnailPickerModule.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <VObjectStoreModule.h>
#include <VStringUtils.h>
#include <WebConnectModule.h>
#include <WizardDialogModule.h>

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{
// The modules initializeApplication builds, in this order. sixteenModulesInListOrder expects the
// manager's list in the same order, and factoryComparesTypesByIdentity shows that a module is
// built only for these very pointers, not for another string with the same text.
const char* const kModuleTypes[] = {
    VObjectStoreModule::kModuleType,    AuthenticationModule::kModuleType,  UploadModule::kModuleType,
    WebConnectModule::kModuleType,      MapWindowModule::kModuleType,       GpsGraphModule::kModuleType,
    InfoPaneModule::kModuleType,        SupportInfoModule::kModuleType,     GPSEditorDialogModule::kModuleType,
    ScrubberModule::kModuleType,        AutoSessionModule::kModuleType,     MoviePlayerModule::kModuleType,
    ThumbnailPickerModule::kModuleType, ConfigureCameraModule::kModuleType, AutoUpdateModule::kModuleType,
    WizardDialogModule::kModuleType,
};
// The length of both kModuleTypes and kModuleClasses, passed to initializeApplication on its own.
// It has to change together with both arrays, or the loop in sixteenModulesInListOrder reads past
// their end or skips modules.
const int kModuleCount = 16;

// The class each type of the list yields, in list order.
const char* const kModuleClasses[] = {
    "ObjectStoreSideCarModule", "AuthenticationModule", "UploadModule",          "WebConnectModule",
    "MapWindowModule",          "GpsGraphModule",       "InfoPaneModule",        "SupportInfoModule",
    "GPSEditorDialogModule",    "ScrubberModule",       "AutoSessionModule",     "MoviePlayerModule",
    "ThumbnailPickerModule",    "ConfigureCameraModule", "AutoUpdateModule",     "WizardDialogModule",
};

// Records the message boxes the code under test shows, answering OK.
struct BoxRecorder
{
    // Every request seen while this recorder lives, in the order asked, so a test can compare kind
    // and title as well as text.
    QList<VModalResponder::Request> requests;
    // Only one responder is installed at a time: a new recorder replaces whatever responder was
    // set before it.
    BoxRecorder()
    {
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            requests.append(request);
            // Every box is answered OK, whatever buttons it offers; tests that need Yes, Open or
            // Close install their own responder instead.
            return int(QMessageBox::Ok);
        });
    }
    // Clearing leaves no responder at all, so a recorder that outlives an inner one no longer
    // receives boxes once the inner one is gone.
    ~BoxRecorder() { VModalResponder::clearResponder(); }
    // Only the texts, in the order asked, which is what most tests compare.
    QStringList texts() const
    {
        QStringList list;
        for (const auto& request : requests)
            list << request.text;
        return list;
    }
};

// Creates any missing parent folders first, so fixtures can be written deep inside a temporary
// folder. The result is true only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Opening write-only truncates an existing file in Qt, so writing the same path twice replaces
    // its contents rather than adding to them.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Builds an empty SQLite library with the older schema's tables and a version row, for the
// migration test. The result is true only if every statement ran.
bool makeSqliteDatabase(const QString& path)
{
    bool ok = false;
    {
        // A named connection keeps the application's default connection untouched. The enclosing
        // block destroys this handle and the query before removeDatabase runs below, because Qt
        // warns when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            // An older library at the last schema version, without rows.
            ok = query.exec(QStringLiteral("CREATE TABLE movies(created_on datetime,updated_on datetime,"
                                           "destroyed_on datetime,imported_on datetime,uid varchar (33),"
                                           "storage_location varchar (2048),filename varchar (512),name varchar (512),"
                                           "description text,flagged int,location varchar (255),latitude float,"
                                           "longitude float,signature varchar (50),tags varchar (255),"
                                           "star_time_offset float,stop_time_offset float)"))
                && query.exec(QStringLiteral("CREATE TABLE events(created_on datetime,updated_on datetime,"
                                             "destroyed_on datetime,uid varchar (33),name varchar (512),description text,"
                                             "picture_uid varchar (33),location varchar (255),latitude float,"
                                             "longitude float,altitude float,movies_start_on datetime,movies_count int,"
                                             "tags varchar (255))"))
                && query.exec(QStringLiteral("CREATE TABLE event_movies(event_uid varchar (33),movie_uid varchar (33))"))
                && query.exec(QStringLiteral("CREATE TABLE mirrowscape(dbversion int,path varchar(2048))"))
                && query.exec(QStringLiteral("INSERT INTO mirrowscape VALUES (200, '')"));
            db.close();
        }
    }
    // Runs once no QSqlDatabase object refers to the connection. The database file stays on disk
    // for the test to open.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}
} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

    ApplicationWindow* mWindow = nullptr;
    // Its bin/ subfolder is made the program's folder in initTestCase. bin/ then holds the shared
    // settings file and, in one test, an external style sheet, and share/mirrowscape/ is one of
    // the places findExternalFile searches.
    QTemporaryDir mProgramDir;
    // The auto-session script that the shared settings name. It is never created, so
    // initialization has to report it as missing.
    QString mMissingSessionPath;

    // Where the tests expect the default library: the user's movies folder plus a fixed folder
    // name. Several tests create, break and remove this path, and each one cleans up after itself.
    QString defaultLibraryPath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + QStringLiteral("/Travlen Library");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mProgramDir.isValid());
        // A shared settings file beside the "program" names an auto-session
        // script that does not exist.
        mMissingSessionPath = mProgramDir.filePath(QStringLiteral("absent-session.xml"));
        QVERIFY(writeFile(mProgramDir.filePath(QStringLiteral("bin/travlenSettings.ini")),
                          "[General]\nAutoSessionFilePath=" + mMissingSessionPath.toUtf8() + "\n"));
        // The settings are reset and pointed at bin/ before initApplicationSettings, so the shared
        // file that gets read is the one written just above.
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mProgramDir.filePath(QStringLiteral("bin")));
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);

        // The one window all tests share. Initialization makes it mainWidget, which
        // applicationPointers checks, and cleanupTestCase deletes it.
        mWindow = new ApplicationWindow();
        // Created before initialization so that the missing-script box is answered and recorded
        // instead of blocking.
        BoxRecorder boxes;
        QVERIFY(mirrowscapeApp->initializeApplication(QStringLiteral("Travlen Mirrowscape"), mWindow,
                                                      QStringLiteral(":StyleSheets/stylesheet.qss"), kModuleTypes,
                                                      kModuleCount));
        // The script named in the settings is missing: one stop box, no session.
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("Auto Session script \"%1\" specified, but script was not found.")
                                 .arg(mMissingSessionPath)});
        QCOMPARE(boxes.requests.at(0).kind, QStringLiteral("QMessageBox"));
        // The missing script leaves no session at all, so an attempt to start one also fails.
        QVERIFY(!app->autoSession());
        QVERIFY(!app->startAutoSession());
    }

    void cleanupTestCase()
    {
        delete mWindow;
        // Clearing the override makes later code look for the program's folder in the usual place
        // again.
        VAppSettings::setProgramDirPathForTesting(QString());
    }

    void applicationPointers()
    {
        // app, travlenApp and mirrowscapeApp have to be one object seen through three classes. The
        // static_casts compare them as the shared base class, so each pointer is adjusted the same
        // way before the comparison.
        QVERIFY(app);
        QCOMPARE(static_cast<VApplication*>(travlenApp), app);
        QCOMPARE(static_cast<VApplication*>(mirrowscapeApp), app);
        QCOMPARE(mainWidget, static_cast<QWidget*>(mWindow));
        QCOMPARE(app->activationWindow(), static_cast<QWidget*>(mWindow));
        QCOMPARE(app->applicationType(), 0);
    }

    // QCOMPARE on const char* compares the text, so this test checks each type's text and class
    // name. Identity of the type pointers is tested separately in factoryComparesTypesByIdentity.
    void sixteenModulesInListOrder()
    {
        const QList<VModule*> modules = app->moduleManager()->modules();
        QCOMPARE(modules.size(), kModuleCount);
        for (int i = 0; i < kModuleCount; ++i) {
            QCOMPARE(modules.at(i)->type(), kModuleTypes[i]);
            QCOMPARE(modules.at(i)->metaObject()->className(), kModuleClasses[i]);
            // Each module takes the window given to initializeApplication as its parent.
            QCOMPARE(modules.at(i)->parentWidget(), static_cast<QWidget*>(mWindow));
        }
        QVERIFY(app->objectStoreModule());
        // The object store is the first module built, so the application's shortcut to it must be
        // the first entry in the list.
        QCOMPARE(static_cast<VModule*>(app->objectStoreModule()), modules.at(0));
    }

    // The user object has to hold the sign-in module and the web-connect module through their
    // interfaces, and the upload module has to share that same user.
    void accountBoundToModules()
    {
        VModuleManager* manager = app->moduleManager();
        VUser* user = mirrowscapeApp->user();
        auto* authentication = qobject_cast<AuthenticationModule*>(manager->module(AuthenticationModule::kModuleType));
        QVERIFY(authentication);
        QCOMPARE(authentication->title(), QStringLiteral("Travlen Mirrowscape"));
        QCOMPARE(user->authenticationModule(), static_cast<VAccountSignIn*>(authentication));
        QCOMPARE(user->webConnectModule(),
                 static_cast<VAccountWebCalls*>(
                     qobject_cast<WebConnectModule*>(manager->module(WebConnectModule::kModuleType))));
        QCOMPARE(qobject_cast<UploadModule*>(manager->module(UploadModule::kModuleType))->user(), user);
    }

    // The running session's task turns the account's saving and loading
    // into failures, through the hook the application installed.
    void accountMockFailuresFromTheSession()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("creds.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<autosession version=\"1.0\"><task type=\"Generic\" caption=\"creds\"><parameters>"
                   "<mockfail-savecredentials>true</mockfail-savecredentials>"
                   "<mockfail-loadcredentials>true</mockfail-loadcredentials></parameters></task></autosession>\n");
        file.close();
        AutoSessionModule module(nullptr, nullptr);
        AutoSession* session = module.autoSessionFromFile(path, nullptr);
        QVERIFY2(session, qPrintable(module.latestErrorText()));
        // The runner is parented to app, but Drop deletes the session and clears it when the test
        // returns, even early from a failed QVERIFY. Without that, every later test would run with
        // this failing session.
        app->setAutoSession(new AutoSessionRunner(session, app));
        struct Drop
        {
            ~Drop()
            {
                delete app->autoSession();
                app->setAutoSession(nullptr);
            }
        } drop;
        QVERIFY(app->startAutoSession());
        QVERIFY(app->runningAutoSession(QStringLiteral("Generic")));

        // A known value is stored first, so the unchanged value after the save shows that nothing
        // was written.
        VAppSettings::setUserCommonValue(QStringLiteral("email"), QStringLiteral("before@x.example"));
        VUser user;
        user.setCredentials(QStringLiteral("U3"), QStringLiteral("three"), QStringLiteral("three@x.example"),
                            QStringLiteral("pw-3"), QString());
        // The call still returns true. The unchanged email on the next line is what shows the
        // session made the save fail.
        QVERIFY(user.savePreferences());
        QCOMPARE(VAppSettings::userCommonValue(QStringLiteral("email")).toString(), QStringLiteral("before@x.example"));
        VUser reader;
        // Loading fails as well and leaves the reader without any email.
        QVERIFY(!reader.loadPreferences(false));
        QVERIFY(reader.email(QString()).isEmpty());
    }

    void factoryComparesTypesByIdentity()
    {
        QWidget parent;
        // The parent is declared first, so it outlives the module. unique_ptr deletes the module
        // first, which takes it off the parent's children before the parent is destroyed.
        std::unique_ptr<VModule> exporter(app->instantiateModule(ExportGpsModule::kModuleType, &parent));
        QVERIFY(qobject_cast<ExportGpsModule*>(exporter.get()));
        // Equal text, another pointer.
        static char sameText[] = "ExportGpsModule";
        QVERIFY(!app->instantiateModule(sameText, &parent));
        static char storeText[] = "ObjectStoreModule";
        // Neither the object store's type as text nor an unknown name yields a module.
        QVERIFY(!app->instantiateModule(storeText, &parent));
        QVERIFY(!app->instantiateModule("NoSuchModule", &parent));
    }

    void builtInStyleSheetFollowedByModuleSheets()
    {
        // The built-in sheet must not be empty, or the comparison below could pass on the module
        // sheets alone.
        const QString builtIn = VStringUtils::readStringFromFile(QStringLiteral(":StyleSheets/stylesheet.qss"));
        QVERIFY(!builtIn.isEmpty());
        // The sign-in module, second in the list, brings the sign-in dialogs' sheet;
        // the upload module, third, the upload window's.
        const QString expected = builtIn + AuthenticationModule(nullptr, nullptr, QString()).styleSheet()
            + UploadModule(nullptr, nullptr).styleSheet() + MapWindowModule(nullptr, nullptr).styleSheet()
            + GpsGraphModule(nullptr, nullptr).styleSheet() + InfoPaneModule(nullptr, nullptr).styleSheet()
            + SupportInfoModule(nullptr, nullptr).styleSheet()
            + GPSEditorDialogModule(nullptr, nullptr).styleSheet() + ScrubberModule(nullptr, nullptr).styleSheet()
            + ThumbnailPickerModule(nullptr, nullptr).styleSheet() + ConfigureCameraModule(nullptr, nullptr).styleSheet()
            + WizardDialogModule(nullptr, nullptr).styleSheet();
        // An exact concatenation: the built-in sheet first, then the listed modules' sheets in
        // list order. The modules left out of the sum therefore have to add nothing to the sheet.
        QCOMPARE(app->styleSheet(), expected);
    }

    void externalStyleSheetUsedAlone()
    {
        const QString external = mProgramDir.filePath(QStringLiteral("bin/stylesheet.qss"));
        QVERIFY(writeFile(external, "QWidget { color: red; }\n"));
        QCOMPARE(app->findExternalFile(QStringLiteral("stylesheet.qss")), external);
        BoxRecorder boxes;
        QWidget window;
        // A throwaway window. Its initialization with an external file sets that file alone as the
        // application's sheet, with no module sheets appended.
        QVERIFY(app->initializeApplication(QStringLiteral("Travlen Mirrowscape"), &window, external, kModuleTypes,
                                           kModuleCount));
        QCOMPARE(app->styleSheet(), QStringLiteral("QWidget { color: red; }\n"));
        // The file is removed before the shared set-up is restored, so findExternalFile no longer
        // finds it in later tests.
        QFile::remove(external);
        // Back to the first set-up for the tests that follow.
        QVERIFY(app->initializeApplication(QStringLiteral("Travlen Mirrowscape"), mWindow,
                                           QStringLiteral(":StyleSheets/stylesheet.qss"), kModuleTypes, kModuleCount));
    }

    void autoSessionArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << QStringList{"prog", "-autosession", "/s.xml"} << "/s.xml";
        // A switch at the very end has no path after it, so the result is empty.
        QTest::newRow("last argument") << QStringList{"prog", "-autosession"} << QString();
        // The switch is matched as a case-insensitive part of an argument, so this long form in
        // capitals counts too.
        QTest::newRow("substring, any case") << QStringList{"prog", "--AutoSession-file", "/t.xml"} << "/t.xml";
        QTest::newRow("later wins") << QStringList{"prog", "-autosession", "/a.xml", "-autosession", "/b.xml"}
                                    << "/b.xml";
        // An argument taken as the path is not read again as a switch, even though it contains the
        // switch's name.
        QTest::newRow("path named like the switch")
            << QStringList{"prog", "-autosession", "/s/autosession.xml", "--verbose"} << "/s/autosession.xml";
        // The first argument is the program itself and is never read as the switch.
        QTest::newRow("program name ignored") << QStringList{"autosession", "/x.xml"} << QString();
        QTest::newRow("none") << QStringList{"prog", "-style", "fusion"} << QString();
    }

    void autoSessionArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, path);
        QCOMPARE(VApplication::autoSessionPathFromArguments(args), path);
    }

    void versionTexts_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("major");
        // The major version drops only the last part: 3.6.2.1043 gives 3.6.2, and 3.6 gives 3. A
        // single part stays as it is.
        QTest::newRow("four parts") << "3.6.2.1043" << "3.6.2";
        QTest::newRow("two parts") << "3.6" << "3";
        QTest::newRow("one part") << "3" << "3";
    }

    void versionTexts()
    {
        QFETCH(QString, version);
        QFETCH(QString, major);
        // The real version is restored afterwards so that later tests, such as the user-agent
        // check in signingKeyIsASetting, see it again.
        const QString saved = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(version);
        QCOMPARE(app->majorApplicationVersion(), major);
        QCOMPARE(app->httpUserAgentString(), QStringLiteral("Mirrowscape-") + version);
        QCoreApplication::setApplicationVersion(saved);
    }

    void findExternalFileOrder()
    {
        const QString name = QStringLiteral("benchmark-probe.txt");
        const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString inData = dataDir + QLatin1Char('/') + name;
        const QString inShare = mProgramDir.filePath(QStringLiteral("share/mirrowscape/") + name);
        const QString besideProgram = mProgramDir.filePath(QStringLiteral("bin/") + name);
        const QString aboveData = QDir::cleanPath(dataDir + QStringLiteral("/../") + name);

        // The test starts with no file anywhere. Each later write puts the file in a place that is
        // searched earlier, so the result moves to that place. The order that follows is: beside
        // the program, share/mirrowscape under the program folder, the app data folder, then the
        // folder above it.
        QCOMPARE(app->findExternalFile(name), QString());
        QVERIFY(writeFile(aboveData, "x"));
        QCOMPARE(app->findExternalFile(name), aboveData);
        QVERIFY(writeFile(inData, "x"));
        QCOMPARE(app->findExternalFile(name), inData);
        QVERIFY(writeFile(inShare, "x"));
        // Compared as canonical paths because the path returned for the share folder may be
        // spelled differently from the one written.
        QCOMPARE(QFileInfo(app->findExternalFile(name)).canonicalFilePath(), QFileInfo(inShare).canonicalFilePath());
        QVERIFY(writeFile(besideProgram, "x"));
        QCOMPARE(app->findExternalFile(name), besideProgram);
        for (const QString& path : {aboveData, inData, inShare, besideProgram})
            QFile::remove(path);
    }

    void userTranslationsFolder()
    {
        QCOMPARE(app->getUserTranslationsDirectoryPath(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Translations"));
    }

    void firstOpenCreatesDefaultLibrary()
    {
        // An empty stored location makes openObjectStore(QString()) use the default, which must
        // not exist yet at this point.
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), QString());
        QVERIFY(!QFileInfo::exists(defaultLibraryPath()));
        BoxRecorder boxes;
        QVERIFY(app->openObjectStore(QString()));
        // Creating the default library shows no box.
        QVERIFY(boxes.requests.isEmpty());
        QVERIFY(QFileInfo(defaultLibraryPath()).isDir());
        QVERIFY(defaultLibraryPath().startsWith(QDir::homePath()));
        // The default's path is stored as the library location, so the next start opens it
        // directly.
        QCOMPARE(VAppSettings::userPreferenceValue(QStringLiteral("libraryLocation")).toString(), defaultLibraryPath());
        QVERIFY(app->objectStoreModule()->isObjectStoreOpen(defaultLibraryPath()));
        QVERIFY(app->closeObjectStore(defaultLibraryPath()));
        QVERIFY(!app->objectStoreModule()->isObjectStoreOpen(defaultLibraryPath()));
        // Closing what is not open is not an error.
        QVERIFY(app->closeObjectStore(defaultLibraryPath()));
    }

    void unusableLocationFallsBackToDefault_data()
    {
        QTest::addColumn<QString>("location");
        // A folder that does not exist cannot be opened and is not created either.
        QTest::newRow("missing folder") << QStringLiteral("/nonexistent/Library");
        // Another letter case is another folder on Linux: not the default.
        QTest::newRow("default in other case") << defaultLibraryPath().toUpper();
    }

    void unusableLocationFallsBackToDefault()
    {
        QFETCH(QString, location);
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), location);
        BoxRecorder boxes;
        QVERIFY(app->openObjectStore(QString()));
        // The fallback is still a success, but the user is told once, with this exact text and
        // title.
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("Your last selected movie library could not be opened. The default library "
                                            "has been opened instead.  Open the Preferences window to select a "
                                            "different library location.")});
        QCOMPARE(boxes.requests.at(0).title, QStringLiteral("Travlen"));
        QVERIFY(!QFileInfo::exists(location));
        // The unusable location is replaced by the default in the stored settings.
        QCOMPARE(VAppSettings::userPreferenceValue(QStringLiteral("libraryLocation")).toString(), defaultLibraryPath());
        QVERIFY(app->objectStoreModule()->isObjectStoreOpen(defaultLibraryPath()));
        app->closeObjectStore(defaultLibraryPath());
    }

    void defaultThatCannotOpenIsReported()
    {
        // Clears any library that earlier tests left at the default path. A plain file is then put
        // there, so that path cannot become a folder.
        QDir(defaultLibraryPath()).removeRecursively();
        QVERIFY(writeFile(defaultLibraryPath(), "not a folder"));
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), QString());
        BoxRecorder boxes;
        // When even the default fails, openObjectStore returns false after one box.
        QVERIFY(!app->openObjectStore(QString()));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The application's default movie library could not be opened.")});
        QFile::remove(defaultLibraryPath());
    }

    // The start-up without a default library: the user is asked for
    // another folder until one opens, or quits. Each step is the answer to
    // the question ("choose" or "quit") and, for "choose", the folder the
    // chooser returns (empty: cancelled; "read-only"; "good").
    void startupWithoutLibraryAsksForAnotherFolder_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("boxes");
        const QString failed = QStringLiteral("The application's default movie library could not be opened.");
        const QString asked = QStringLiteral("question");
        const QString readOnly =
            QStringLiteral("The selected library location appears to be set as read-only and cannot be used.");
        // Each row lists the boxes in the order shown: the failure first, then "question" every
        // time the user is asked, with the read-only box between two questions.
        QTest::newRow("quit") << QStringList{"quit"} << false << QStringList{failed, asked};
        QTest::newRow("chooser cancelled, then quit")
            << QStringList{"choose:", "quit"} << false << QStringList{failed, asked, asked};
        QTest::newRow("read-only folder, then a good one")
            << QStringList{"choose:read-only", "choose:good"} << true << QStringList{failed, asked, readOnly, asked};
        // A good folder on the first choice ends the dialogue after a single question.
        QTest::newRow("a good folder") << QStringList{"choose:good"} << true << QStringList{failed, asked};
    }

    void startupWithoutLibraryAsksForAnotherFolder()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, opened);
        QFETCH(QStringList, boxes);
        QDir(defaultLibraryPath()).removeRecursively();
        QVERIFY(writeFile(defaultLibraryPath(), "not a folder"));
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), QString());
        QTemporaryDir folders;
        const QString good = folders.filePath(QStringLiteral("Good"));
        const QString readOnly = folders.filePath(QStringLiteral("ReadOnly"));
        QVERIFY(QDir().mkpath(good) && QDir().mkpath(readOnly));
        // Folders in this list count as unwritable, so readOnly is refused although it can be
        // written on disk.
        VFileUtils::setUnwritableDirectoriesForTesting({readOnly});

        QStringList asked;
        QStringList left = steps;
        QString question;
        // Boxes without an Open button are recorded by their text and answered OK. The question is
        // recorded as "question", and its text is kept for the check below.
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            auto* box = qobject_cast<QMessageBox*>(request.dialog);
            if (!box || !(box->standardButtons() & QMessageBox::Open)) {
                asked << request.text;
                return int(QMessageBox::Ok);
            }
            asked << QStringLiteral("question");
            question = request.text;
            // The buttons say what they do; Escape quits.
            if (box->button(QMessageBox::Open)->text() != QLatin1String("Choose Folder...")
                || box->button(QMessageBox::Close)->text() != QLatin1String("Quit")
                || box->escapeButton() != box->button(QMessageBox::Close))
                return int(QMessageBox::Ok);
            // Once the steps are used up the answer is quit, so a program that asks too often
            // still ends, and the extra "question" shows up in the comparison.
            const QString step = left.isEmpty() ? QStringLiteral("quit") : left.takeFirst();
            return int(step.startsWith(QLatin1String("choose")) ? QMessageBox::Open : QMessageBox::Close);
        });
        QStringList offeredFrom;
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest& request) {
            offeredFrom << request.directory;
            // The step just taken by the question above has index steps.size() - left.size() - 1.
            // With steps {choose:read-only, choose:good} and one step left, that is 2 - 1 - 1 = 0,
            // giving "read-only". The text after the colon picks the folder, and an empty text
            // means the chooser was cancelled.
            const QString chosen = steps.at(steps.size() - left.size() - 1).section(QLatin1Char(':'), 1);
            if (chosen == QLatin1String("good"))
                return QStringList{good};
            if (chosen == QLatin1String("read-only"))
                return QStringList{readOnly};
            return QStringList();
        });
        // The whole start-up dialogue runs synchronously with the responders above. They and the
        // unwritable list are cleared before any check can return early.
        const bool result = travlenApp->openLibraryAtStartup();
        VModalResponder::clearResponder();
        VModalResponder::clearFileResponder();
        VFileUtils::setUnwritableDirectoriesForTesting({});
        QFile::remove(defaultLibraryPath());

        QCOMPARE(result, opened);
        QCOMPARE(asked, boxes);
        QVERIFY(left.isEmpty());
        QCOMPARE(question, QStringLiteral("Travlen Mirrowscape needs a folder for its movie library, and the folder %1 "
                                          "cannot be used.  Choose another folder for the library, or quit Travlen "
                                          "Mirrowscape.")
                               .arg(defaultLibraryPath()));
        // Every chooser opens in the folder that holds the default library.
        for (const QString& from : offeredFrom)
            QCOMPARE(from, QFileInfo(defaultLibraryPath()).absolutePath());
        if (opened) {
            QVERIFY(app->objectStoreModule()->isObjectStoreOpen(good));
            QCOMPARE(app->objectStoreModule()->activeObjectStoreLocation(), good);
            QCOMPARE(VAppSettings::userPreferenceValue(QStringLiteral("libraryLocation")).toString(), good);
            app->closeObjectStore(good);
        } else {
            // Quitting leaves no library active.
            QCOMPARE(app->objectStoreModule()->activeObjectStoreLocation(), QString());
        }
    }

    void olderLibraryMigrated_data()
    {
        QTest::addColumn<bool>("validDatabase");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("movedTo");
        // A valid old database is moved aside under the .pre name. When that name is taken, a
        // counter is placed after the base name: -1, then -2.
        QTest::newRow("first migration") << true << QStringList() << "travlen.db.pre-3.3";
        QTest::newRow("name taken") << true << QStringList{"travlen.db.pre-3.3"} << "travlen-1.db.pre-3.3";
        QTest::newRow("two names taken") << true << QStringList{"travlen.db.pre-3.3", "travlen-1.db.pre-3.3"}
                                         << "travlen-2.db.pre-3.3";
        // A defective database is set aside under a free "travlen-DEFECT" name
        // after a warning; it is not moved aside as a migrated one.
        QTest::newRow("unreadable database") << false << QStringList() << "travlen-DEFECT.db";
    }

    void olderLibraryMigrated()
    {
        QFETCH(bool, validDatabase);
        QFETCH(QStringList, existing);
        QFETCH(QString, movedTo);
        QTemporaryDir library;
        const QDir dir(library.path());
        const QString database = dir.filePath(QStringLiteral("travlen.db"));
        if (validDatabase)
            QVERIFY(makeSqliteDatabase(database));
        else
            QVERIFY(writeFile(database, "this is not an SQLite file, only text of some length ..........."));
        // The bytes as they were before opening, to prove that the moved file is the same
        // database, unchanged.
        const QByteArray original = [&] { QFile f(database); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        for (const QString& name : existing)
            QVERIFY(writeFile(dir.filePath(name), "older"));
        const QStringList before = dir.entryList(QDir::Files, QDir::Name);

        BoxRecorder boxes;
        // Opening succeeds in every row, even with the defective database, which only brings a
        // warning box.
        QVERIFY(app->openObjectStore(library.path()));
        if (validDatabase)
            QVERIFY(boxes.requests.isEmpty());
        else
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("There was an error opening the movie database. "
                                                               "Please re-import your movies again.")});
        // The store is looked up by its cleaned path.
        QVERIFY(app->objectStoreModule()->isObjectStoreOpen(QDir::cleanPath(library.path())));

        if (movedTo.isEmpty()) {
            QCOMPARE(dir.entryList(QDir::Files, QDir::Name), before);
        } else {
            // No file keeps the old database name after opening.
            QVERIFY(!QFileInfo::exists(database));
            QFile moved(dir.filePath(movedTo));
            QVERIFY(moved.open(QIODevice::ReadOnly));
            QCOMPARE(moved.readAll(), original);
            // Files that already had the taken names are left exactly as they were.
            for (const QString& name : existing) {
                QFile kept(dir.filePath(name));
                QVERIFY(kept.open(QIODevice::ReadOnly));
                QCOMPARE(kept.readAll(), QByteArray("older"));
            }
        }
        app->closeObjectStore(library.path());
        // Deferred deletes posted by the closing are processed here, because the test does not
        // return to an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void storageLocationUnavailableShowsBox()
    {
        BoxRecorder boxes;
        // Emitting the signal directly is enough for the application to show the box, naming the
        // path it was given.
        emit app->objectStoreModule()->storageLocationUnavailable(QStringLiteral("/media/Library"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The movie storage location (/media/Library) is no longer available.")});
    }

    void backgroundTaskList()
    {
        auto* first = new VBackgroundTask(BackgroundTaskUpload);
        auto* second = new VBackgroundTask(BackgroundTaskUpload);
        auto* loader = new VBackgroundTask(BackgroundTaskLoadObjectAssets);
        QVERIFY(!app->backgroundTask(BackgroundTaskUpload));
        app->addBackgroundTask(first);
        app->addBackgroundTask(second);
        app->addBackgroundTask(loader);
        // Adding a task gives app ownership of it.
        QCOMPARE(first->parent(), static_cast<QObject*>(app));
        QCOMPARE(app->backgroundTask(BackgroundTaskUpload), first);
        QCOMPARE(app->backgroundTask(BackgroundTaskLoadObjectAssets), loader);
        // Deleting the first task of a kind makes the next task added of that kind the answer. The
        // application therefore drops deleted tasks from its list.
        delete first;
        QCOMPARE(app->backgroundTask(BackgroundTaskUpload), second);
        delete second;
        QVERIFY(!app->backgroundTask(BackgroundTaskUpload));
        delete loader;
        QVERIFY(!app->backgroundTask(BackgroundTaskLoadObjectAssets));
    }

    void tagListPath()
    {
        QCOMPARE(MirrowscapeApplication::tagListFilePath(), QStringLiteral(":/defaultHashList.txt"));
        QTemporaryDir dir;
        const QString downloaded = dir.filePath(QStringLiteral("hashtags.txt"));
        MirrowscapeApplication::mTagListFilePath = downloaded;
        // A path that is set is used only once a file exists there; until then the built-in list
        // is returned.
        QCOMPARE(MirrowscapeApplication::tagListFilePath(), QStringLiteral(":/defaultHashList.txt"));
        QVERIFY(writeFile(downloaded, "#trip\n"));
        QCOMPARE(MirrowscapeApplication::tagListFilePath(), downloaded);
        // The static path is cleared so later tests get the built-in list again.
        MirrowscapeApplication::mTagListFilePath.clear();
    }

    void travlenHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("known");
        QTest::newRow("domain") << "travlen.example" << true;
        QTest::newRow("api host") << "api.travlen.example" << true;
        QTest::newRow("staging") << "travlen-staging.cloudapp.example" << true;
        QTest::newRow("api staging") << "travlen-api-staging.cloudapp.example" << true;
        // Host names are matched exactly and with case, so capitals are not known as a host.
        QTest::newRow("api host in capitals") << "API.TRAVLEN.EXAMPLE" << false;
        QTest::newRow("web host") << "www.travlen.example" << false;
        // A known name followed by another domain is not known: the match is not a prefix match.
        QTest::newRow("look-alike") << "travlen.example.evil.example" << false;
        QTest::newRow("empty") << "" << false;
    }

    void travlenHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, known);
        QCOMPARE(TravlenApplication::isTravlenHost(host), known);
        // A URL's host is read in small letters.
        QCOMPARE(TravlenApplication::isTravlenUrl(QStringLiteral("https://") + host + QStringLiteral("/a?b=c")),
                 TravlenApplication::isTravlenHost(host.toLower()));
    }

    void signingKeyIsASetting()
    {
        // The signing key comes from the application settings. Only its equality is checked, never
        // its value.
        QCOMPARE(app->hmacSecret(), VAppSettings::applicationValue(QStringLiteral("RequestSigningSecret")).toString());
        QCOMPARE(TravlenApplication::facebookHmacSecretKey(), app->hmacSecret());
        QCOMPARE(TravlenApplication::facebookHttpUserAgentString(), QStringLiteral("Mirrowscape-3.6.x"));
    }

    void refusedUploadKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("support data") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("4") << 4;
    }

    void refusedUploadKinds()
    {
        QFETCH(int, kind);
        // Each listed kind is refused with empty paths, and nothing is queued.
        QVERIFY(!travlenApp->uploadFileToServer(TravlenApplication::DataUploadType_t(kind), QString(), QString(), false));
        QCOMPARE(travlenApp->pendingDataUploadCount(), 0);
    }

    // "Import Movie..." against the program's own store: one task for the
    // chosen files, the counter and the remembered folder, the movies in the
    // library and Latest Import selected; over the player the view stays.
    void importMovieQueuesOneTaskAndShowsLatestImport()
    {
        // The fixture movies are made with ffmpeg, so without it the test stops here rather than
        // later.
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QTemporaryDir library;
        QTemporaryDir card;
        QStringList files;
        for (const char* name : {"b.mov", "a.mov", "c.mp4", "later.mov"}) {
            files << card.filePath(QLatin1String(name));
            // The second argument grows with the list: 11, 12, 13, then 14.
            QVERIFY(MediaFixtures::makeVideo(files.last(), 10 + files.size()));
        }
        BoxRecorder boxes;
        QVERIFY(app->openObjectStore(library.path()));
        VMovieList* movies = LibraryLists::movies();
        QVERIFY(movies);
        const int before = movies->objects().size();

        // A separate window becomes mainWidget for this test. Restore puts the shared window back
        // and clears the file responder however the test ends.
        QWidget* previous = mainWidget;
        std::unique_ptr<ApplicationWindow> window(new ApplicationWindow());
        mainWidget = window.get();
        window->init();
        struct Restore
        {
            QWidget* previous;
            ~Restore()
            {
                VModalResponder::clearFileResponder();
                mainWidget = previous;
            }
        } restore{previous};
        // The chooser returns the first three files. answer is captured by reference, so changing
        // it later changes what the second import gets.
        QStringList answer = files.mid(0, 3);
        VModalResponder::setFileResponder([&answer](const VModalResponder::FileRequest&) { return answer; });
        // The event counters are cleared so that the counts below come from this test alone.
        VEventTracker::instance()->clearForTesting();
        ImportTaskView* queue = window->importTaskView();
        QTreeWidgetItem* latest = window->menuWidget()->itemByUserData(QStringLiteral("Latest Import"));
        QVERIFY(latest);

        window->addMovieFilesIntoLibrary();
        // Three chosen files give one task, not one task per file.
        QCOMPARE(queue->model()->tasks().size(), 1);
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("MoviesImported")), 1u);
        // The remembered folder setting holds the first chosen file's path.
        QCOMPARE(VAppSettings::userGroupValue(QStringLiteral("DEFAULT_DIR"), QStringLiteral("DEFAULT_DIR")).toString(),
                 files.first());
        // The import runs in the background, so the test waits up to 60 s for the task to finish.
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), 1, 60000);
        QTRY_VERIFY(!window->isImporting());
        QTRY_VERIFY(!queue->isVisible());
        QCOMPARE(movies->objects().size(), before + 3);
        VEvent* imported = LibraryLists::events() ? LibraryLists::events()->todaysImportEvent() : nullptr;
        QVERIFY(imported);
        QCOMPARE(imported->moviesCount(true), 3);
        QCOMPARE(window->menuWidget()->currentItem(), latest);
        QCOMPARE(int(window->mainStackedWidget()->currentViewType()), int(MainViewLatestImport));

        // With the player current, the next import leaves the view alone.
        window->menuWidget()->setCurrentItem(QStringLiteral("Movies"));
        window->mainStackedWidget()->openView(MainViewPlayer, movies->objects().last());
        QCOMPARE(int(window->mainStackedWidget()->currentViewType()), int(MainViewPlayer));
        QTreeWidgetItem* shownItem = window->menuWidget()->currentItem();
        // The second import gets only the last file.
        answer = files.mid(3);
        window->addMovieFilesIntoLibrary();
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), 2, 60000);
        QTRY_VERIFY(!window->isImporting());
        QCOMPARE(movies->objects().size(), before + 4);
        // The second import joins the same day's import event instead of creating a new one.
        QCOMPARE(LibraryLists::events()->todaysImportEvent(), imported);
        QCOMPARE(imported->moviesCount(true), 4);
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("MoviesImported")), 2u);
        QCOMPARE(VAppSettings::userGroupValue(QStringLiteral("DEFAULT_DIR"), QStringLiteral("DEFAULT_DIR")).toString(),
                 files.last());
        QCOMPARE(int(window->mainStackedWidget()->currentViewType()), int(MainViewPlayer));
        QCOMPARE(window->menuWidget()->currentItem(), shownItem);
        QVERIFY(boxes.requests.isEmpty());

        window.reset();
        app->closeObjectStore(library.path());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A library whose changes cannot be kept (its data folder replaced by
    // a file) is told at the start; a flag set there is told once and not
    // shown as set. A writable library keeps the flag over a restart.
    void flagInALibraryThatCannotBeWritten_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("data folder replaced by a file") << false;
        QTest::newRow("writable") << true;
    }

    void flagInALibraryThatCannotBeWritten()
    {
        QFETCH(bool, writable);
        QTemporaryDir library;
        for (const char* name : {"trip.mov", "walk.mov"})
            QVERIFY(writeFile(library.filePath(QLatin1String(name)), QByteArray("movie ") + name));
        // A file where the data folder belongs makes the library unable to keep its changes.
        if (!writable)
            QVERIFY(writeFile(library.filePath(QStringLiteral("Mirrowscape-Data")), "not a folder"));
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), library.path());
        const QStringList toldAtStart{
            QStringLiteral("The movie library %1 cannot be written to, so changes to your movies (flags, names and "
                           "details) and new imports cannot be kept.  Open the Preferences window to choose a "
                           "library folder that can be written to.")
                .arg(library.path())};
        {
            BoxRecorder boxes;
            // The warning appears once at start-up when the library cannot be written, and not at
            // all otherwise.
            QVERIFY(travlenApp->openLibraryAtStartup());
            QCOMPARE(boxes.texts(), writable ? QStringList() : toldAtStart);
        }
        QCOMPARE(LibraryLists::movies()->objects().size(), 2);

        QWidget* previous = mainWidget;
        std::unique_ptr<ApplicationWindow> window(new ApplicationWindow());
        mainWidget = window.get();
        window->init();
        window->openMainView(MainViewMovies, nullptr, nullptr);
        auto* view = qobject_cast<MovieView*>(window->mainStackedWidget()->currentView());
        QVERIFY(view);
        view->selectAll(true);
        auto* flag = view->findChild<QToolButton*>(QStringLiteral("myFlagButton"));
        QVERIFY(flag && flag->isEnabled());
        {
            BoxRecorder boxes;
            flag->click();
            // One box for the command, not one a movie, naming the data
            // folder (a file where it belongs).
            QCOMPARE(boxes.texts(),
                     writable ? QStringList()
                              : QStringList{QStringLiteral("The changes to 2 movies could not be saved. The folder "
                                                           "\"%1\" cannot be written.")
                                                .arg(library.filePath(QStringLiteral("Mirrowscape-Data")))});
        }
        // Where nothing could be kept, the movies do not appear flagged in the objects or in the
        // view's count.
        for (VObject* movie : LibraryLists::movies()->objects())
            QCOMPARE(movie->flagged(), writable);
        QCOMPARE(view->grid()->objectModel()->flaggedCount(), writable ? 2 : 0);
        window.reset();
        mainWidget = previous;

        // The restart reads what was kept.
        app->closeObjectStore(library.path());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            BoxRecorder boxes;
            QVERIFY(travlenApp->openLibraryAtStartup());
            QCOMPARE(boxes.texts(), writable ? QStringList() : toldAtStart);
        }
        const QList<VObject*> reopened = LibraryLists::movies()->objects();
        QCOMPARE(reopened.size(), 2);
        for (VObject* movie : reopened)
            QCOMPARE(movie->flagged(), writable);
        app->closeObjectStore(library.path());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Clearing every flag and moving a movie to the trash where the library
    // cannot keep the change: told once each, and the movies stay as kept
    // (flagged, out of the trash), also after a restart.
    void clearFlagsAndTrashThatCannotBeSaved()
    {
        QTemporaryDir library;
        for (const char* name : {"trip.mov", "walk.mov"})
            QVERIFY(writeFile(library.filePath(QLatin1String(name)), QByteArray("movie ") + name));
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), library.path());
        {
            BoxRecorder boxes;
            QVERIFY(travlenApp->openLibraryAtStartup());
            QVERIFY(boxes.requests.isEmpty());
        }
        const QList<VObject*> objects = LibraryLists::movies()->objects();
        QCOMPARE(objects.size(), 2);
        for (VObject* movie : objects) {
            // The flags are set and saved while writes still work, so the clear below has
            // something to undo.
            movie->setFlagged(true, false);
            QVERIFY(movie->save());
        }
        QWidget* previous = mainWidget;
        std::unique_ptr<ApplicationWindow> window(new ApplicationWindow());
        mainWidget = window.get();
        window->init();
        window->openMainView(MainViewMovies, nullptr, nullptr);
        QStringList told;
        VModalResponder::setResponder([&told](const VModalResponder::Request& request) {
            told << request.text;
            // Yes answers the question that confirms clearing the flags.
            return int(QMessageBox::Yes);
        });
        // From here on, side-car XML writes fail, so neither the clear nor the trash can be kept.
        VObjectMetadataXmp::setFailWritesForTesting(true);
        window->menuWidget()->flagButtonClickedSlot();
        const QStringList afterClear = told;
        told.clear();
        QList<VObject*> trashed{objects.first()};
        // Only the first movie is trashed; the second stays as it is.
        window->handleObjects(trashed, HandleObjectTrash, nullptr, QString());
        VObjectMetadataXmp::setFailWritesForTesting(false);
        VModalResponder::clearResponder();
        // The side-car XML that could not be written is named, each time.
        QStringList notWritten;
        // One sentence for each movie, naming its side-car file, joined into the single box for
        // the clear.
        for (VObject* movie : objects) {
            notWritten << QStringLiteral("The file \"%1\" cannot be written.")
                              .arg(movie->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource));
        }
        QCOMPARE(afterClear, QStringList({QStringLiteral("Do you want to clear all flagged movies?"),
                                          QStringLiteral("The changes to 2 movies could not be saved. ")
                                              + notWritten.join(QLatin1Char(' '))}));
        // The trash is kept by the event that holds the movie: it lets the
        // movie go first, and its side-car XML could not be written.
        const QList<VEvent*> holders = LibraryLists::events()->eventListToMovie(objects.first()->uid());
        QCOMPARE(holders.size(), 1);
        QCOMPARE(told, QStringList{QStringLiteral("The changes to \"%1\" could not be saved. The file \"%2\" cannot be "
                                                  "written.")
                                       .arg(qobject_cast<VMovie*>(objects.first())->name(),
                                            holders.first()->metadata(kMetadataType_Xmp)->path(
                                                kMetadataPathType_Resource))});
        // Neither command changed a movie: each stays flagged and out of the trash.
        for (VObject* movie : objects) {
            QVERIFY(movie->flagged());
            QVERIFY(!movie->isDeleted());
        }
        window.reset();
        mainWidget = previous;

        app->closeObjectStore(library.path());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            BoxRecorder boxes;
            QVERIFY(travlenApp->openLibraryAtStartup());
        }
        const QList<VObject*> reopened = LibraryLists::movies()->objects();
        QCOMPARE(reopened.size(), 2);
        for (VObject* movie : reopened) {
            QVERIFY(movie->flagged());
            QVERIFY(!movie->isDeleted());
        }
        app->closeObjectStore(library.path());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Cutting movies (they go to the trash), restoring them from the trash
    // and making a new event of them where the library cannot keep the change
    // (its data folder replaced by a file): told once for the command, and
    // the movies stay where they are kept, in the view and after a restart.
    // A writable library keeps the change over a restart.
    void movieCommandsThatCannotBeSaved_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("writable");
        MwTest::addWritableRows({QStringLiteral("cut"), QStringLiteral("restore"), QStringLiteral("new event")});
    }

    void movieCommandsThatCannotBeSaved()
    {
        QFETCH(QString, command);
        QFETCH(bool, writable);
        const bool restore = command == QLatin1String("restore");
        const bool newEvent = command == QLatin1String("new event");
        QTemporaryDir library;
        for (const char* name : {"trip.mov", "walk.mov"})
            QVERIFY(writeFile(library.filePath(QLatin1String(name)), QByteArray("movie ") + name));
        VAppSettings::setUserPreferenceValue(QStringLiteral("libraryLocation"), library.path());
        {
            BoxRecorder boxes;
            QVERIFY(travlenApp->openLibraryAtStartup());
            QVERIFY(boxes.requests.isEmpty());
        }
        // The library is closed and the main window given back however the
        // test ends.
        QWidget* previous = mainWidget;
        std::unique_ptr<ApplicationWindow> window;
        const QString folder = library.path();
        auto closeAll = [&window, previous, folder]() {
            window.reset();
            mainWidget = previous;
            VModalResponder::clearResponder();
            app->closeObjectStore(folder);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // closeAll runs at the end of the test and again from Guard. The second call finds nothing
        // left to do: an empty window pointer resets to nothing, and closing a store that is not
        // open is not an error, as firstOpenCreatesDefaultLibrary checks.
        struct Guard
        {
            std::function<void()> end;
            ~Guard() { end(); }
        } guard{closeAll};
        const QList<VObject*> objects = LibraryLists::movies()->objects();
        QCOMPARE(objects.size(), 2);
        // New movies land in the day's import event; the trash takes them
        // out, a new event takes them over.
        auto eventOrigin = [](const VObject* movie) {
            const QList<VEvent*> events = LibraryLists::events()->eventListToMovie(movie->uid());
            return events.isEmpty() ? -1 : int(events.first()->originType());
        };
        for (VObject* movie : objects)
            QCOMPARE(eventOrigin(movie), int(kEventOrigin_Import));
        // Each movie is put in the trash first, so the Trash view lists both for the restore.
        if (restore) {
            for (VObject* movie : objects)
                QVERIFY(LibraryLists::movies()->markObjectDeleted(movie, false, true));
        }

        window.reset(new ApplicationWindow());
        mainWidget = window.get();
        window->init();
        window->openMainView(restore ? MainViewTrash : MainViewMovies, nullptr, nullptr);
        auto* view = qobject_cast<MovieView*>(window->mainStackedWidget()->currentView());
        QVERIFY(view);
        QCOMPARE(view->grid()->objectModel()->rowCount(), 2);
        view->selectAll(true);
        // The library is made unwritable only after the view is built and everything is selected,
        // so only the command itself meets the failure.
        std::unique_ptr<MwTest::UnwritableLibrary> unwritable;
        if (!writable) {
            unwritable.reset(new MwTest::UnwritableLibrary(library.path()));
            QVERIFY(unwritable->isReady());
        }
        QStringList told;
        VModalResponder::setResponder([&told](const VModalResponder::Request& request) {
            told << request.text;
            return int(QMessageBox::Yes);
        });
        if (restore) {
            auto* button = view->findChild<QPushButton*>(QStringLiteral("myRestoreButton"));
            QVERIFY(button && button->isEnabled());
            button->click();
        } else {
            auto* action =
                window->findChild<QAction*>(newEvent ? QStringLiteral("actionNew_Event_From_Selection")
                                                     : QStringLiteral("actionCut"));
            QVERIFY(action && action->isEnabled());
            action->trigger();
        }
        VModalResponder::clearResponder();
        // The new event's question comes first; then one box for the
        // command, not one a movie.
        if (newEvent && !told.isEmpty())
            told.removeFirst();
        QCOMPARE(told, writable ? QStringList()
                                : QStringList{QStringLiteral("The changes to 2 movies could not be saved. The folder "
                                                             "\"%1\" cannot be written.")
                                                  .arg(library.filePath(QStringLiteral("Mirrowscape-Data")))});
        // Where a restart finds the movies: in the trash after a kept cut or
        // a restore that could not be kept; in the import event unless the
        // trash or a kept new event took them out.
        const bool trashed = newEvent ? false : restore != writable;
        // trashed worked through: a cut gives restore false, so trashed is true when writable and
        // false when not. A restore gives trashed false when writable (true != true) and true when
        // not. A kept new event moves the movies into a user event; otherwise they stay in the
        // import event, unless they are in the trash, where they have none.
        const int origin = newEvent ? int(writable ? kEventOrigin_User : kEventOrigin_Import)
                                    : (restore || trashed ? -1 : int(kEventOrigin_Import));
        for (VObject* movie : objects) {
            QCOMPARE(movie->isDeleted(), trashed);
            QCOMPARE(eventOrigin(movie), origin);
        }
        // The view still shows both rows only where the movies stayed in its list: the trash view
        // while they are trashed, the movies view while they are not.
        QCOMPARE(view->grid()->objectModel()->rowCount(), restore == trashed ? 2 : 0);
        unwritable.reset();
        // The library is closed before the reopen, so the restart reads only what was kept on
        // disk.
        closeAll();

        {
            BoxRecorder boxes;
            QVERIFY(travlenApp->openLibraryAtStartup());
        }
        // After the restart the movies are where the first run left them.
        const QList<VObject*> reopened = LibraryLists::movies()->objects();
        QCOMPARE(reopened.size(), 2);
        for (VObject* movie : reopened) {
            QCOMPARE(movie->isDeleted(), trashed);
            QCOMPARE(eventOrigin(movie), origin);
        }
    }

    // With every module agreeing, quitApplication returns true. It asks the event loop to quit but
    // does not end the test run.
    void quitAskedOfModules()
    {
        // No module refuses: the event loop is asked to quit.
        QVERIFY(mWindow->quitApplication());
    }
};

MW_APP_TEST_MAIN(TestApplication)

#include "tst_application.moc"
