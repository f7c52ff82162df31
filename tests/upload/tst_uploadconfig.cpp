// The upload configuration read from the settings: the element rules, the
// fall-backs, the configuration number, and the trace dump.

#include "MwLogCapture.h"
#include "MwTestSupport.h"
#include "UploadConfig.h"
#include "VAppSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <QsLog.h>

using Sizes = QVector<qint64>;
Q_DECLARE_METATYPE(Sizes)

class TestUploadConfig : public QObject
{
    Q_OBJECT

    // Makes the shared settings file hold these lines and reads it anew.
    bool useSettings(const QByteArray& lines)
    {
        // Creates the bin folder inside the temporary directory on every call; mkpath also
        // succeeds when the folder already exists, so repeated calls do no harm.
        QDir().mkpath(mDir.filePath(QStringLiteral("bin")));
        // Each call replaces the whole file, so keys from an earlier test never carry over. Empty
        // lines leave only the [General] header. A failed write returns false, so the caller's
        // QVERIFY stops the test.
        if (!MwTest::rewriteFile(mDir.filePath(QStringLiteral("bin/travlenSettings.ini")), "[General]\n" + lines))
            return false;
        // The reset comes first, so the settings are read anew instead of being kept from an
        // earlier call. The program directory then points at the temporary bin folder before the
        // settings are initialised from the shared file path.
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        return true;
    }

    // Copies chunkSizes element by element into a Sizes, so QCOMPARE and QTEST can compare it with
    // the rows' Sizes values and print them on a mismatch.
    static Sizes sizesOf(const UploadConfig& config)
    {
        Sizes sizes;
        for (qint64 size : config.chunkSizes)
            sizes << size;
        return sizes;
    }

private slots:
    // Clears the program-directory override once every test has run, so nothing keeps pointing at
    // the temporary directory that goes away with mDir.
    void cleanupTestCase() { VAppSettings::setProgramDirPathForTesting(QString()); }

    void constructorValues()
    {
        // A config that was never loaded holds the constructor's values. These differ from the
        // values loaded in builtInDefaultLoads: for example 120000 ms here against 200000 ms
        // there.
        const UploadConfig config;
        QCOMPARE(config.serverResponseTimeoutMs, qint64(120000));
        QCOMPARE(config.chunkUploadTimeoutMs, qint64(36000000));
        QCOMPARE(config.createNodeRetryCount, 10);
        QCOMPARE(config.chunkRetryCount, 10);
        // Six sizes: the first upload's chunk size and five retry sizes, matching the "retry#1" to
        // "retry#5" lines of the trace dump.
        QCOMPARE(sizesOf(config), Sizes(6, 10240000));
        QVERIFY(!config.isLoaded());
        QCOMPARE(config.currentIndex(), 0);
        // settingsName builds the key for a configuration number: 3 gives UploadConfig_3.
        QCOMPARE(UploadConfig::settingsName(3), QStringLiteral("UploadConfig_3"));
    }

