#include "AppTestMain.h"

#include <VAppSettings.h>
#include <VEventTracker.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

// The usage-statistics data file and the usage identifier.
class TestUsage : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    static bool write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }

private slots:
    void initTestCase() { QVERIFY(mDir.isValid()); }

    void identifierAndPrivateFile()
    {
        VUsageTracking::initUsageTracking();
        QString path;
        QString guid;
        VUsageTracking::getUsageTrackingSettings(path, guid);
        QVERIFY(!QUuid(guid).isNull());
        QVERIFY(!guid.contains(QLatin1Char('{')));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("usage.dat"));
        QCOMPARE(QFileInfo(path).absolutePath(), VUsageTracking::usageDataDirectoryPath());
        // The folder is the user's own, not the shared temporary folder.
        QVERIFY(!path.startsWith(QDir::tempPath() + QLatin1Char('/')));
        QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(VEventTracker::instance()->value(QStringLiteral("uid")).toString(), guid);
        // A second start keeps the identifier and the file.
        VUsageTracking::initUsageTracking();
        QString path2;
        QString guid2;
        VUsageTracking::getUsageTrackingSettings(path2, guid2);
        QCOMPARE(guid2, guid);
        QCOMPARE(path2, path);
    }

    void savedFileFormat()
    {
        VEventTracker* tracker = VEventTracker::instance();
        tracker->setValue(QStringLiteral("uid"), QStringLiteral("u-1"));
        tracker->setValue(QStringLiteral("Flag"), true);
        tracker->setValue(QStringLiteral("Count"), -3);
        tracker->setValue(QStringLiteral("Size"), 7u);
        tracker->setValue(QStringLiteral("Ratio"), 0.25);
        tracker->setValue(QStringLiteral("Date"), QDate(2020, 1, 1)); // not a kept type
        tracker->incrementCounter(QStringLiteral("b"), 2);
        tracker->incrementCounter(QStringLiteral("B"), 1);
        const QString path = mDir.filePath(QStringLiteral("format.dat"));
        QVERIFY(tracker->saveData(path));
        QCOMPARE(readAll(path), QByteArray("u,FileVersion=1\n"
                                           "c,B=1\n"
                                           "c,b=2\n"
                                           "d,Count=-3\n"
                                           "b,Flag=1\n"
                                           "f,Ratio=0.25\n"
                                           "u,Size=7\n"
                                           "s,uid=u-1\n"));
    }

    void lineBreaksCannotAddLines()
    {
        VEventTracker* tracker = VEventTracker::instance();
        tracker->setValue(QStringLiteral("Note"), QStringLiteral("a\nc,Injected=99\r\nb"));
        const QString path = mDir.filePath(QStringLiteral("breaks.dat"));
        QVERIFY(tracker->saveData(path));
        const QList<QByteArray> lines = readAll(path).split('\n');
        for (const QByteArray& line : lines)
            QVERIFY2(!line.startsWith("c,Injected"), line.constData());
        QVERIFY(tracker->loadData(path));
        QCOMPARE(tracker->counter(QStringLiteral("Injected")), 0u);
    }

    void readingLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("isCounter");
        QTest::newRow("capital letter") << QByteArray("C,KeyA=5") << "KeyA" << QVariant(5u) << true;
        QTest::newRow("unparsable counter") << QByteArray("c,KeyB=abc") << "KeyB" << QVariant(0u) << true;
        QTest::newRow("equals in value") << QByteArray("s,Note2=a=b") << "Note2" << QVariant("a=b") << false;
        QTest::newRow("flag 0") << QByteArray("b,F0=0") << "F0" << QVariant(false) << false;
        QTest::newRow("flag other") << QByteArray("b,F1=yes") << "F1" << QVariant(true) << false;
        QTest::newRow("unknown letter") << QByteArray("x,KeyX=5") << "KeyX" << QVariant() << false;
        QTest::newRow("empty value") << QByteArray("s,Empty=") << "Empty" << QVariant() << false;
        QTest::newRow("no equals") << QByteArray("s,NoEquals") << "NoEquals" << QVariant() << false;
    }

    void readingLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, isCounter);
        const QString path = mDir.filePath(QStringLiteral("line.dat"));
        QVERIFY(write(path, "u,FileVersion=1\n\n" + line + "\n"));
        VEventTracker* tracker = VEventTracker::instance();
        QVERIFY(tracker->loadData(path));
        if (isCounter)
            QCOMPARE(tracker->counter(key), value.toUInt());
        else
            QCOMPARE(tracker->value(key), value);
    }

    void countersAddUpAcrossRuns()
    {
        VEventTracker* tracker = VEventTracker::instance();
        const QString path = mDir.filePath(QStringLiteral("runs.dat"));
        QVERIFY(write(path, "u,FileVersion=1\nc,Runs=4\n"));
        QVERIFY(tracker->loadData(path));
        tracker->incrementCounter(QStringLiteral("Runs"), 1);
        QCOMPARE(tracker->counter(QStringLiteral("Runs")), 5u);
        QVERIFY(!tracker->loadData(mDir.filePath(QStringLiteral("absent.dat"))));
    }

    void countersFromWorkerThreads()
    {
        VEventTracker* tracker = VEventTracker::instance();
        const uint before = tracker->counter(QStringLiteral("Threads"));
        QList<QThread*> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([tracker] {
                for (int i = 0; i < 5000; ++i)
                    tracker->incrementCounter(QStringLiteral("Threads"), 1);
            });
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        QCOMPARE(tracker->counter(QStringLiteral("Threads")), before + 20000u);
    }

    void optedOutDeletesTheFile()
    {
        VUsageTracking::initUsageTracking();
        QString path;
        QString guid;
        VUsageTracking::getUsageTrackingSettings(path, guid);
        QVERIFY(write(path, "u,FileVersion=1\nc,Old=3\n"));
        VEventTracker::instance()->mTrackingEnabled = false;
        VUsageTracking::uploadUsageTracking();
        QVERIFY(!QFileInfo::exists(path));
        VEventTracker::instance()->mTrackingEnabled = true;
    }
};

MW_APP_TEST_MAIN(TestUsage)

#include "tst_usage.moc"
