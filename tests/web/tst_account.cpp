// The user account: its stored form with and without a keyring, the web
// refresh against the fake of the maker's web service, and signing in and
// out through a scripted sign-in module.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>

#include "JsonObjectRecords.h"
#include <QsLog.h>
#include "MwTestSupport.h"
#include "VPasswordScrambler.h"
#include "VStringUtils.h"
#include "WebTestFixture.h"

using WebTest::Fixture;

namespace
{
QSettings* stored()
{
    return VAppSettings::userCommonSettings();
}

// A sign-in module whose answers the test scripts.
class ScriptedSignIn : public VAccountSignIn
{
public:
    int signIn(VUser*, bool, bool, SignInDialogPage_t, bool) override
    {
        ++calls;
        return result;
    }
    int signInToService(VUser*, const QString& service, bool, bool, bool) override
    {
        ++calls;
        lastService = service;
        return result;
    }
    int result = 0;
    int calls = 0;
    QString lastService;
};

// A password whose scrambled form holds a zero byte.
QString passwordScrambledToZero()
{
    for (int i = 0; i < 100000; ++i) {
        const QString candidate = QStringLiteral("zero-%1").arg(i);
        if (VPasswordScrambler::scramble(candidate).contains(QChar(0)))
            return candidate;
    }
    return QString();
}

// While it lives, no file of this process may grow past the limit: a write
// beyond it fails as on a full disk (EFBIG, with the signal ignored). Root
// writes through permissions, not through this.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        mSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    bool isSet() const { return mSet; }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
    bool mSet = false;
};

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class TestAccount : public QObject
{
    Q_OBJECT

    Fixture mWeb;
    VMemoryCredentialStore mNoKeyring{false};
    ScriptedSignIn mSignIn;
    std::set<QString> mSessionFlags;
    QStringList mSessionTests;
    bool mOnline = true;

    void resetAccount()
    {
        mWeb.user.signOut(QString());
        mWeb.user.signOut(QStringLiteral("YouTube"));
        stored()->clear();
        stored()->sync();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mWeb.start());
        mWeb.environment.haveInternet = [this] { return mOnline; };
        mWeb.environment.sessionFlag = [this](const QString& name, bool defaultValue) {
            return mSessionFlags.count(name) ? true : defaultValue;
        };
        mWeb.environment.logSessionTest = [this](const QString& caption) { mSessionTests << caption; };
        VUser::setEnvironment(mWeb.environment);
        mWeb.user.setAuthenticationModule(&mSignIn);
        mWeb.secrets << QStringLiteral("Yt-secret-4411") << QStringLiteral("Legacy-pw-8080") << QStringLiteral("Own-pw-7")
                     << QStringLiteral("Yt-new-5522") << QStringLiteral("Vimeo-pw-1");
    }

    void cleanupTestCase()
    {
        const QStringList leaked = mWeb.leakedSecrets();
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QLatin1Char(' '))));
        mWeb.stop();
    }

    void init()
    {
        VCredentialStore::install(&mWeb.mKeyring);
        mWeb.mKeyring.setReadsFail(false);
        mSessionFlags.clear();
        mSessionTests.clear();
        mOnline = true;
        mSignIn.result = 0;
        mWeb.fake.clearFaults();
        mWeb.fake.clearWireViolations();
        mWeb.server().clearRequests();
        mWeb.expectSigner(QString());
        resetAccount();
        mWeb.capture.clear();
    }

    void cleanup() { WEB_VERIFY_WIRE(mWeb); }

    void newInstallation()
    {
        VUser user;
        QVERIFY(user.loadPreferences(false));
        QVERIFY(!user.isSignedIn(QString()));
        QVERIFY(user.savePreferences());
        QCOMPARE(stored()->value(QStringLiteral("username")).toString(), QString());
        QVERIFY(stored()->value(QStringLiteral("directServiceCredentials")).toStringList().join(QString()).isEmpty());
        QVERIFY(!stored()->contains(QStringLiteral("autoshare")));
    }

    // Passwords come back exact; with a keyring the settings hold empty
    // password places, without one the scrambled form (file mode 0600).
    void passwordsComeBack_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<QString>("readBack");
        const QString latin1 = QStringLiteral("Pässwörd-ß-é");
        const QString scripts = QStringLiteral("пароль-密码-パス");
        const QString zero = passwordScrambledToZero();
        QTest::newRow("keyring, Latin-1") << latin1 << true << latin1;
        QTest::newRow("keyring, other scripts") << scripts << true << scripts;
        QTest::newRow("keyring, zero byte when scrambled") << zero << true << zero;
        QTest::newRow("no keyring, Latin-1") << latin1 << false << latin1;
        QTest::newRow("no keyring, zero byte when scrambled") << zero << false << zero;
        QTest::newRow("no keyring, other scripts") << scripts << false << scripts;
        const QString scriptsAndZero = passwordScrambledToZero() + scripts;
        QTest::newRow("no keyring, other scripts after a zero byte") << scriptsAndZero << false << scriptsAndZero;
    }
    void passwordsComeBack()
    {
        QFETCH(QString, password);
        QFETCH(bool, keyring);
        QFETCH(QString, readBack);
        QVERIFY(!password.isEmpty());
        if (!keyring)
            VCredentialStore::install(&mNoKeyring);
        {
            VUser user;
            user.setCredentials(QStringLiteral("U7"), QStringLiteral("seven"), QStringLiteral("s@x.example"), password,
                                QString());
            user.setCredentials(QString(), QStringLiteral("yt-user"), QStringLiteral("yt@x.example"), password,
                                QStringLiteral("YouTube"));
            QVERIFY(user.savePreferences());
        }
        stored()->sync();
        const QStringList services = stored()->value(QStringLiteral("directServiceCredentials")).toStringList();
        QCOMPARE(services.size(), 4);
        if (keyring) {
            QCOMPARE(stored()->value(QStringLiteral("password")).toString(), QString());
            QCOMPARE(services.at(3), QString());
            QCOMPARE(mWeb.mKeyring.entries().value(QStringLiteral("password")), password);
        } else {
            QCOMPARE(stored()->value(QStringLiteral("password")).toString(), VPasswordScrambler::scramble(password));
            QCOMPARE(services.at(3), VPasswordScrambler::scramble(password));
            QCOMPARE(QFileInfo(stored()->fileName()).permissions() & 0x0777,
                     QFileDevice::ReadUser | QFileDevice::WriteUser);
            QCOMPARE(mWeb.capture.count(QStringLiteral("no desktop keyring was found")), 1);
        }
        VUser reader;
        QVERIFY(reader.loadPreferences(true));
        QCOMPARE(reader.password(QString()), readBack);
        QCOMPARE(reader.password(QStringLiteral("YouTube")), readBack);
        QCOMPARE(reader.username(QStringLiteral("YouTube")), QStringLiteral("yt-user"));
        QCOMPARE(reader.email(QString()), QStringLiteral("s@x.example"));
        QVERIFY(reader.isSignedIn(QString()));
    }

    void scramblerKeyFromBuiltInSettings()
    {
        const QSettings builtIn(QString::fromLatin1(VAppSettings::kDefaultSettingsResource), QSettings::IniFormat);
        const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9]+$"));
        const QString key = builtIn.value(QStringLiteral("CredentialStoreKey")).toString();
        const QString salt = builtIn.value(QStringLiteral("CredentialStoreSalt")).toString();
        QCOMPARE(key.size(), 23);
        QCOMPARE(salt.size(), 32);
        QVERIFY(rule.match(key).hasMatch() && rule.match(salt).hasMatch());
        QCOMPARE(VPasswordScrambler::unscramble(VPasswordScrambler::scramble(QStringLiteral("abc"))),
                 QStringLiteral("abc"));
        QVERIFY(VPasswordScrambler::scramble(QStringLiteral("abc")) != QStringLiteral("abc"));
    }

    // Entries stored in the scrambled form of earlier releases (the Latin-1
    // bytes of the password) read as before, and a Latin-1 password is
    // still written in that form.
    void earlierScrambledFormReadsAsBefore()
    {
        const QSettings builtIn(QString::fromLatin1(VAppSettings::kDefaultSettingsResource), QSettings::IniFormat);
        const auto earlierForm = [&builtIn](const QString& password) {
            QByteArray bytes = password.toLatin1();
            QByteArray salt = builtIn.value(QStringLiteral("CredentialStoreSalt")).toString().toLatin1();
            VStringUtils::encryptStringWithXor(bytes, builtIn.value(QStringLiteral("CredentialStoreKey")).toString().toLatin1(),
                                               salt);
            return QString::fromLatin1(bytes.constData(), bytes.size());
        };
        const QString latin1 = QStringLiteral("Pässwörd-ß-é");
        QCOMPARE(VPasswordScrambler::scramble(latin1), earlierForm(latin1));
        QCOMPARE(VPasswordScrambler::unscramble(earlierForm(latin1)), latin1);
        // What earlier releases made of other characters stays as it was.
        QCOMPARE(VPasswordScrambler::unscramble(earlierForm(QStringLiteral("пароль-x"))), QStringLiteral("??????-x"));

        VCredentialStore::install(&mNoKeyring);
        stored()->setValue(QStringLiteral("username"), QStringLiteral("old"));
        stored()->setValue(QStringLiteral("id"), QStringLiteral("U9"));
        stored()->setValue(QStringLiteral("password"), earlierForm(latin1));
        VUser user;
        QVERIFY(user.loadPreferences(true));
        QCOMPARE(user.password(QString()), latin1);
        QVERIFY(user.savePreferences());
        QCOMPARE(stored()->value(QStringLiteral("password")).toString(), earlierForm(latin1));
    }

    // A keyring that cannot be read (locked, unlock prompt cancelled, time-out)
    // leaves the passwords unread, not empty: no save removes the entries.
    void unreadKeyringEntriesSurviveSaves()
    {
        {
            VUser writer;
            writer.setCredentials(QStringLiteral("U7"), QStringLiteral("seven"), QStringLiteral("s@x.example"),
                                  QStringLiteral("Own-pw-7"), QString());
            writer.setCredentials(QString(), QStringLiteral("yt-user"), QStringLiteral("yt@x.example"),
                                  QStringLiteral("Yt-secret-4411"), QStringLiteral("YouTube"));
            QVERIFY(writer.savePreferences());
        }
        QCOMPARE(mWeb.mKeyring.entries().value(QStringLiteral("password")), QStringLiteral("Own-pw-7"));

        mWeb.mKeyring.setReadsFail(true);
        VUser user;
        QVERIFY(user.loadPreferences(true));
        QVERIFY(user.password(QString()).isEmpty());
        QVERIFY(user.password(QStringLiteral("YouTube")).isEmpty());
        QVERIFY(mWeb.capture.contains(QStringLiteral("the keyring could not be read")));
        // Any save: an auto-share toggle, a plain save, another service's sign-in.
        QVERIFY(user.setAutoSharingEnabled(QStringLiteral("YouTube"), true));
        QVERIFY(user.savePreferences());
        user.setCredentials(QString(), QStringLiteral("v"), QStringLiteral("v@x.example"), QStringLiteral("Vimeo-pw-1"),
                            QStringLiteral("Vimeo"));
        QVERIFY(user.savePreferences());
        QCOMPARE(mWeb.mKeyring.entries().value(QStringLiteral("password")), QStringLiteral("Own-pw-7"));
        QCOMPARE(mWeb.mKeyring.entries().value(QStringLiteral("directServiceCredentials/YouTube")),
                 QStringLiteral("Yt-secret-4411"));
        QCOMPARE(stored()->value(QStringLiteral("username")).toString(), QStringLiteral("seven"));
        QCOMPARE(stored()->value(QStringLiteral("directServiceCredentials")).toStringList().value(0),
                 QStringLiteral("Vimeo"));

        // A password the user gives meanwhile replaces the entry.
        user.setCredentials(QString(), QStringLiteral("yt-user"), QStringLiteral("yt@x.example"),
                            QStringLiteral("Yt-new-5522"), QStringLiteral("YouTube"));
        QVERIFY(user.savePreferences());
        QCOMPARE(mWeb.mKeyring.entries().value(QStringLiteral("directServiceCredentials/YouTube")),
                 QStringLiteral("Yt-new-5522"));

        // Readable again, everything comes back.
        mWeb.mKeyring.setReadsFail(false);
        VUser reader;
        QVERIFY(reader.loadPreferences(true));
        QCOMPARE(reader.password(QString()), QStringLiteral("Own-pw-7"));
        QCOMPARE(reader.password(QStringLiteral("YouTube")), QStringLiteral("Yt-new-5522"));
        QCOMPARE(reader.password(QStringLiteral("Vimeo")), QStringLiteral("Vimeo-pw-1"));
        QVERIFY(reader.isSignedIn(QString()));
    }

    // A scrambled value of an older store moves into the keyring.
    void legacyPasswordMovesIntoTheKeyring()
    {
        stored()->setValue(QStringLiteral("username"), QStringLiteral("old"));
        stored()->setValue(QStringLiteral("id"), QStringLiteral("U9"));
        stored()->setValue(QStringLiteral("email"), QStringLiteral("old@x.example"));
        stored()->setValue(QStringLiteral("password"), VPasswordScrambler::scramble(QStringLiteral("Legacy-pw-8080")));
        stored()->setValue(QStringLiteral("directServiceCredentials"),
                           QStringList{QStringLiteral("YouTube"), QStringLiteral("y@x.example"), QStringLiteral("y"),
                                       VPasswordScrambler::scramble(QStringLiteral("Yt-secret-4411"))});
        VUser user;
        QVERIFY(user.loadPreferences(true));
        QCOMPARE(user.password(QString()), QStringLiteral("Legacy-pw-8080"));
        QCOMPARE(user.password(QStringLiteral("YouTube")), QStringLiteral("Yt-secret-4411"));
        QCOMPARE(mWeb.mKeyring.entries().value(QStringLiteral("password")), QStringLiteral("Legacy-pw-8080"));
        QCOMPARE(stored()->value(QStringLiteral("password")).toString(), QString());
        QCOMPARE(stored()->value(QStringLiteral("directServiceCredentials")).toStringList().value(3), QString());
        VUser again;
        again.loadPreferences(true);
        QCOMPARE(again.password(QStringLiteral("YouTube")), QStringLiteral("Yt-secret-4411"));
    }

    void storedListsAreRead()
    {
        stored()->setValue(QStringLiteral("directServiceCredentials"),
                           QStringList{QStringLiteral("YouTube"), QStringLiteral("y@x.example"), QStringLiteral("y"),
                                       QString(), QStringLiteral("Vimeo"), QStringLiteral("v@x.example")});
        stored()->setValue(QStringLiteral("autoshare"), QStringLiteral("YouTube=1,Facebook=0,junk"));
        VUser user;
        QVERIFY(user.loadPreferences(true));
        QCOMPARE(user.email(QStringLiteral("YouTube")), QStringLiteral("y@x.example"));
        QCOMPARE(user.email(QStringLiteral("Vimeo")), QString());
        QCOMPARE(user.sharingService(QStringLiteral("YouTube")).name(), QStringLiteral("YouTube"));
        QVERIFY(user.sharingService(QStringLiteral("YouTube")).isAutoSharingEnabled());
        QVERIFY(user.haveSharingService(QStringLiteral("Facebook")));
        QVERIFY(!user.sharingService(QStringLiteral("Facebook")).isAutoSharingEnabled());
        QCOMPARE(user.sharingServices(false).size(), 2);
    }

    // Every save that does not reach the file says so, the second in a row
    // as the first; once there is room again a save is written and said
    // to be saved.
    void failedSavesAreToldEachTime_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("a full disk") << true;
        QTest::newRow("a folder in the file's place") << false;
    }
    void failedSavesAreToldEachTime()
    {
        QFETCH(bool, fullDisk);
        const QString path = stored()->fileName();
        // What the file on the disk says (a store of the same file would
        // answer with what waits to be written).
        const auto readBack = [&path](const char* key) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return QString();
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (line.startsWith(QByteArray(key) + '='))
                    return QString::fromUtf8(line.mid(int(qstrlen(key)) + 1)).trimmed();
            }
            return QString();
        };
        mWeb.user.setCredentials(QStringLiteral("U-first"), QStringLiteral("first"), QStringLiteral("first@example.org"),
                                 QStringLiteral("secret1"), QString());
        QVERIFY(mWeb.user.savePreferences());
        QCOMPARE(readBack("email"), QStringLiteral("first@example.org"));

        QList<bool> saved;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (fullDisk) {
                limit = std::make_unique<FileSizeLimit>(64);
                QVERIFY(limit->isSet());
            } else {
                QVERIFY(QFile::remove(path));
                QVERIFY(QDir().mkpath(path));
            }
            for (const char* name : {"second", "third"}) {
                const QString text = QString::fromLatin1(name);
                mWeb.user.setCredentials(QStringLiteral("U-") + text, text, text + QStringLiteral("@example.org"),
                                         QStringLiteral("secret2"), QString());
                saved << mWeb.user.savePreferences();
            }
        }
        if (!fullDisk)
            QVERIFY(QDir(path).removeRecursively());
        QCOMPARE(saved, (QList<bool>{false, false}));
        QCOMPARE(mWeb.capture.count(QStringLiteral("VUser::savePreferences(): the account could not be written to")), 2);
        if (fullDisk)
            QCOMPARE(readBack("email"), QStringLiteral("first@example.org"));

        // Room again: the next save is written whole.
        QVERIFY(mWeb.user.savePreferences());
        QCOMPARE(readBack("email"), QStringLiteral("third@example.org"));
        QCOMPARE(readBack("id"), QStringLiteral("U-third"));
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QCOMPARE(reread.email(QString()), QStringLiteral("third@example.org"));
    }

    void mockFailures()
    {
        mWeb.signInUser();
        mSessionFlags = {QStringLiteral("mockfail-savecredentials")};
        QVERIFY(mWeb.user.savePreferences());
        QCOMPARE(mSessionTests, QStringList{QStringLiteral("mockfail-savecredentials")});
        QVERIFY(!stored()->contains(QStringLiteral("username")));

        mSessionFlags = {QStringLiteral("mockfail-loadcredentials")};
        VUser user;
        QVERIFY(!user.loadPreferences(false));
        QVERIFY(mWeb.capture.contains(QStringLiteral("mockfail-loadcredentials prevents loading of credentials.")));
    }

    // The account's settings file is the user's alone before the save
    // writes into it (a write keeps the rights of the file it replaces, and
    // makes a missing one readable by everyone): whether it is missing or an
    // earlier writer left it readable, it is 0600 when the save begins to
    // write (the session hook runs just before).
    void settingsFileIsPrivateBeforeTheSaveWrites_data()
    {
        QTest::addColumn<bool>("readableFileBefore");
        QTest::newRow("no file yet") << false;
        QTest::newRow("a file others can read") << true;
    }
    void settingsFileIsPrivateBeforeTheSaveWrites()
    {
        QFETCH(bool, readableFileBefore);
        VCredentialStore::install(&mNoKeyring);
        const QString path = stored()->fileName();
        const mode_t oldMask = ::umask(022);
        const auto restore = qScopeGuard([oldMask] { ::umask(oldMask); });
        QFile::remove(path);
        if (readableFileBefore) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        QFileDevice::Permissions whenWriting;
        bool existed = false;
        mWeb.environment.logSessionTest = [&](const QString&) {
            existed = QFileInfo::exists(path);
            whenWriting = QFileInfo(path).permissions();
        };
        VUser::setEnvironment(mWeb.environment);
        const auto hook = qScopeGuard([this] {
            mWeb.environment.logSessionTest = [this](const QString& caption) { mSessionTests << caption; };
            VUser::setEnvironment(mWeb.environment);
        });
        VUser user;
        user.setCredentials(QStringLiteral("U7"), QStringLiteral("seven"), QStringLiteral("s@x.example"),
                            QStringLiteral("Own-pw-7"), QString());
        mSessionFlags = {QStringLiteral("mockfail-savecredentials")};
        QVERIFY(user.savePreferences());
        QVERIFY(existed);
        QCOMPARE(whenWriting & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        mSessionFlags.clear();
        QVERIFY(user.savePreferences());
        QCOMPARE(QFileInfo(path).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        VUser reader;
        QVERIFY(reader.loadPreferences(true));
        QCOMPARE(reader.password(QString()), QStringLiteral("Own-pw-7"));
    }

    // --- the web site ---

    void loadFromWebsiteCopiesTheRecord()
    {
        mWeb.signInUser();
        mWeb.expectSigner(QString());
        VUser::setEnvironment(mWeb.environment);
        QVERIFY(mWeb.user.loadFromWebsite(true, false, false));
        QCOMPARE(mWeb.user.username(QString()), QStringLiteral("Rider Zoë"));
        QCOMPARE(mWeb.user.password(QString()), QStringLiteral("Crypt-5150-hash"));
        QVERIFY(mWeb.user.isLoadedFromWebsite());
        QCOMPARE(mWeb.module->callCount(), 0);

        // A record that rejects the reply keeps the account.
        mWeb.fake.setFault(QStringLiteral("/users/U1.json"),
                           MwTest::HttpRoute::text(200, "{\"person\":{}}", "application/json"));
        QVERIFY(!mWeb.user.loadFromWebsite(true, false, false));
        QCOMPARE(mWeb.user.username(QString()), QStringLiteral("Rider Zoë"));
        QCOMPARE(mWeb.user.id(), QStringLiteral("U1"));
        QVERIFY(mWeb.capture.contains(QStringLiteral("VUser::loadFromWebsite(): call did not return a JSON object")));
        mWeb.fake.setFault(QStringLiteral("/users/U1.json"), MwTest::FakeMakerService::notJson());
        QVERIFY(!mWeb.user.loadFromWebsite(true, false, false));
        QCOMPARE(mWeb.user.id(), QStringLiteral("U1"));
    }

    void jsonServerResponse()
    {
        mWeb.signInUser();
        QVERIFY(!mWeb.user.loadFromJsonServerResponse(QStringLiteral("not json {")));
        QVERIFY(!mWeb.user.loadFromJsonServerResponse(QStringLiteral("{\"person\":{}}")));
        QCOMPARE(mWeb.user.id(), QStringLiteral("U1"));
        QVERIFY(mWeb.user.loadFromJsonServerResponse(QStringLiteral(
            "{\"user\":{\"id\":\"F5\",\"display_name\":\"Fb\",\"email\":\"f@x.example\",\"latitude\":\"\","
            "\"longitude\":\"east\",\"crypted_password\":\"fb-hash\"}}")));
        QCOMPARE(mWeb.user.id(), QStringLiteral("F5"));
        QCOMPARE(mWeb.user.latitude(), -9999.0);
        QCOMPARE(mWeb.user.longitude(), 0.0);
        QVERIFY(!mWeb.user.isLoadedFromWebsite());
        QVERIFY(mWeb.user.isSignedIn(QString()));
    }

    void sharingServicesMerge()
    {
        // The merge reloads the stored account.
        mWeb.signInUser();
        QVERIFY(mWeb.user.savePreferences());
        MwTest::FakeUser fakeUser = mWeb.fake.user(QStringLiteral("U1"));
        fakeUser.services.insert(QStringLiteral("YouTube"),
                                 {{QStringLiteral("service_name"), QStringLiteral("YouTube")},
                                  {QStringLiteral("icon"), mWeb.url(QStringLiteral("/icons/yt.png"))},
                                  {QStringLiteral("username"), QStringLiteral("yt-user")},
                                  {QStringLiteral("status"), 1},
                                  {QStringLiteral("status_text"), QStringLiteral("ok")}});
        fakeUser.services.insert(QStringLiteral("Facebook"),
                                 {{QStringLiteral("service_name"), QStringLiteral("Facebook")},
                                  {QStringLiteral("icon"), QString()},
                                  {QStringLiteral("username"), QStringLiteral("fb-user")}});
        mWeb.fake.addUser(fakeUser);
        mWeb.fake.addRoute("GET", QStringLiteral("/icons/yt.png"), MwTest::HttpRoute::text(200, pngBytes(), "image/png"));
        mWeb.fake.addRoute("GET", QStringLiteral("/icons/fb.png"), MwTest::HttpRoute::text(200, pngBytes(), "image/png"));
        stored()->setValue(QStringLiteral("autoshare"), QStringLiteral("YouTube=0"));
        mWeb.fake.addRoute("GET", QStringLiteral("/icons/lc.png"), MwTest::HttpRoute::text(200, pngBytes(), "image/png"));
        mWeb.user.sharingService(QStringLiteral("youtube"), true).setIconUrl(mWeb.url(QStringLiteral("/icons/lc.png")));
        mWeb.user.sharingService(QStringLiteral("Stale"), true);
        mWeb.user.sharingService(QStringLiteral("Facebook"), true).setIconUrl(mWeb.url(QStringLiteral("/icons/fb.png")));

        QVERIFY(mWeb.user.loadSharingServices(true, false));
        QVERIFY(mWeb.user.loadSharingServices(true, false));
        const QMap<QString, VSharingService> services = mWeb.user.sharingServices(false);
        QCOMPARE(services.keys(), (QStringList{QStringLiteral("Facebook"), QStringLiteral("YouTube"),
                                               QStringLiteral("youtube")}));
        const VSharingService youTube = services.value(QStringLiteral("YouTube"));
        QCOMPARE(youTube.displayName(), QStringLiteral("YouTube"));
        QCOMPARE(youTube.username(), QStringLiteral("yt-user"));
        QCOMPARE(youTube.status(), 1);
        QVERIFY(!youTube.iconImage().isNull());
        QVERIFY(!youTube.isAutoSharingEnabled()); // the stored flag again
        QCOMPARE(services.value(QStringLiteral("Facebook")).iconUrl(), mWeb.url(QStringLiteral("/icons/fb.png")));
        int iconRequests = 0;
        for (const MwTest::RecordedRequest& request : mWeb.server().requests())
            iconRequests += request.path.startsWith("/icons/") ? 1 : 0;
        QCOMPARE(iconRequests, 3); // once each

        // A reply without services empties the map; the stored flags bring
        // back bare records.
        fakeUser.services.clear();
        mWeb.fake.addUser(fakeUser);
        QVERIFY(mWeb.user.loadSharingServices(true, false));
        QCOMPARE(mWeb.user.sharingServices(false).keys(), QStringList{QStringLiteral("YouTube")});
        QVERIFY(mWeb.user.sharingService(QStringLiteral("YouTube")).username().isEmpty());
        mWeb.fake.clearFaults();
    }

    void authTokenSignsLaterRequests()
    {
        mWeb.signInUser();
        const QString token = mWeb.user.travlenAuthToken(false);
        QVERIFY(!token.isEmpty());
        QCOMPARE(mWeb.fake.issuedTokens().last(), token);
        QVERIFY(mWeb.capture.contains(QStringLiteral("VUser::loadAuthToken(): website returned an auth token of")));
        WEB_VERIFY_WIRE(mWeb);
        mWeb.expectSigner(token);
        QVERIFY(mWeb.user.loadFromWebsite(true, false, false));
        QVERIFY(mWeb.server().lastRequest().header("Authorization").contains("auth_token: " + token.toLatin1()));
        // The cached token is used; a forced one is new.
        QCOMPARE(mWeb.user.travlenAuthToken(false), token);
        // The user record brought the password hash as the password: the
        // account signs in again for a new token.
        mWeb.expectSigner(QString());
        mWeb.signInUser();
        const QString forced = mWeb.user.loadAuthToken(true, false);
        QVERIFY(!forced.isEmpty() && forced != token);
        // A rejected request leaves no token.
        mWeb.user.setCredentials(QStringLiteral("U1"), QStringLiteral("rider"), QString::fromLatin1(WebTest::kEmail),
                                 QStringLiteral("wrong-password"), QString());
        QVERIFY(mWeb.user.authToken(QString()).isEmpty());
        QVERIFY(mWeb.user.loadAuthToken(true, false).isEmpty());
    }

    void removeLinkedAccount()
    {
        mWeb.signInUser();
        MwTest::FakeUser fakeUser = mWeb.fake.user(QStringLiteral("U1"));
        fakeUser.services.insert(QStringLiteral("Vimeo"), {{QStringLiteral("username"), QStringLiteral("v")}});
        mWeb.fake.addUser(fakeUser);
        QVERIFY(mWeb.user.removeLinkedAccount(QStringLiteral("Vimeo")));
        QCOMPARE(mWeb.fake.unlinkRequests().last().serviceName, QStringLiteral("Vimeo"));
        VUser nobody;
        nobody.setWebConnectModule(mWeb.module);
        QVERIFY(!nobody.removeLinkedAccount(QStringLiteral("Vimeo")));
    }

    void authTokenLoginUrl_data()
    {
        QTest::addColumn<QString>("sessionsUrl");
        QTest::addColumn<QString>("start");
        QTest::newRow("loopback") << "http://127.0.0.1:3000/x" << "http://localhost:3000";
        QTest::newRow("https") << "https://www.travlen.example/sessions" << "https://www.travlen.example";
        QTest::newRow("port 80") << "http://h.example:80/s" << "http://h.example";
        QTest::newRow("https default port") << "https://h.example:443/s" << "https://h.example";
        QTest::newRow("https other port") << "https://h.example:8443/s" << "https://h.example:8443";
    }
    void authTokenLoginUrl()
    {
        QFETCH(QString, sessionsUrl);
        QFETCH(QString, start);
        mWeb.signInUser();
        const QString token = mWeb.user.travlenAuthToken(false);
        QVERIFY(!token.isEmpty());
        QSettings* settings = VAppSettings::applicationSettings();
        const QVariant before = settings->value(QStringLiteral("WebConnectSessionsUrl"));
        settings->setValue(QStringLiteral("WebConnectSessionsUrl"), sessionsUrl);
        const QString url =
            mWeb.user.authTokenLoginUrl(false, QStringLiteral("https://www.travlen.example/a b?c=d&e"), true, true);
        settings->setValue(QStringLiteral("WebConnectSessionsUrl"), before);
        QCOMPARE(url, start + QStringLiteral("/sessions/auth_token_login?email=rider%40example.org&auth_token=")
                          + QString::fromLatin1(QUrl::toPercentEncoding(token))
                          + QStringLiteral("&destination=https%3A%2F%2Fwww.travlen.example%2Fa%20b%3Fc%3Dd%26e"));
        QVERIFY(mWeb.user.authTokenLoginUrl(false, QString(), true, true).isEmpty());
        QVERIFY(mWeb.capture.contains(QStringLiteral("VUser::authTokenLoginUrl(): no redirect URL given.")));
        // The address inside another's (a site's sign-in page that sends the
        // browser on): the token shows in no form of it.
        const QString nested = QStringLiteral("https://www.travlen.example/login?next=")
                               + QString::fromLatin1(QUrl::toPercentEncoding(url));
        QLOG_INFO() << "page" << nested << QString::fromLatin1(QUrl::toPercentEncoding(nested));
        QVERIFY(mWeb.capture.contains(QStringLiteral("/login?next=")));
        QVERIFY(!mWeb.capture.lines().join(QLatin1Char('\n')).contains(token));
        // Nor the e-mail, the account's login id, in any form.
        for (const QString& form : {QStringLiteral("rider@example.org"), QStringLiteral("rider%40example.org"),
                                    QStringLiteral("rider%2540example.org")})
            QVERIFY2(!mWeb.capture.lines().join(QLatin1Char('\n')).contains(form, Qt::CaseInsensitive),
                     qPrintable(form));
    }

    // The login ids of the account and of a linked site (the account's id
    // and e-mails) show in no log line, in whatever form a line holds them.
    void loginIdsAreHiddenInTheLog()
    {
        VUser user;
        user.setCredentials(QStringLiteral("7734019"), QStringLiteral("rider"), QStringLiteral("hidden.rider@example.org"),
                            QStringLiteral("pw-1234567"), QString());
        user.setCredentials(QStringLiteral("7734019"), QStringLiteral("rider"), QStringLiteral("site.rider@example.net"),
                            QStringLiteral("pw-7654321"), QStringLiteral("Vimeo"));
        QLOG_INFO() << "GET /users/7734019.json?email=hidden.rider%40example.org"
                    << "signing in as" << QStringLiteral("SITE.RIDER@EXAMPLE.NET");
        const QString log = mWeb.capture.lines().join(QLatin1Char('\n'));
        QVERIFY2(log.contains(QStringLiteral("GET /users/XXXXXX.json?email=XXXXXX")), qPrintable(log));
        for (const char* shown : {"7734019", "hidden.rider", "site.rider"})
            QVERIFY2(!log.contains(QLatin1String(shown), Qt::CaseInsensitive), shown);
    }

    // --- signing in and out ---

    void signInResults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("keepsCredentials");
        QTest::newRow("signed in") << 0 << true << true;
        QTest::newRow("no answer, no Internet") << 4 << false << true;
        QTest::newRow("rejected") << 3 << true << false;
        QTest::newRow("no channel") << 5 << true << false;
    }
    void signInResults()
    {
        QFETCH(int, result);
        QFETCH(bool, online);
        QFETCH(bool, keepsCredentials);
        mWeb.signInUser();
        QVERIFY(mWeb.user.savePreferences());
        mSignIn.result = result;
        mOnline = online;
        QSignalSpy spy(&mWeb.user, &VUser::signedInStatusChanged);
        QCOMPARE(mWeb.user.signIn(QStringLiteral("Travlen"), true, false, SignInDialogPageSignIn, true, false), result);
        QCOMPARE(mWeb.user.isSignedIn(QString()), keepsCredentials);
        QCOMPARE(stored()->value(QStringLiteral("username")).toString().isEmpty(), !keepsCredentials);
        QCOMPARE(spy.count(), result == 0 || !keepsCredentials ? 1 : 0);
        if (spy.count())
            QCOMPARE(spy.first().first().toBool(), result == 0);
    }

    void signInSkipsAndServices()
    {
        mWeb.signInUser();
        QSignalSpy spy(&mWeb.user, &VUser::signedInStatusChanged);
        const int calls = mSignIn.calls;
        QCOMPARE(mWeb.user.signIn(QString(), false, false, SignInDialogPageSignIn, false, true), 0);
        QCOMPARE(mSignIn.calls, calls);
        QCOMPARE(spy.count(), 0);

        mWeb.user.setCredentials(QString(), QStringLiteral("y"), QStringLiteral("y@x.example"),
                                 QStringLiteral("Yt-secret-4411"), QStringLiteral("YouTube"));
        mSignIn.result = 5;
        QCOMPARE(mWeb.user.signIn(QStringLiteral("YouTube"), true, false, SignInDialogPageSignIn, false, false), 5);
        QCOMPARE(mSignIn.lastService, QStringLiteral("YouTube"));
        QVERIFY(!mWeb.user.isSignedIn(QStringLiteral("YouTube")));
        QVERIFY(mWeb.user.isSignedIn(QString())); // the own account stays

        VUser unbound;
        unbound.setCredentials(QStringLiteral("U1"), QStringLiteral("r"), QStringLiteral("r@x.example"),
                               QStringLiteral("pw"), QString());
        QCOMPARE(unbound.signIn(QString(), true, false, SignInDialogPageSignIn, false, false), 4);
        QVERIFY(unbound.isSignedIn(QString()));
        QVERIFY(mWeb.capture.contains(QStringLiteral("VUser::signIn(): no authentication module is bound.")));
    }

    void signOutKeepsTheOtherAccount()
    {
        mWeb.signInUser();
        mWeb.user.setCredentials(QString(), QStringLiteral("y"), QStringLiteral("y@x.example"),
                                 QStringLiteral("Yt-secret-4411"), QStringLiteral("YouTube"));
        mWeb.user.signOut(QString());
        QVERIFY(!mWeb.user.isSignedIn(QString()));
        QVERIFY(mWeb.user.isSignedIn(QStringLiteral("YouTube")));
        QVERIFY(mWeb.mKeyring.entries().value(QStringLiteral("password")).isEmpty());
        mWeb.signInUser();
        mWeb.user.signOut(QStringLiteral("YouTube"));
        QVERIFY(mWeb.user.isSignedIn(QString()));
        QVERIFY(!mWeb.mKeyring.entries().contains(QStringLiteral("directServiceCredentials/YouTube")));
    }

    void signOutWhenNotSignedIn()
    {
        stored()->setValue(QStringLiteral("username"), QStringLiteral("untouched"));
        VUser user;
        QSignalSpy spy(&user, &VUser::signedInStatusChanged);
        user.signOut(QString());
        user.signOut(QStringLiteral("YouTube"));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(stored()->value(QStringLiteral("username")).toString(), QStringLiteral("untouched"));
    }

    // A sign-out from an event handled while the account waits (here for a
    // service icon) returns at once and changes nothing.
    void reentrantSignOutReturnsAtOnce()
    {
        mWeb.signInUser();
        MwTest::HttpRoute slowIcon = MwTest::HttpRoute::text(200, pngBytes(), "image/png");
        slowIcon.delayMs = 300;
        mWeb.fake.addRoute("GET", QStringLiteral("/icons/slow.png"), slowIcon);
        mWeb.user.sharingService(QStringLiteral("Slow"), true).setIconUrl(mWeb.url(QStringLiteral("/icons/slow.png")));
        QSignalSpy spy(&mWeb.user, &VUser::signedInStatusChanged);
        bool ran = false;
        QTimer::singleShot(0, this, [this, &ran] {
            mWeb.user.signOut(QString());
            ran = true;
        });
        QVERIFY(mWeb.user.loadAllSharingServicesIcons());
        QVERIFY(ran);
        QCOMPARE(spy.count(), 0);
        QVERIFY(mWeb.user.isSignedIn(QString()));
        QVERIFY(mWeb.capture.contains(QStringLiteral("VUser::tryToLockMutex() failed")));
        mWeb.fake.clearFaults();
    }

    void credentialChanges()
    {
        mWeb.signInUser();
        QVERIFY(!mWeb.user.travlenAuthToken(false).isEmpty());
        // The same account with a new password: stored, token gone.
        mWeb.user.setCredentials(QString::fromLatin1(WebTest::kUserId), QStringLiteral("rider"),
                                 QString::fromLatin1(WebTest::kEmail), QStringLiteral("new-pw"), QString());
        QCOMPARE(mWeb.user.password(QString()), QStringLiteral("new-pw"));
        QVERIFY(mWeb.user.authToken(QString()).isEmpty());
        QVERIFY(mWeb.user.haveCredentials(QString()));
        mWeb.user.setCredentials(QStringLiteral("U1"), QStringLiteral("rider"), QString(), QStringLiteral("new-pw"),
                                 QString());
        QVERIFY(mWeb.user.haveCredentials(QString()));
        QVERIFY(!mWeb.user.isSignedIn(QString()));
        QVERIFY(mWeb.user.setAutoSharingEnabled(QStringLiteral("Vimeo"), false));
        QVERIFY(!mWeb.user.sharingService(QStringLiteral("Vimeo")).isAutoSharingEnabled());
    }
};

MW_TEST_MAIN(TestAccount)
#include "tst_account.moc"