    void builtInDefaultLoads()
    {
        // The built-in default only: nothing in the shared file.
        QVERIFY(useSettings(QByteArray()));
        UploadConfig config;
        // No UploadConfig_0 is in the shared file, yet number 0 still loads and yields the same
        // values as the "default value" row below.
        QVERIFY(config.loadFromPreferences(0));
        QCOMPARE(config.serverResponseTimeoutMs, qint64(200000));
        QCOMPARE(config.chunkUploadTimeoutMs, qint64(3600000));
        QCOMPARE(config.createNodeRetryCount, 10);
        QCOMPARE(config.chunkRetryCount, 20);
        QCOMPARE(sizesOf(config), Sizes(6, 1000000));
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<qint64>("serverMs");
        QTest::addColumn<qint64>("chunkMs");
        QTest::addColumn<int>("createNode");
        QTest::addColumn<int>("chunkRetries");
        QTest::addColumn<Sizes>("sizes");

        // Elements in order are: the server response timeout in seconds, the chunk upload timeout
        // in seconds, the create-node retries, the chunk retries, and then the sizes. 200 becomes
        // 200000 ms, and a single size fills all six slots.
        QTest::newRow("default value") << "200,3600,10,20,1000000" << true << qint64(200000) << qint64(3600000) << 10
                                       << 20 << Sizes(6, 1000000);
        // A single retry size fills all five retry slots.
        QTest::newRow("one retry size") << "200,3600,10,20,1000000,500000" << true << qint64(200000)
                                        << qint64(3600000) << 10 << 20
                                        << Sizes{1000000, 500000, 500000, 500000, 500000, 500000};
        // An empty retry element repeats the size before it, and the last given size fills the
        // rest. So 500000, empty, 250000 gives the retries 500000, 500000, 250000, 250000, 250000.
        QTest::newRow("retry size left empty") << "200,3600,10,20,1000000,500000,,250000" << true << qint64(200000)
                                               << qint64(3600000) << 10 << 20
                                               << Sizes{1000000, 500000, 500000, 250000, 250000, 250000};
        // Pins down what this input yields. The chunk timeout keeps the constructor's 36000000,
        // and the later numbers end up in other fields than their written positions.
        QTest::newRow("empty timeout shifts the rest")
            << "200,,10,20,1000000" << true << qint64(200000) << qint64(36000000) << 36000 << 5
            << Sizes{10240000, 10240000, 10, 20, 1000000, 1000000};
        // An element that is not a number reads as 0 and is not a parse error: loading still
        // returns true.
        QTest::newRow("not a number reads 0") << "x,3600,10,20,1000000" << true << qint64(0) << qint64(3600000) << 10
                                              << 20 << Sizes(6, 1000000);
        // With fewer than five elements loading fails, and every value keeps the constructor's
        // default.
        QTest::newRow("four elements") << "200,3600,10,20" << false << qint64(120000) << qint64(36000000) << 10 << 10
                                       << Sizes(6, 10240000);
    }

    void parsing()
    {
        QFETCH(QString, value);
        QFETCH(bool, parsed);
        // Unquoted, as the built-in file has it: read back as a list.
        QVERIFY(useSettings("UploadConfig_4=" + value.toUtf8() + "\n"));
        MwTest::LogCapture capture;
        UploadConfig config;
        // The return value tells whether the value parsed. isLoaded and currentIndex are set in
        // both cases.
        QCOMPARE(config.loadFromPreferences(4), parsed);
        QVERIFY(config.isLoaded());
        QCOMPARE(config.currentIndex(), 4);
        QTEST(config.serverResponseTimeoutMs, "serverMs");
        QTEST(config.chunkUploadTimeoutMs, "chunkMs");
        QTEST(config.createNodeRetryCount, "createNode");
        QTEST(config.chunkRetryCount, "chunkRetries");
        QTEST(sizesOf(config), "sizes");
        // The error line carries the raw value and appears only when parsing failed.
        QCOMPARE(capture.contains(QStringLiteral("error parsing setting in .ini file: ") + value), !parsed);
    }

    void missingNumberKeepsValues()
    {
        QVERIFY(useSettings(QByteArray()));
        MwTest::LogCapture capture;
        UploadConfig config;
        // An absent key returns false but is not a parse error. Nothing is logged, the
        // constructor's values stay, and the number is still recorded as the index.
        QVERIFY(!config.loadFromPreferences(1));
        QVERIFY(config.isLoaded());
        QCOMPARE(config.currentIndex(), 1);
        QCOMPARE(config.serverResponseTimeoutMs, qint64(120000));
        QCOMPARE(sizesOf(config), Sizes(6, 10240000));
        QVERIFY(!capture.contains(QStringLiteral("error parsing")));
    }

