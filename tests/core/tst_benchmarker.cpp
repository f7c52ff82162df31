/*
 * Checks a benchmarker that reads a plain-text configuration of stopwatch names and report
 * options, is then driven by start and stop calls by name, and writes a report of its stopped
 * stopwatches as text, CSV or HTML. Each test writes its configuration into a temporary folder
 * through writeConfig, builds a benchmarker from that path, and inspects either the counts of
 * stopwatches per status or the report file read back with readAll. The stopwatch itself is
 * checked separately for progress-based estimates, its one-second countdown tick, pausing, copying
 * and reset.
 */
#include <MwTestSupport.h>
#include <VBenchmarker.h>
#include <VStopwatch.h>
#include <VStringUtils.h>

#include <QRegularExpression>

#include <QLabel>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace
{
// Returns the path even when opening fails; the file is closed when it goes out of scope, so the
// text is on disk before the benchmarker reads it.
QString writeConfig(const QTemporaryDir& dir, const QString& text)
{
    const QString path = dir.filePath(QStringLiteral("benchmark-config.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.toUtf8());
    return path;
}

// Gives an empty string when the file cannot be opened.
QString readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}
} // namespace

class TestBenchmarker : public QObject
{
    Q_OBJECT

private slots:
    void configurationLines()
    {
        QTemporaryDir dir;
        VBenchmarker bench(writeConfig(dir, QStringLiteral("; comment\n# comment\n\nNAME = launch test\nOpenMovie\n"
                                                           "InitApp = ignored value\nformat=CSV\na=b=c\n"
                                                           "copy_to_clipboard\nreport_to_log\nappend\nshow_info\n")));
        QCOMPARE(bench.name(), QStringLiteral("launch test"));
        // Lines without "=" and "InitApp = ignored value" name stopwatches, the value being
        // dropped, and the names come back sorted.
        QCOMPARE(bench.stopwatchNames(), QStringList({"", "InitApp", "OpenMovie"}));
        QCOMPARE(bench.reportFormat(), int(VBenchmarker::CsvFormat));
        QVERIFY(bench.copyToClipboard());
        QVERIFY(bench.reportToLog());
        // "copy_to_clipboard" and "report_to_log" alone turn on, while "append" and "show_info"
        // without a value stay off.
        QVERIFY(!bench.append());
        QVERIFY(!bench.showInfo());
        // Format names match regardless of case, and an unknown name gives 0.
        QCOMPARE(VBenchmarker::parseReportFormat(QStringLiteral("Html")), 2);
        QCOMPARE(VBenchmarker::parseReportFormat(QStringLiteral("pdf")), 0);
    }

    void startStopRules()
    {
        QTemporaryDir dir;
        VBenchmarker bench(writeConfig(dir, QStringLiteral("A\nB\nC\n")));
        bench.stop(QStringLiteral("A")); // never started: nothing
        QCOMPARE(bench.count(VStopwatch::NotStarted), 3);
        bench.start(QStringLiteral("A"));
        // An unknown name is ignored, so only A runs.
        bench.start(QStringLiteral("Unknown"));
        QCOMPARE(bench.count(VStopwatch::Running), 1);
        QThread::msleep(20);
        bench.stop(QStringLiteral("A"));
        // Starting A again after it stopped leaves it stopped, so it is measured once.
        bench.start(QStringLiteral("A")); // measured once per run
        QCOMPARE(bench.count(VStopwatch::Stopped), 1);
        QCOMPARE(bench.count(VStopwatch::Running), 0);
    }

    void reports_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("pattern");
        // Text format: a line of 77 dashes on each side and a line per stopped watch; A's 15 ms
        // prints as "0:00".
        QTest::newRow("text") << QStringLiteral("A\nZero\n")
                              << QStringLiteral("^-{77}\nA: 0:00\n-{77}\n$");
        QTest::newRow("text with info")
            << QStringLiteral("name=T\nshow_info=yes\nA\n")
            << QStringLiteral("^-{77}\nBenchmark Test\nTest Name: T\nDate: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\n"
                              "Version: 9\\.8\\.7\\.6\nA: 0:00\n-{77}\n$");
        QTest::newRow("csv without name")
            << QStringLiteral("format=csv\nA\nZero\n")
            << QStringLiteral("^Date,Version,A\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d,9\\.8\\.7\\.6,0:00\n$");
        QTest::newRow("csv with name")
            << QStringLiteral("format=csv\nname=N\nA\n")
            << QStringLiteral("^Name,Date,Version,A\nN,\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d,9\\.8\\.7\\.6,0:00\n$");
        QTest::newRow("html") << QStringLiteral("format=html\nA\n") << QStringLiteral("^<p>A:0:00</p>\n$");
    }
    void reports()
    {
        QFETCH(QString, config);
        QFETCH(QString, pattern);
        // A fixed version lets the patterns match it literally.
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7.6"));
        // "Zero" is started and stopped back to back, so it measures 0 ms and
        // is left out; a run in which the thread lost the processor between
        // the two calls measures more and is repeated.
        QString text;
        for (int attempt = 0; attempt < 50; ++attempt) {
            QTemporaryDir dir;
            const QString report = dir.filePath(QStringLiteral("report.txt"));
            // report_path is appended last, so each attempt writes into its own fresh folder.
            VBenchmarker bench(writeConfig(dir, config + QStringLiteral("report_path=") + report + QLatin1Char('\n')));
            bench.start(QStringLiteral("Zero"));
            bench.stop(QStringLiteral("Zero"));
            bench.start(QStringLiteral("A"));
            QThread::msleep(15);
            bench.stop(QStringLiteral("A"));
            bench.writeReport();
            text = readAll(report);
            if (!text.contains(QLatin1String("Zero")))
                break;
        }
        QVERIFY2(QRegularExpression(pattern).match(text).hasMatch(), qPrintable(text));
    }

    void noStoppedStopwatchWritesNothing()
    {
        QTemporaryDir dir;
        const QString report = dir.filePath(QStringLiteral("report.txt"));
        // A was started but never stopped, so no report file is written.
        VBenchmarker bench(writeConfig(dir, QStringLiteral("A\nreport_path=") + report));
        bench.start(QStringLiteral("A"));
        bench.writeReport();
        QVERIFY(!QFile::exists(report));
        // A default-constructed benchmarker has no stopwatches, so starting a name adds none and
        // writing a report still works.
        VBenchmarker empty;
        empty.start(QStringLiteral("A"));
        empty.writeReport();
        QCOMPARE(empty.count(VStopwatch::NotStarted), 0);
    }

    void appendKeepsEarlierReports()
    {
        QTemporaryDir dir;
        const QString report = dir.filePath(QStringLiteral("report.csv"));
        for (int run = 0; run < 2; ++run) {
            VBenchmarker bench(writeConfig(dir, QStringLiteral("format=csv\nappend=1\nA\nreport_path=") + report));
            bench.start(QStringLiteral("A"));
            QThread::msleep(5);
            bench.stop(QStringLiteral("A"));
            bench.writeReport();
        }
        // Each run builds a new benchmarker with append on, and each appended CSV report repeats
        // its header line.
        QCOMPARE(readAll(report).count(QStringLiteral("Date,Version,A\n")), 2);
    }

    void stopwatchEstimatesAndCountsDown()
    {
        QLabel label;
        label.setText(QStringLiteral("untouched"));
        VStopwatch watch(QStringLiteral("w"));
        QElapsedTimer clock;
        clock.start();
        // Work runs from 100 to 1100, 1000 units in all.
        watch.startWork(100, 1100, &label);
        watch.setCurWork(100); // no progress yet: no estimate
        QCOMPARE(watch.remaining(), qint64(0));
        QThread::msleep(50);
        // 500 of 1000 units done after about 50 ms gives about 50 ms left, bounded above by the
        // time actually taken.
        watch.setCurWork(600); // half done: about as long again as it took so far
        const qint64 taken = clock.elapsed();
        QVERIFY2(watch.remaining() >= 40 && watch.remaining() <= taken + 1,
                 qPrintable(QStringLiteral("%1 after %2 ms").arg(watch.remaining()).arg(taken)));

        VStopwatch countdown(QStringLiteral("c"));
        countdown.startWork(0, 10, &label);
        QThread::msleep(150);
        // 1 of 10 units after 150 ms leaves 9 units, about 9 x 150 = 1350 ms.
        countdown.setCurWork(1); // remaining about 9 x 150 ms
        const qint64 first = countdown.remaining();
        QVERIFY(first > 1000);
        // Calling the ticker directly takes 1000 ms off the estimate and shows the new time in the
        // label.
        QMetaObject::invokeMethod(&countdown, "onTicker");
        QCOMPARE(countdown.remaining(), first - 1000);
        QCOMPARE(label.text(), VStringUtils::timeString(first - 1000));
    }

    void pauseAndCopy()
    {
        VStopwatch watch(QStringLiteral("p"), this);
        watch.start();
        watch.pause();
        QVERIFY(watch.isPaused());
        watch.stop(); // paused: not stopped
        QVERIFY(watch.isPaused());
        watch.setCurWork(5); // progress resumes it
        QVERIFY(watch.isRunning());
        // The copy keeps the name, the running status and the parent of the original.
        const VStopwatch copy(watch);
        QCOMPARE(copy.name(), QStringLiteral("p"));
        QCOMPARE(copy.status(), VStopwatch::Running);
        QCOMPARE(copy.parent(), this);
        watch.reset();
        QCOMPARE(watch.status(), VStopwatch::NotStarted);
    }
};

MW_TEST_MAIN(TestBenchmarker)
#include "tst_benchmarker.moc"
