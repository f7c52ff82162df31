/*
 * Exercises the usage tracker through its one shared instance: counting and setting values, saving
 * them as one text line per entry, reading such lines back, counting from several threads at once,
 * and posting the saved file to a local HTTP test server. init() clears the tracker before every
 * slot, so no count carries over from one test to the next. Each saved file is read back as its
 * lines, so the whole layout can be compared in one step. The upload tests initialise application
 * settings before sending, and the timeout test writes its own settings file so that a silent
 * server is given up on quickly.
 */
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <VAppSettings.h>
#include <VEventTracker.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace
{
// Drops empty parts, so the trailing newline of the last line adds no empty entry to the
// comparison.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Truncates first, so the file holds exactly the given bytes and can serve as a hand-written input
// for loadData.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}
} // namespace

class TestEventTracker : public QObject
{
    Q_OBJECT

private:
    VEventTracker* tracker() { return VEventTracker::instance(); }

private slots:
    // Runs before each test slot; without it, counters from earlier slots would add up in later
    // comparisons.
    void init() { tracker()->clearForTesting(); }

    void emptyFileHoldsTheVersionLine()
    {
        QTemporaryDir dir;
        // The "sub" folder does not exist in a fresh temporary dir, so a successful save means
        // saveData made the folder.
        const QString path = dir.filePath(QStringLiteral("sub/usage.dat"));
        QVERIFY(tracker()->saveData(path));
        // Even with nothing recorded, the version line is written, tagged "u" like any unsigned
        // value.
        QCOMPARE(fileLines(path), QStringList{"u,FileVersion=1"});
    }