    void numberOutOfRangeReadsThePreference_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("preference");
        QTest::addColumn<int>("index");
        // A number outside the range makes the config read the user preference UploadConfigIndex
        // instead. A preference that is itself out of range, such as 12 or -3, gives index 0.
        QTest::newRow("-1, preference 2") << -1 << 2 << 2;
        QTest::newRow("11, preference 2") << 11 << 2 << 2;
        QTest::newRow("-1, preference 12") << -1 << 12 << 0;
        QTest::newRow("11, preference -3") << 11 << -3 << 0;
    }

    void numberOutOfRangeReadsThePreference()
    {
        QFETCH(int, number);
        QFETCH(int, preference);
        // Only number 2 is written, so index 2 reads 30 s as 30000 ms, while index 0 gets the
        // 200000 ms that builtInDefaultLoads also reads.
        QVERIFY(useSettings("UploadConfig_2=\"30,60,3,4,5000\"\n"));
        VAppSettings::setUserPreferenceValue(QStringLiteral("UploadConfigIndex"), preference);
        UploadConfig config;
        config.loadFromPreferences(number);
        QTEST(config.currentIndex(), "index");
        QCOMPARE(config.serverResponseTimeoutMs, config.currentIndex() == 2 ? qint64(30000) : qint64(200000));
        // Puts the preference back to 0 so the next row starts from the same state.
        VAppSettings::setUserPreferenceValue(QStringLiteral("UploadConfigIndex"), 0);
    }

    void copyKeepsEverything()
    {
        // Ten elements: 1 s gives 1000 ms, 4 is the chunk retry count, and the six values 5 to 10
        // become the chunk sizes.
        QVERIFY(useSettings("UploadConfig_3=\"1,2,3,4,5,6,7,8,9,10\"\n"));
        UploadConfig config;
        config.loadFromPreferences(3);
        UploadConfig copy(config);
        UploadConfig assigned;
        assigned = config;
        // Both the copy constructor and assignment must carry the index and the loaded flag, not
        // only the values.
        for (const UploadConfig* other : {&copy, &assigned}) {
            QCOMPARE(other->currentIndex(), 3);
            QVERIFY(other->isLoaded());
            QCOMPARE(other->serverResponseTimeoutMs, qint64(1000));
            QCOMPARE(other->chunkRetryCount, 4);
            QCOMPARE(sizesOf(*other), (Sizes{5, 6, 7, 8, 9, 10}));
        }
    }

    void traceDumpOnlyAtTraceLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("dumped");
        QTest::newRow("trace") << int(QsLogging::TraceLevel) << true;
        QTest::newRow("debug") << int(QsLogging::DebugLevel) << false;
    }

    void traceDumpOnlyAtTraceLevel()
    {
        QFETCH(int, level);
        QFETCH(bool, dumped);
        QVERIFY(useSettings("UploadConfig_0=\"200,3600,10,20,1000000,500000\"\n"));
        MwTest::LogCapture capture;
        // The level is set before loading because loadFromPreferences writes the dump itself.
        QsLogging::Logger::instance().setLoggingLevel(static_cast<QsLogging::Level>(level));
        UploadConfig config;
        QVERIFY(config.loadFromPreferences(0));
        // Two lines of 63 dashes frame the dump. All five retry lines show 500000 because the one
        // retry size fills them.
        const QStringList expected{QString(63, QLatin1Char('-')),
                                   QStringLiteral("Config index=0"),
                                   QStringLiteral("Server Response Timeout=200000"),
                                   QStringLiteral("Create Node Retry Count=10"),
                                   QStringLiteral("Chunk Upload Timeout=3600000"),
                                   QStringLiteral("Chunk Size=1000000"),
                                   QStringLiteral("Chunk Size (retry#1)=500000"),
                                   QStringLiteral("Chunk Size (retry#2)=500000"),
                                   QStringLiteral("Chunk Size (retry#3)=500000"),
                                   QStringLiteral("Chunk Size (retry#4)=500000"),
                                   QStringLiteral("Chunk Size (retry#5)=500000"),
                                   QStringLiteral("Chunk Retry Count=20"),
                                   QString(63, QLatin1Char('-'))};
        const QStringList lines = capture.lines();
        QCOMPARE(lines.size(), dumped ? expected.size() : 0);
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines.at(i).trimmed().endsWith(expected.at(i)), qPrintable(lines.at(i)));
    }

private:
    // Holds bin/travlenSettings.ini for useSettings; the folder is removed together with the test
    // object.
    QTemporaryDir mDir;
};

MW_TEST_MAIN(TestUploadConfig)
#include "tst_uploadconfig.moc"
