/*
 * Tests the layered application settings: where the shared settings file is searched for, how the
 * built-in resource file, a shared file and a downloaded remote file rank against each other, the
 * per-user stores with their change notifier, and the readers that turn text values into bounded
 * numbers. init resets the settings layer and points the program folder into a private temporary
 * folder, then deletes the shared-file candidates in the data and organisation folders, so each
 * test starts with only the built-in file found. startLayers builds the layers from whichever
 * shared file the search picks at that moment. The number tests skip the search and initialise
 * from a file of their own.
 */
#include <DirectSharingService.h>
#include <MwTestSupport.h>
#include <OAuthWebDialog.h>
#include <TravlenApplication.h>
#include <VAppSettings.h>
#include <VMapPages.h>
#include <VNetworkUtils.h>
#include <VQsLogger.h>

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace
{
// Creates any missing parent folders, then replaces the file at path with exactly the text; a
// failed open records a test failure and returns from this helper alone, so the calling test goes
// on.
void writeIni(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The per-application writable data folder: the data candidate of the shared file sits inside it,
// the organisation candidate one level above it.
QString dataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Its build/bin subfolder is given as the program folder, so the development candidate, two
    // folders above build/bin, lands in this temporary folder itself.
    QTemporaryDir mProgramDir;

    // Files a test writes must exist before this call, since the search runs here; with no file
    // found, the path is the built-in resource.
    void startLayers()
    {
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
    }

private slots:
    void init()
    {
        // Reset before the program folder is set, so no layers or cached paths survive from the
        // previous test.
        VAppSettings::resetForTesting();
        // The program folder is a private empty folder, so only files a test
        // writes take part in the search.
        QVERIFY(mProgramDir.isValid());
        VAppSettings::setProgramDirPathForTesting(mProgramDir.path() + QStringLiteral("/build/bin"));
        QDir().mkpath(mProgramDir.path() + QStringLiteral("/build/bin"));
        // Removing the whole data folder also removes a data-folder shared file left by an earlier
        // test.
        QDir(dataLocation()).removeRecursively();
        QFile::remove(QDir::cleanPath(dataLocation() + QStringLiteral("/../travlenSettings.ini")));
        // Clears the files of the temporary folder itself, where the development candidate lies.
        for (const QString& name : QDir(mProgramDir.path()).entryList(QDir::Files))
            QFile::remove(mProgramDir.filePath(name));
        QFile::remove(mProgramDir.filePath(QStringLiteral("build/bin/travlenSettings.ini")));
    }

    // With no shared file, both the path and the application settings fall to the resource; a key
    // absent there gives the caller's default, or a null QVariant when none is passed.
    void builtInFileServesWithoutSharedFile()
    {
        QCOMPARE(VAppSettings::sharedSettingsFilePath(), QStringLiteral(":/settings/defaultAppSettings.ini"));
        startLayers();
        // 8080 comes from the built-in file although the caller passed 1 as default.
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("ServerPort"), 1).toInt(), 8080);
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("LoggingLaunches"), 5).toInt(), 5);
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("NoSuchKey")), QVariant());
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("MirrowscapeCountrySkuList")).toString(),
                 QStringLiteral("jp"));
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("UploadConfig_0")).toStringList().size(), 5);
        QCOMPARE(VAppSettings::applicationSettings()->fileName(),
                 QStringLiteral(":/settings/defaultAppSettings.ini"));
    }

    // The developer file is saved as the shared settings file: it must hold
    // every built-in key, and the same secrets, or stored passwords become
    // unreadable and the statistics go out without their token.
    void debugFileMatchesTheBuiltInKeys()
    {
        // Registers the resources that hold both files, so QSettings can open their ":/" paths.
        mwInitCoreResources();
        QSettings builtIn(QString::fromLatin1(VAppSettings::kDefaultSettingsResource), QSettings::IniFormat);
        QSettings debug(QString::fromLatin1(VAppSettings::kDebugSettingsResource), QSettings::IniFormat);
        // More than 50 keys guards against an unreadable resource, which would leave the
        // missing-key loop nothing to find.
        QVERIFY(builtIn.allKeys().size() > 50);
        QStringList missing;
        for (const QString& key : builtIn.allKeys())
            if (!debug.contains(key))
                missing << key;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
        for (const char* secret : {"RequestSigningSecret", "CredentialStoreKey", "CredentialStoreSalt",
                                   "EventTrackerFormToken", "SupportInfoFormToken"})
        {
            const QString key = QString::fromLatin1(secret);
            QVERIFY2(!builtIn.value(key).toString().isEmpty(), secret);
            // For the other secrets only the lengths must agree, so the developer file may hold
            // different values of the same size.
            QVERIFY2(debug.value(key).toString().size() == builtIn.value(key).toString().size(), secret);
        }
        // The credential store's key and salt must be the very same.
        for (const char* key : {"CredentialStoreKey", "CredentialStoreSalt"})
            QCOMPARE(debug.value(QLatin1String(key)), builtIn.value(QLatin1String(key)));
    }

    void sharedFileWinsAndRemoteAddsOnlyMissingKeys()
    {
        writeIni(dataLocation() + QStringLiteral("/travlenSettings.ini"),
                 "[General]\nServerPort=9000\nLoggingLaunches=2\n");
        startLayers();
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("ServerPort"), 1).toInt(), 9000);
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("LoggingLaunches"), 5).toInt(), 2);
        // Keys the shared file lacks come from the built-in file.
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("TargetHertzForInterpolation"), 0).toInt(), 4);

        QTemporaryDir remoteDir;
        const QString remote = remoteDir.filePath(QStringLiteral("mw-1.ini"));
        writeIni(remote, "[General]\nServerPort=7000\nTargetHertzForInterpolation=9\nRemoteOnly=yes\n");
        // After the download ServerPort stays 9000 from the shared file, while
        // TargetHertzForInterpolation moves from the built-in 4 to the remote 9: the remote file
        // ranks below the shared file and above the built-in one.
        VAppSettings::remoteSettingsDownloadComplete(remote);
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("ServerPort"), 1).toInt(), 9000);
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("TargetHertzForInterpolation"), 0).toInt(), 9);
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("RemoteOnly")).toString(), QStringLiteral("yes"));
    }

    // A shared settings file that holds the proxy password and that others
    // can read (as a restored backup leaves it) is the user's alone once it
    // is read; one without a password stays as it is.
    void sharedFileWithTheProxyPasswordIsMadePrivate_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<bool>("madePrivate");
        QTest::newRow("with a proxy password")
            << QByteArray("proxy_on=yes\nproxy_host=proxy.example\nproxy_username=kim\nproxy_password=pw-7731\n") << true;
        QTest::newRow("without") << QByteArray("proxy_on=yes\nproxy_host=proxy.example\n") << false;
    }
    // The row's lines are written into the data-folder candidate, which the search then picks.
    void sharedFileWithTheProxyPasswordIsMadePrivate()
    {
        QFETCH(QByteArray, lines);
        QFETCH(bool, madePrivate);
        const QString path = dataLocation() + QStringLiteral("/travlenSettings.ini");
        writeIni(path, "[General]\n" + lines);
        const QFileDevice::Permissions readable = QFileDevice::ReadUser | QFileDevice::WriteUser
                                                  | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(path, readable | QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // The permissions are set before the layers are built, since reading the file is what
        // makes it private.
        startLayers();
        // Reading proxy_host shows the file was taken as the shared layer in both rows.
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("proxy_host")).toString(), QStringLiteral("proxy.example"));
        QCOMPARE(QFileInfo(path).permissions() & 0x0777,
                 madePrivate ? QFileDevice::ReadUser | QFileDevice::WriteUser : readable);
    }

    // With only the built-in resource as the base, the remote file's ServerPort 7000 does not
    // replace 8080; compare the test above, where a shared file exists.
    void remoteCannotOverrideBuiltInWithoutSharedFile()
    {
        startLayers();
        QTemporaryDir remoteDir;
        const QString remote = remoteDir.filePath(QStringLiteral("mw-1.ini"));
        writeIni(remote, "[General]\nServerPort=7000\n");
        VAppSettings::remoteSettingsDownloadComplete(remote);
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("ServerPort"), 1).toInt(), 8080);
    }

    // Each candidate written wins over all those written before it, so the search prefers, from
    // strongest to weakest, beside the program, development, data and organisation.
    void searchOrder()
    {
        const QString programDir = VAppSettings::programDirPath();
        const QString beside = programDir + QStringLiteral("/travlenSettings.ini");
        // With the program folder at the temporary folder's build/bin, this resolves to the
        // temporary folder's own settings file.
        const QString development = QDir::cleanPath(programDir + QStringLiteral("/../../travlenSettings.ini"));
        const QString data = dataLocation() + QStringLiteral("/travlenSettings.ini");
        const QString organisation = QDir::cleanPath(dataLocation() + QStringLiteral("/../travlenSettings.ini"));
        // With none of the candidates present, the preferred path is the organisation candidate,
        // the weakest in the search.
        QCOMPARE(VAppSettings::preferredSharedSettingsFilePath(), organisation);

        writeIni(organisation, "[General]\n");
        QCOMPARE(QDir::cleanPath(VAppSettings::sharedSettingsFilePath()), organisation);
        writeIni(data, "[General]\n");
        QCOMPARE(QDir::cleanPath(VAppSettings::sharedSettingsFilePath()), data);
        writeIni(development, "[General]\n");
        QCOMPARE(QDir::cleanPath(VAppSettings::sharedSettingsFilePath()), development);
        writeIni(beside, "[General]\n");
        QCOMPARE(QDir::cleanPath(VAppSettings::sharedSettingsFilePath()), beside);
        QFile::remove(development);
    }

    void userValuesAndNotifier()
    {
        startLayers();
        // The spy records the key and new value of each announced change, in order.
        QSignalSpy spy(VAppSettings::preferenceChangeNotifier(), &VPreferenceChangeNotifier::settingChanged);

        // Reads of unset keys return the defaults passed and write nothing, as the contains check
        // after it shows.
        QCOMPARE(VAppSettings::userValue(QStringLiteral("showTestMenu"), false).toBool(), false);
        QCOMPARE(VAppSettings::userPreferenceValue(QStringLiteral("metricUnits"), false).toBool(), false);
        QVERIFY(!VAppSettings::userApplicationSettings()->contains(QStringLiteral("PREFERENCES/metricUnits")));

        VAppSettings::setUserPreferenceValue(QStringLiteral("metricUnits"), true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("metricUnits"));
        QCOMPARE(spy.at(0).at(1).toBool(), true);

        VAppSettings::setUserCommonValue(QStringLiteral("KnownCamerasList"), QStringLiteral("x"));
        QCOMPARE(spy.count(), 1); // organisation-wide top-level writes are not announced

        VAppSettings::setUserCommonPreferenceValue(QStringLiteral("UserSelectedLocale"), QStringLiteral("de"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("UserSelectedLocale"));
        QCOMPARE(spy.at(1).at(1).toString(), QStringLiteral("de"));

        // A top-level write to the application's own store is announced, unlike the common-store
        // write above: the count goes from 2 to 3.
        VAppSettings::setUserValue(QStringLiteral("showTestMenu"), true);
        QCOMPARE(spy.count(), 3);

        // The stores are the per-user native files under the config folder.
        VAppSettings::userApplicationSettings()->sync();
        VAppSettings::userCommonSettings()->sync();
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QSettings own(config + QStringLiteral("/TRAVLEN/Mirrowscape.conf"), QSettings::IniFormat);
        // Preference writes land under the PREFERENCES group; the plain user values stay at the
        // top level.
        QCOMPARE(own.value(QStringLiteral("PREFERENCES/metricUnits")).toBool(), true);
        QCOMPARE(own.value(QStringLiteral("showTestMenu")).toBool(), true);
        QSettings common(config + QStringLiteral("/TRAVLEN.conf"), QSettings::IniFormat);
        QCOMPARE(common.value(QStringLiteral("PREFERENCES/UserSelectedLocale")).toString(), QStringLiteral("de"));
        QCOMPARE(common.value(QStringLiteral("KnownCamerasList")).toString(), QStringLiteral("x"));
        QCOMPARE(VAppSettings::userCommonPreferenceValue(QStringLiteral("UserSelectedLocale")).toString(),
                 QStringLiteral("de"));
    }

    // The rule the rows show, with default 30 and maximum 3600: quoted blanks are trimmed, zero,
    // negative, fractional, non-numeric and empty text give the default, a large value is cut to
    // the maximum, and a value past 64 bits gives the default rather than the maximum.
    void positiveIntValue_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("expected");
        QTest::newRow("unset") << QByteArray() << 30;
        QTest::newRow("plain") << QByteArray("Value=45") << 45;
        QTest::newRow("blanks around") << QByteArray("Value=\" 12 \"") << 12;
        QTest::newRow("zero") << QByteArray("Value=0") << 30;
        QTest::newRow("negative") << QByteArray("Value=-1") << 30;
        QTest::newRow("fraction") << QByteArray("Value=2.5") << 30;
        QTest::newRow("text") << QByteArray("Value=abc") << 30;
        QTest::newRow("empty") << QByteArray("Value=") << 30;
        QTest::newRow("at the maximum") << QByteArray("Value=3600") << 3600;
        QTest::newRow("over the maximum") << QByteArray("Value=3000000") << 3600;
        QTest::newRow("past 64 bits") << QByteArray("Value=99999999999999999999999") << 30;
    }
    void positiveIntValue()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, expected);
        const QString path = mProgramDir.filePath(QStringLiteral("numbers.ini"));
        // Each row rewrites the same file and initialises straight from it, so the row's line is
        // the only value of the key.
        QVERIFY(MwTest::rewriteFile(path, "[General]\n" + line + "\n"));
        VAppSettings::initApplicationSettings(QString(), path, qApp);
        QCOMPARE(VAppSettings::positiveIntValue(QStringLiteral("Value"), 30, 3600), expected);
    }

    void numberSettingReaders_data()
    {
        // One row set per setting; every expected result is scaled by unit, e.g.
        // ServerResponseTimeout with "abc" gives 30 * 1000 = 30000 ms.
        struct Setting
        {
            const char* key;
            int byDefault;
            int maximum;
            int unit;  // milliseconds for a time-out in seconds
            bool zeroTurnsOff;  // "0" is a value of its own
        };
        const Setting settings[] = {
            {"ServerResponseTimeout", 30, 3600, 1000, false},
            {"TravlenComCheckResponseTimeout", 20, 3600, 1000, false},
            {"TravlenComResponseTimeout", 150, 86400, 1000, false},
            {"YouTubeUploadInactivityTimeout", 120, 3600, 1000, false},
            {"MapOnlineTestTimeout", 5, 3600, 1000, false},
            {"MapGeocoderTimeout", 10, 3600, 1000, false},
            {"MapLookupWaitTimeout", 5, 3600, 1000, false},
            {"OauthWaitAfterDialog", 0, 3600, 1000, false},
            {"LoggingLaunches", 5, 1000, 1, true},
        };
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");  // null: the key is not in the shared file
        QTest::addColumn<int>("expected");
        for (const Setting& setting : settings) {
            // The default in the reader's unit, the value every odd text must give.
            const int byDefault = setting.byDefault * setting.unit;
            const QList<QPair<const char*, QByteArray>> values{
                {"unset", QByteArray()},         {"empty", QByteArray("")},  {"negative", QByteArray("-1")},
                {"fraction", QByteArray("2.5")}, {"text", QByteArray("abc")},
                {"past 64 bits", QByteArray("99999999999999999999999")}};
            for (const auto& value : values)
                QTest::addRow("%s %s", setting.key, value.first) << setting.key << value.second << byDefault;
            // Zero gives the default except where zero has a meaning of its own: LoggingLaunches
            // with "0" gives 0, ServerResponseTimeout gives 30000.
            QTest::addRow("%s zero", setting.key)
                << setting.key << QByteArray("0") << (setting.zeroTurnsOff ? 0 : byDefault);
            QTest::addRow("%s 7", setting.key) << setting.key << QByteArray("7") << 7 * setting.unit;
            QTest::addRow("%s over the maximum", setting.key)
                << setting.key << QByteArray("3000000") << setting.maximum * setting.unit;
            // 4294967297 is 2^32 + 1: it must give the maximum, e.g. 3600 * 1000 ms for
            // ServerResponseTimeout, not a wrapped small number.
            QTest::addRow("%s past 32 bits", setting.key)
                << setting.key << QByteArray("4294967297") << setting.maximum * setting.unit;
        }
    }
    // Every time-out and count setting goes through the one rule for number
    // settings: odd values give the default, large ones the maximum, never
    // an overflow.
    void numberSettingReaders()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        // Each key maps to the reader the program uses for it, so every row tests that reader's
        // own conversion and bounds.
        const QMap<QString, std::function<int()>> readers{
            {QStringLiteral("ServerResponseTimeout"), &VNetworkUtils::serverResponseTimeoutMs},
            {QStringLiteral("TravlenComCheckResponseTimeout"), &VNetworkUtils::statisticsResponseTimeoutMs},
            {QStringLiteral("TravlenComResponseTimeout"), &TravlenApplication::travlenComResponseTimeoutMs},
            {QStringLiteral("YouTubeUploadInactivityTimeout"), &YouTubeSharingService::uploadInactivityTimeoutMs},
            {QStringLiteral("MapOnlineTestTimeout"), &VMapPages::onlineTestTimeoutMs},
            {QStringLiteral("MapGeocoderTimeout"), &VMapPages::geocoderTimeoutMs},
            {QStringLiteral("MapLookupWaitTimeout"), &VMapPages::lookupWaitTimeoutMs},
            {QStringLiteral("OauthWaitAfterDialog"), &OAuthWebDialog::waitAfterDialogMs},
            {QStringLiteral("LoggingLaunches"), &VQsLogger::verboseLaunchCount},
        };
        // A key in the data without a reader would call an empty std::function.
        QVERIFY(readers.contains(key));
        const QString path = mProgramDir.filePath(QStringLiteral("numbers.ini"));
        // A null value leaves the key out of the file; any other value is written quoted, so the
        // empty row stores an empty string rather than nothing.
        QVERIFY(MwTest::rewriteFile(path, value.isNull() ? QByteArray("[General]\n")
                                                         : "[General]\n" + key.toLatin1() + "=\"" + value + "\"\n"));
        VAppSettings::initApplicationSettings(QString(), path, qApp);
        QCOMPARE(readers.value(key)(), expected);
    }

    void parseFloatList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<double>>("values");
        // The result counts the pieces parsed; an array entry without a parsed piece keeps its old
        // value.
        QTest::newRow("dilution defaults") << "17|20|25" << 3 << 3 << QList<double>{17, 20, 25, -1};
        // For "5||x|7" the empty piece and "x" are skipped, so only 5 and 7 are written and the
        // result is 2.
        QTest::newRow("empty and bad pieces keep old values") << "5||x|7" << 4 << 2 << QList<double>{5, -1, -1, 7};
        // With count 2 the third piece is not read and only the first two entries change.
        QTest::newRow("count limits") << "1|2|3" << 2 << 2 << QList<double>{1, 2, -1, -1};
    }
    void parseFloatList()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, result);
        QFETCH(QList<double>, values);
        // -1 marks every entry the parser did not write.
        double array[4] = {-1, -1, -1, -1};
        QCOMPARE(VAppSettings::parseFloatList(text, QStringLiteral("|"), array, count), result);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(array[i], values.at(i));
    }
};

MW_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
