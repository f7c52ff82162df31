/*
 * Tests VMovie against a local test server driven by a fake of the web service: stored defaults,
 * position and name signals, file-type detection, offset segments, copying, form validation,
 * sharing services and the signed web operations on a movie's asset and story. initTestCase writes
 * a settings file that points every web-connect URL at the local server, installs an account
 * environment and a user whose signing key and credentials the fake also holds, and makes mUser
 * the account every movie uses. Before each test, init clears faults and recorded requests so
 * request counts cover only that test; after each, cleanup checks that every request was in wire
 * form. QtTest runs the slots in declaration order, so firstOperationObtainsTheToken must stay
 * first: it obtains the token that the fake's signer expects from then on.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeMakerService.h"
#include "LibraryTestUtils.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "VAppSettings.h"
#include "VMovie.h"
#include "VObjectMetadata.h"
#include "VUser.h"
#include "WebConnectModule.h"

using namespace LibraryTest;

// Registers QList<int> with the meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(QList<int>)

// The movie object: defaults, position rules, copying, form validation,
// sharing services and the web operations on its uploaded asset (signed,
// against the fake of the maker's web service).
class TestMovie : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // Local server whose recorded requests the tests inspect through requests(), lastRequest() and
    // clearRequests().
    MwTest::TestServer mServer;
    // Bound to mServer; the tests set assets, stories, users, faults and the signer here and read
    // the wire violations back.
    MwTest::FakeMakerService mFake{&mServer};
    // The account whose credentials and token every movie uses, through the provider installed in
    // initTestCase.
    VUser mUser;
    // Created in initTestCase and deleted in cleanupTestCase.
    WebConnectModule* mWebConnect = nullptr;

    // Both the account environment and the fake's signer take this key, so both sides sign with
    // the same value.
    static QByteArray signingKey() { return QByteArrayLiteral("movie-test-signing-key"); }

    // Every request of the test so far reached the fake in its wire form.
    void verifyWire()
    {
        // Gathers every violation so that a single failure message lists all of them, one per
        // line.
        QStringList violations;
        for (const MwTest::WireViolation& violation : mFake.wireViolations())
            violations << violation.toString();
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }

    QString moviePath(const QString& name) const { return mDir.filePath(QStringLiteral("lib/") + name); }

    // A library movie loaded from a small file, with its data folder.
    VMovie* loadedMovie(const QString& name)
    {
        writeFile(moviePath(name), "movie-bytes");
        auto* movie = new VMovie(this);
        if (!movie->load(moviePath(name)))
            return nullptr;
        return movie;
    }

    // Each emission of VObject::updated carries the update type as its second argument; the kinds
    // come back in emission order as ints, so they compare directly with a QList<int> literal.
    static QList<int> kinds(const QSignalSpy& spy)
    {
        QList<int> result;
        for (const QList<QVariant>& arguments : spy)
            result << arguments.at(1).value<ObjectListUpdateType_t>();
        return result;
    }

    static QVariantMap asset()
    {
        // The integer story_id 4711 is expected to come back as the string "4711" from storyId()
        // once GetObject has loaded this record.
        return {{QStringLiteral("id"), 77}, {QStringLiteral("story_id"), 4711}, {QStringLiteral("title"), QStringLiteral("Ride")}};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(mServer.start());
        // The server's base URL with an empty path; each setting below appends its own route to
        // it.
        const QByteArray base = mServer.url(QString()).toUtf8();
        QDir().mkpath(mDir.filePath(QStringLiteral("bin")));
        // The services URL keeps the literal {user_id} placeholder; every other URL is a plain
        // route under the same server.
        QVERIFY(writeFile(mDir.filePath(QStringLiteral("bin/travlenSettings.ini")),
                          "[General]\nWebConnectAssetsUrl=" + base + "/assets\nWebConnectStoriesUrl=" + base
                              + "/stories\nWebConnectSessionsUrl=" + base + "/sessions\nWebConnectUsersUrl=" + base
                              + "/users\nWebConnectServicesUrl=" + base
                              + "/users/{user_id}/services.json\nTravlenComResponseTimeout=5\n"));
        // Reset first, then point the program folder at bin, so that initialization reads the file
        // just written there.
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);

        // The movies call for an account of their own that signs with the
        // test's key; the fake knows the user.
        VAccountEnvironment environment;
        environment.signingKey = [] { return QString::fromLatin1(signingKey()); };
        VUser::setEnvironment(environment);
        mWebConnect = new WebConnectModule(nullptr, nullptr);
        mWebConnect->setUser(&mUser);
        mUser.setWebConnectModule(mWebConnect);
        mUser.setCredentials(QStringLiteral("U1"), QStringLiteral("rider"), QStringLiteral("rider@example.org"),
                             QStringLiteral("ride-pw"), QString());
        // The lambda captures this, so cleanupTestCase clears it before the members are destroyed.
        VMovie::setWebAccountProvider([this] { return &mUser; });
        // The fake's user matches the credentials set on mUser above, so the sign-in for a token
        // can succeed.
        MwTest::FakeUser user;
        user.id = QStringLiteral("U1");
        user.email = QStringLiteral("rider@example.org");
        user.displayName = QStringLiteral("rider");
        user.password = QStringLiteral("ride-pw");
        mFake.addUser(user);
        // At first the signer holds no token; firstOperationObtainsTheToken replaces it with the
        // issued one.
        mFake.setSigner({signingKey(), QString(), QStringLiteral("U1")});
    }

    void cleanupTestCase()
    {
        // Cleared before mWebConnect is deleted and mUser goes away, so no global hook is left
        // pointing into this object.
        VMovie::setWebAccountProvider(nullptr);
        VUser::setEnvironment(VAccountEnvironment());
        delete mWebConnect;
        VAppSettings::setProgramDirPathForTesting(QString());
    }

    void init()
    {
        // Each test starts with no faults and no recorded requests, so counts such as
        // requests().size() == 1 refer only to that test.
        mFake.clearFaults();
        mServer.clearRequests();
    }

    // Runs after every test, so each test is checked on its own for requests that broke the wire
    // form.
    void cleanup() { verifyWire(); }

    // The first web operation signs the account in for a token; later ones
    // carry it.
    void firstOperationObtainsTheToken()
    {
        VMovie movie;
        // This fails for lack of an asset id, yet it still sends exactly one request, the token
        // sign-in. Compare getObject, where the same call sends nothing once the token is held.
        QVERIFY(!movie.execWebConnectTask(kWebConnectOperation_GetObject)); // no asset id
        QCOMPARE(mServer.requests().size(), 1);
        QCOMPARE(mServer.lastRequest().path, QByteArray("/sessions/api_auth_token"));
        QCOMPARE(mFake.issuedTokens().size(), 1);
        QCOMPARE(mUser.authToken(QString()), mFake.issuedTokens().first());
        verifyWire();
        // From here on the fake expects the issued token. Any test that ran before this one would
        // be signed differently.
        mFake.setSigner({signingKey(), mFake.issuedTokens().first(), QStringLiteral("U1")});
    }

    void newMovieDefaults()
    {
        VMovie movie;
        QVERIFY(movie.name().isEmpty());
        // Both coordinates start at -9999.0, the same value that an out-of-range set falls back to
        // in positionRules.
        QCOMPARE(movie.latitude(), -9999.0);
        QCOMPARE(movie.longitude(), -9999.0);
        QCOMPARE(movie.frameMediaTime(), qint64(-1));
        // Length in milliseconds defaults to 0, while length() reports -1.0f.
        QCOMPARE(movie.lengthInMilliSeconds(), qint64(0));
        QCOMPARE(movie.haveGpsTrack(), BoolUnset);
        QVERIFY(movie.isGpsTrackShared());
        QCOMPARE(movie.insetPosition(), 1);
        QCOMPARE(movie.insetPlayerType(), 0);
        QVERIFY(movie.showSpeed && movie.showElevation && movie.showDistance && movie.videoWithInset);
        QCOMPARE(movie.qtId(), 0);
        // No record exists until a GetObject succeeds.
        QVERIFY(!movie.jsonObject());
        QCOMPARE(movie.length(), -1.0f);
    }

    void positionRules()
    {
        VMovie movie;
        QSignalSpy spy(&movie, &VObject::updated);
        // 95 is outside the latitude range and 200 is outside the longitude range. Both leave the
        // default in place and emit nothing.
        movie.setLatitude(95.0); // already unset: nothing changes
        movie.setLongitude(200.0);
        QCOMPARE(spy.count(), 0);
        movie.setLatitude(46.5);
        movie.setLongitude(7.4);
        QCOMPARE(kinds(spy), QList<int>({kObjectListUpdate_Position, kObjectListUpdate_Position}));
        QVERIFY(movie.haveValidGeoLocation());
        // On a movie that already has a position, an out-of-range latitude resets the value to
        // -9999.0 and emits a third update.
        movie.setLatitude(95.0);
        QCOMPARE(movie.latitude(), -9999.0);
        QCOMPARE(spy.count(), 3);
        QVERIFY(!movie.haveValidGeoLocation());
        // Zero is stored but does not count as a position.
        movie.setLatitude(0.0);
        QCOMPARE(movie.latitude(), 0.0);
        QVERIFY(!movie.haveValidGeoLocation());
    }

    void nameAndLocationSignals()
    {
        VMovie movie;
        movie.setName(QStringLiteral("Ride"));
        QSignalSpy spy(&movie, &VObject::updated);
        // Setting the same name emits nothing, but a change of case only (Ride to ride) does count
        // as a change.
        movie.setName(QStringLiteral("Ride"));
        QCOMPARE(spy.count(), 0);
        movie.setName(QStringLiteral("ride"));
        movie.setLocation(QStringLiteral("Bern"));
        QCOMPARE(kinds(spy), QList<int>({kObjectListUpdate_Name, kObjectListUpdate_LocationName}));
        QCOMPARE(movie.caption(), QStringLiteral("ride"));
    }

    void movieType_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("type");
        // The extension is matched without regard to case: MP4 gives 2, Mov gives 1, and both an
        // unknown extension and no extension give 0.
        QTest::newRow("MP4") << "/a/Ride.MP4" << 2;
        QTest::newRow("Mov") << "/a/Ride.Mov" << 1;
        QTest::newRow("avi") << "/a/Ride.avi" << 0;
        QTest::newRow("none") << "/a/Ride" << 0;
    }
    void movieType()
    {
        QFETCH(QString, path);
        QFETCH(int, type);
        QCOMPARE(VMovie::movieType(path), type);
    }

    void segments()
    {
        VMovie movie;
        // Without offsets the flag does not stick. It reads true only once start and stop offsets
        // form a segment, and clearing the segment turns it off again.
        movie.setUploadSegmentOnly(true);
        QVERIFY(!movie.uploadSegmentOnly());
        QCOMPARE(movie.vivazovSegmentCount(), 0);
        movie.setStartTimeOffset(2.0f);
        movie.setStopTimeOffset(5.0f);
        QVERIFY(movie.hasOffsetSegment());
        QVERIFY(movie.uploadSegmentOnly());
        QCOMPARE(movie.vivazovSegmentCount(), 1);
        movie.clearOffsetSegment();
        QVERIFY(!movie.uploadSegmentOnly());
    }

    void copiesAreIndependent()
    {
        mFake.addAsset(QStringLiteral("A1"), asset());
        VMovie* source = loadedMovie(QStringLiteral("Copy.MOV"));
        QVERIFY(source);
        source->setDescriptionWithHashTags(QStringLiteral("A ride #alps"));
        source->setMovieAssetId(QStringLiteral("A1"));
        source->addSharingService(VSharingService(QStringLiteral("YouTube"), true));
        source->addVivazovSegment({1.0f, 2.0f});
        source->showElevation = false;
        QVERIFY(source->execWebConnectTask(kWebConnectOperation_GetObject));
        QVERIFY(source->jsonObject());

        // The copy holds its own record, which is a different pointer carrying the same story_id,
        // and its own metadata items, all distinct pointers. It also carries the sharing services,
        // segments and display flags.
        VMovie copy(*source);
        QCOMPARE(copy.descriptionWithHashTags(), QStringLiteral("A ride #alps"));
        QCOMPARE(copy.storyId(), QStringLiteral("4711"));
        QVERIFY(copy.jsonObject());
        QVERIFY(copy.jsonObject() != source->jsonObject());
        QCOMPARE(copy.jsonObject()->story_id, QStringLiteral("4711"));
        QCOMPARE(copy.sharingServices().size(), 1);
        QCOMPARE(copy.vivazovSegments().size(), 1);
        QVERIFY(!copy.showElevation);
        QCOMPARE(copy.metadata().size(), source->metadata().size());
        for (int i = 0; i < copy.metadata().size(); ++i)
            QVERIFY(copy.metadata().at(i) != source->metadata().at(i));

        // Assignment replaces the target's items and record with copies.
        VMovie target;
        // The target gets a Gps item beforehand, so equal sizes after the assignment show that
        // items are replaced, not appended.
        target.metadata(kMetadataType_Gps, true, true);
        target = *source;
        QCOMPARE(target.metadata().size(), source->metadata().size());
        QVERIFY(target.jsonObject() && target.jsonObject() != source->jsonObject());
        // Deleting the source leaves the target's record and the copy's description intact, so
        // neither shares storage with the source.
        delete source;
        QCOMPARE(target.jsonObject()->story_id, QStringLiteral("4711"));
        QCOMPARE(copy.descriptionWithHashTags(), QStringLiteral("A ride #alps"));
    }

    void validate_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("code");
        QTest::newRow("title fine") << "title" << "Alpine ride" << 0;
        // Limits traced by the rows: 255 characters pass and 256 give 1001. "ride.mov" and "RIDE"
        // both match the movie's file name /videos/Ride.MOV, ignoring case, and give 1002. A title
        // made only of digits gives 1003.
        QTest::newRow("title one character") << "title" << "A" << 1000;
        QTest::newRow("title 256") << "title" << QString(256, QLatin1Char('x')) << 1001;
        QTest::newRow("title 255") << "title" << QString(255, QLatin1Char('x')) << 0;
        QTest::newRow("title file name") << "title" << "ride.mov" << 1002;
        QTest::newRow("title base name") << "title" << "RIDE" << 1002;
        QTest::newRow("title digits") << "title" << "2024" << 1003;
        QTest::newRow("title one digit") << "title" << "7" << 1003;
        QTest::newRow("tags short") << "tags" << "a" << 1004;
        QTest::newRow("tags long") << "tags" << QString(256, QLatin1Char('t')) << 1005;
        QTest::newRow("location short") << "location" << "" << 1006;
        QTest::newRow("location long") << "location" << QString(256, QLatin1Char('l')) << 1007;
        QTest::newRow("story short") << "story" << "s" << 1008;
        QTest::newRow("description long") << "description" << QString(1501, QLatin1Char('d')) << 1009;
        // The key is spelled as the validator expects it and shares code 1008 with story.
        QTest::newRow("hashtags short") << "descriptionWithHasTags" << "#" << 1008;
        QTest::newRow("description 1500") << "description" << QString(1500, QLatin1Char('d')) << 0;
        // A key the validator does not check passes with code 0, even when its value is empty.
        QTest::newRow("other key") << "category" << "" << 0;
    }
    void validate()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, code);
        VMovie movie;
        // The path supplies the file name against which titles are compared.
        movie.setPath(QStringLiteral("/videos/Ride.MOV"), false);
        QMap<QString, VUiUtils::FormDataValidation> fields;
        VUiUtils::FormDataValidation field;
        field.name = key;
        field.value = value;
        // Each field starts as invalid with code 99, so the checks show that validate overwrites
        // both, setting the code to 0 on a pass.
        field.valid = false;
        field.errorCode = 99;
        fields.insert(key, field);
        VUiUtils::FormDataValidation fine;
        fine.value = QStringLiteral("Fine text");
        fine.valid = false;
        fields.insert(QStringLiteral("tags"), key == QLatin1String("tags") ? field : fine);
        // Returns true only when the field under test passes.
        QCOMPARE(movie.validate(&fields), code == 0);
        QCOMPARE(fields.value(key).valid, code == 0);
        QCOMPARE(fields.value(key).errorCode, code);
        if (key != QLatin1String("tags"))
            QVERIFY(fields.value(QStringLiteral("tags")).valid);
    }

    void sharingServices()
    {
        VMovie movie;
        movie.addSharingService(VSharingService(QStringLiteral("YouTube"), true));
        movie.addSharingService(VSharingService(QStringLiteral("Facebook"), false));
        // A second YouTube entry is ignored: the count stays at 2 and the first entry's
        // auto-sharing stays on.
        movie.addSharingService(VSharingService(QStringLiteral("YouTube"), false));
        QCOMPARE(movie.sharingServices().size(), 2);
        QVERIFY(movie.sharingService(QStringLiteral("YouTube")).isAutoSharingEnabled());
        QCOMPARE(movie.autoSharingServicesCount(), 1);
        const VMovie& constMovie = movie;
        QVERIFY(constMovie.sharingService(QStringLiteral("Vimeo")).isAutoSharingEnabled());
        QCOMPARE(movie.sharingServices().size(), 2);
        movie.sharingService(QStringLiteral("Vimeo"));
        QCOMPARE(movie.sharingServices().size(), 3);
        QCOMPARE(movie.autoSharingServicesCount(), 2);
        movie.clearSharingServices();
        QCOMPARE(movie.autoSharingServicesCount(), 0);
    }

    void getObject()
    {
        VMovie movie;
        // Without an asset id, nothing is sent at all, because the token is already held.
        QVERIFY(!movie.execWebConnectTask(kWebConnectOperation_GetObject));
        QCOMPARE(mServer.requests().size(), 0);

        mFake.addAsset(QStringLiteral("A 1"), asset());
        movie.setMovieAssetId(QStringLiteral("A 1"));
        QVERIFY(movie.execWebConnectTask(kWebConnectOperation_GetObject));
        QCOMPARE(movie.storyId(), QStringLiteral("4711"));
        QCOMPARE(mServer.lastRequest().method, QByteArray("GET"));
        // The space in the id is percent-encoded in the request path.
        QCOMPARE(mServer.lastRequest().path, QByteArray("/assets/A%201.json"));

        // A failed request leaves no record.
        mFake.setFault(QStringLiteral("/assets/A%201.json"), MwTest::HttpRoute::text(500, "oops"));
        QVERIFY(!movie.execWebConnectTask(kWebConnectOperation_GetObject));
        QVERIFY(!movie.jsonObject());
        QVERIFY(!movie.execWebConnectTask(kWebConnectOperation_UpdateStory));
    }

    void setAssetThumbnail()
    {
        mFake.addAsset(QStringLiteral("A2"), asset());
        VMovie* movie = loadedMovie(QStringLiteral("Thumb.MOV"));
        QVERIFY(movie);
        // Creates the movie's metadata items, the movie-frame item among them.
        movie->instantiateMetadata(false);
        VObjectMetadata* frameItem = movie->metadata(kMetadataType_MovieFrame);
        QVERIFY(frameItem);
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // Written by hand: its folder is made here (an item makes it when it
        // writes).
        QVERIFY(QDir().mkpath(QFileInfo(frameItem->path(kMetadataPathType_Resource)).absolutePath()));
        QVERIFY(picture.save(frameItem->path(kMetadataPathType_Resource), "JPG"));
        movie->setMovieAssetId(QStringLiteral("A2"));

        QVERIFY(movie->execWebConnectTask(kWebConnectOperation_SetAssetThumbnail));
        const QList<MwTest::RecordedRequest> requests = mServer.requests();
        QCOMPARE(requests.size(), 2); // the asset first, for its story id
        const MwTest::RecordedRequest put = requests.at(1);
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.path, QByteArray("/assets/A2.json"));
        QVERIFY(put.header("Content-Type").startsWith("multipart/form-data"));
        // The story id 4711 from the fetched asset goes into the multipart field.
        QVERIFY(put.body.contains("name=\"asset[story_ids]\"\r\n\r\n4711\r\n"));
        // The file name comes from the movie's base name, Thumb, with a .jpg extension.
        QVERIFY(put.body.contains("name=\"asset[asset_screenshots_attributes][0][screenshot]\"; filename=\"Thumb.jpg\""));
        QVERIFY(put.body.contains("Content-Type: image/jpeg"));
        // The body carries the bytes of the JPEG saved above.
        QVERIFY(put.body.contains(readFile(frameItem->path(kMetadataPathType_Resource))));
    }

    void setAssetThumbnailWithoutFrameItem()
    {
        mFake.addAsset(QStringLiteral("A3"), asset());
        VMovie movie;
        movie.setMovieAssetId(QStringLiteral("A3"));
        QVERIFY(!movie.execWebConnectTask(kWebConnectOperation_SetAssetThumbnail));
        // The only request is the asset fetch; without a frame item the PUT is never sent.
        QCOMPARE(mServer.requests().size(), 1);
    }

    void storyUpdates_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("hidden");
        // SetAutoShareFlags never sends hide_location. The hide-location variant adds it, as
        // "true", only when the GPS track is not shared.
        QTest::newRow("4 not shared") << int(kWebConnectOperation_SetAutoShareFlags) << false << false;
        QTest::newRow("5 shared") << int(kWebConnectOperation_SetAutoShareFlagsAndHideLocation) << true << false;
        QTest::newRow("5 not shared") << int(kWebConnectOperation_SetAutoShareFlagsAndHideLocation) << false << true;
    }
    void storyUpdates()
    {
        QFETCH(int, operation);
        QFETCH(bool, shared);
        QFETCH(bool, hidden);
        mFake.addStory(QStringLiteral("S9"), {{QStringLiteral("id"), QStringLiteral("S9")}});
        VMovie movie;
        movie.setStoryId(QStringLiteral("S9"));
        movie.setGpsTrackIsShared(shared);
        movie.addSharingService(VSharingService(QStringLiteral("YouTube"), true));
        movie.addSharingService(VSharingService(QStringLiteral("Facebook"), false));
        // A single PUT is sent to the story. Its body holds only the "story" object, and only
        // services with auto-sharing on appear in it, as the string "true".
        QVERIFY(movie.execWebConnectTask(static_cast<WebConnectOperation_t>(operation)));
        QCOMPARE(mServer.requests().size(), 1);
        const MwTest::RecordedRequest put = mServer.lastRequest();
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.path, QByteArray("/stories/S9.json"));
        const QJsonObject body = QJsonDocument::fromJson(put.body).object();
        const QJsonObject story = body.value(QStringLiteral("story")).toObject();
        QCOMPARE(body.size(), 1);
        QCOMPARE(story.value(QStringLiteral("youtube_autoshare")).toString(), QStringLiteral("true"));
        QVERIFY(!story.contains(QStringLiteral("facebook_autoshare")));
        QCOMPARE(story.contains(QStringLiteral("hide_location")), hidden);
        if (hidden)
            QCOMPARE(story.value(QStringLiteral("hide_location")).toString(), QStringLiteral("true"));
    }

    void otherOperationsAreRefused()
    {
        VMovie movie;
        movie.setStoryId(QStringLiteral("S1"));
        // Operations that the movie does not handle return false without sending any request.
        QVERIFY(!movie.execWebConnectTask(kWebConnectOperation_RemoveLinkedAccount));
        QVERIFY(!movie.execWebConnectTask(kWebConnectOperation_RequestAuthToken));
        QCOMPARE(mServer.requests().size(), 0);
    }
};

MW_TEST_MAIN(TestMovie)
#include "tst_movie.moc"