    void saveWritesCountersThenValuesInKeyOrder()
    {
        tracker()->incrementCounter(QStringLiteral("b"));
        tracker()->incrementCounter(QStringLiteral("B"), 3);
        tracker()->incrementCounter(QStringLiteral("b"));
        tracker()->setValue(QStringLiteral("flag"), true);
        tracker()->setValue(QStringLiteral("Count"), 7);
        tracker()->setValue(QStringLiteral("big"), 5u);
        tracker()->setValue(QStringLiteral("ratio"), 0.25);
        tracker()->setValue(QStringLiteral("name"), QStringLiteral("Mirrowscape"));
        tracker()->setValue(QStringLiteral("list"), QStringList{"x"}); // dropped
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("usage.dat"));
        QVERIFY(tracker()->saveData(path));
        // Layout after the version line: counters ("c") come first, then values, each group sorted
        // by key with capitals first ("B" before "b", "Count" before "big"); the tag gives the
        // type: d int, u unsigned, b bool, s string, f double. "b" was counted twice, so 2.
        QCOMPARE(fileLines(path), QStringList({"u,FileVersion=1", "c,B=3", "c,b=2", "d,Count=7", "u,big=5",
                                               "b,flag=1", "s,name=Mirrowscape", "f,ratio=0.25"}));
    }

    void lineBreaksCannotInjectLines()
    {
        // Embeds both "\n" and "\r\n" in a value, the second followed by text shaped like a
        // counter line.
        tracker()->setValue(QStringLiteral("Note"), QStringLiteral("a\nc,Injected=99\r\nb"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("usage.dat"));
        QVERIFY(tracker()->saveData(path));
        const QStringList lines = fileLines(path);
        // Only the version line and the note's one line, so neither break started a line of its
        // own.
        QCOMPARE(lines.size(), 2);
        // Cleared before loading, so the counter check sees only what the file itself yields.
        tracker()->clearForTesting();
        QVERIFY(tracker()->loadData(path));
        QCOMPARE(tracker()->counter(QStringLiteral("Injected")), 0u);
    }

    void readingLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("usage.dat"));
        // Mixes good and malformed lines: an upper-case tag, an unknown tag "x", a value holding a
        // second '=', a counter that is no number, an empty string value, a line with no '=', a
        // blank line, and bools written "yes" and "0".
        writeFile(path, "u,FileVersion=1\nC,Key=5\nx,Other=5\ns,Note=a=b\nc,Bad=abc\ns,Empty=\nnoequals\n\nb,On=yes\n"
                        "b,Off=0\nf,Pi=3.5\n");
        tracker()->incrementCounter(QStringLiteral("Key"), 2); // counts from earlier runs add up
        // Key already holds 2 here; the "C" line is still taken as a counter, and the file's 5
        // replaces the 2 instead of giving 7.
        QVERIFY(tracker()->loadData(path));
        QCOMPARE(tracker()->counter(QStringLiteral("Key")), 5u); // a key read again replaces
        // Counting resumes from the loaded value: 5 + 1 = 6.
        tracker()->incrementCounter(QStringLiteral("Key"));
        QCOMPARE(tracker()->counter(QStringLiteral("Key")), 6u);
        QCOMPARE(tracker()->counter(QStringLiteral("Other")), 0u);
        // Only the first '=' splits key from value, so "a=b" stays whole as the value.
        QCOMPARE(tracker()->value(QStringLiteral("Note")).toString(), QStringLiteral("a=b"));
        QCOMPARE(tracker()->counter(QStringLiteral("Bad")), 0u);
        // An empty string leaves no value at all, so the variant is invalid, not an empty string.
        QVERIFY(!tracker()->value(QStringLiteral("Empty")).isValid());
        QCOMPARE(tracker()->value(QStringLiteral("On")).toBool(), true);
        QCOMPARE(tracker()->value(QStringLiteral("Off")).toBool(), false);
        QCOMPARE(tracker()->value(QStringLiteral("Pi")).toDouble(), 3.5);
        // The version line is loaded like any other "u" line, so its type is unsigned int.
        QCOMPARE(tracker()->value(QStringLiteral("FileVersion")).userType(), int(QMetaType::UInt));
        QVERIFY(!tracker()->loadData(dir.filePath(QStringLiteral("missing.dat"))));
    }

    // 4 threads each add 5000 to one counter; any lost update under contention leaves the total
    // below 4 × 5000 = 20000.
    void countersFromManyThreads()
    {
        QList<QThread*> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([this] {
                for (int i = 0; i < 5000; ++i)
                    tracker()->incrementCounter(QStringLiteral("NumOfChunkRetry1"));
            });
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            // A 20-second cap per thread makes a hang fail the test instead of blocking it.
            QVERIFY(thread->wait(20000));
            delete thread;
        }
        QCOMPARE(tracker()->counter(QStringLiteral("NumOfChunkRetry1")), 20000u);
    }

    // The status is always 200, so success rests on the reply text alone: surrounding blanks and a
    // line feed are ignored, case does not matter, and nothing after a zero byte counts, but
    // "okay" is no "ok".
    void upload_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("succeeded");
        QTest::newRow("blanks OK line feed") << QByteArray("  OK\n") << true;
        QTest::newRow("ok then zero byte") << QByteArray("ok\0junk", 7) << true;
        QTest::newRow("okay") << QByteArray("okay") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void upload()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, succeeded);
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        MwTest::TestServer server;
        QVERIFY(server.start());
        // Answers POST on /feedback/ with status 200 and the row's reply.
        server.setRoute("POST", QStringLiteral("/feedback/"), MwTest::HttpRoute::text(200, reply));
        tracker()->incrementCounter(QStringLiteral("ApplicationLaunches"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("usage.dat"));
        QVERIFY(tracker()->saveData(path));
        QCOMPARE(tracker()->sendData(server.url(QStringLiteral("/feedback/")), path), succeeded);
        const MwTest::RecordedRequest request = server.lastRequest();
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
        // The token goes as its own form part with 8bit transfer encoding and CRLF framing.
        QVERIFY(request.body.contains("name=\"token\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\nplaceholder-tok\r\n"));
        // The file part carries the saved file byte for byte.
        QVERIFY(request.body.contains("u,FileVersion=1\nc,ApplicationLaunches=1\n"));
        // The token part must come before the file part in the body.
        QVERIFY(request.body.indexOf("name=\"token\"") < request.body.indexOf("name=\"file\""));
    }

    void silentServerEndsWithinTheTimeout()
    {
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("shared.ini"));
        // A response timeout setting of 1 in the shared settings file read below.
        writeFile(shared, "[General]\nTravlenComCheckResponseTimeout=1\n");
        // Reset first, so the settings are read again from this file.
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QString(), shared, qApp);
        MwTest::TestServer server;
        QVERIFY(server.start());
        // The silent route never answers, so sendData can end only through its timeout.
        server.setRoute(QStringLiteral("/feedback/"), MwTest::HttpRoute::silent());
        const QString path = dir.filePath(QStringLiteral("usage.dat"));
        QVERIFY(tracker()->saveData(path));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!tracker()->sendData(server.url(QStringLiteral("/feedback/")), path));
        // 4000 ms bounds the wait, well above the configured timeout yet far below a hang.
        QVERIFY(timer.elapsed() < 4000);
        // A file that does not exist makes sendData fail.
        QVERIFY(!tracker()->sendData(server.url(QStringLiteral("/feedback/")), dir.filePath(QStringLiteral("no"))));
        // Keeps the short timeout from reaching later tests.
        VAppSettings::resetForTesting();
    }
};

MW_TEST_MAIN(TestEventTracker)
#include "tst_veventtracker.moc"
