/*
 * Checks the application's logging by running this same test binary a second time in a child mode,
 * where the logger is set up from command-line arguments and writes one line per level plus one
 * line aimed at the filters. runChild starts that child, keeps the standard-error lines that match
 * kLineFormat and reads the log file back, so most tests compare what reached the file with what
 * reached standard error. Other tests drive the QsLogging singleton in this process with a memory
 * or file destination, check level parsing and the log file's permissions and reset, and exercise
 * VSimpleFileLogger's truncate and append modes.
 */
#include <MwTestSupport.h>
#include <QsLog.h>
#include <QsLogDest.h>
#include <VQsLogger.h>
#include <VSimpleFileLogger.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>

namespace
{
// Matches one finished log line: the level padded to five characters, a timestamp with
// milliseconds, this file's path, the source line after @, then the message and a trailing blank.
// runChild uses it to drop any other standard-error output, and several tests use it to check each
// line's layout.
const QRegularExpression kLineFormat(QStringLiteral(
    R"(^(TRACE|DEBUG| INFO| WARN|ERROR|FATAL) \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} tests/core/tst_logging\.cpp @ \d+ .* $)"));

// Keeps the lines handed to it, for tests that look at the logger alone.
class MemoryDestination : public QsLogging::Destination
{
public:
    void write(const QString& message) override { lines << message; }
    QStringList lines;
};

// The child mode: set the logger up as the program does and write one line
// per level plus two lines for the filters.
int runLogChild(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    MwTest::setApplicationIdentity();
    // argv[2] to argv[4] are the path, the numeric level and the blank-separated filter text that
    // runChild passes; main only enters here with at least five arguments.
    const QString path = QString::fromLocal8Bit(argv[2]);
    const auto level = QsLogging::Level(QByteArray(argv[3]).toInt());
    const QString filters = QString::fromLocal8Bit(argv[4]);
    VQsLogger logger;
    // 102400 is the size that the 200000-byte row of everyStartBeginsAnEmptyLog goes over as its
    // cap.
    logger.init(path, level, 102400, filters);
    QLOG_TRACE() << "trace line";
    QLOG_DEBUG() << "debug line";
    QLOG_INFO() << "info line" << 42;
    QLOG_WARN() << "warn line";
    QLOG_ERROR() << "error line";
    QLOG_FATAL() << "fatal line";
    // Its message contains modules/camera, so it is the one line the filter rows in
    // levelAndFilters drop.
    QLOG_INFO() << "camera line modules/camera/CameraList.cpp";
    return 0;
}

} // namespace

// Below the child's lines: their line numbers are part of the expected output.
#include <sys/stat.h>

namespace
{
struct ChildRun
{
    QStringList fileLines;
    QStringList stderrLogLines;
};

// Reruns this binary in child mode and waits up to 20 seconds for it. A path shorter than three
// characters is read back from VQsLogger::logFilePath(), because the child falls back to the
// default file then; if the file can't be opened, fileLines stays empty and the tests' size checks
// fail.
ChildRun runChild(const QString& path, int level, const QString& filters)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--log-child"), path, QString::number(level), filters});
    child.start();
    child.waitForFinished(20000);
    ChildRun run;
    const QStringList errLines = QString::fromLocal8Bit(child.readAllStandardError()).split(QLatin1Char('\n'));
    for (const QString& line : errLines) {
        if (kLineFormat.match(line).hasMatch())
            run.stderrLogLines << line;
    }
    QFile file(path.size() < 3 ? VQsLogger::logFilePath() : path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        run.fileLines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// Counts calls to countedMessage, so levelTestSkipsBuildingTheMessage can tell whether a log
// statement's operands were evaluated at all.
int gEvaluations = 0;
QString countedMessage()
{
    ++gEvaluations;
    return QStringLiteral("evaluated");
}
} // namespace

class TestLogging : public QObject
{
    Q_OBJECT

private slots:
    void fileAndStandardErrorGetTheSameLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("deep/er/app_log.txt"));
        // Level 0 lets every line through, giving the six level lines and the camera line in the
        // order runLogChild writes them; the nested directories don't exist yet in the fresh
        // temporary directory, so the logger must create them.
        const ChildRun run = runChild(path, 0, QString());
        QCOMPARE(run.fileLines.size(), 7);
        QCOMPARE(run.fileLines, run.stderrLogLines);
        for (const QString& line : run.fileLines)
            QVERIFY2(kLineFormat.match(line).hasMatch(), qPrintable(line));
        // Index 2 is the info line; INFO and WARN carry a leading blank to fill five characters.
        QVERIFY(run.fileLines.at(2).startsWith(QStringLiteral(" INFO ")));
        // The number after @ is the source line of the QLOG_INFO call in runLogChild, and 42 is
        // the value streamed after its text, so adding or removing lines above that call means
        // changing this string.
        QVERIFY(run.fileLines.at(2).endsWith(QStringLiteral(" @ 41 info line 42 ")));
        QVERIFY(run.fileLines.at(3).startsWith(QStringLiteral(" WARN ")));
        QVERIFY(run.fileLines.at(5).startsWith(QStringLiteral("FATAL ")));
    }

    void levelAndFilters_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"trace", "debug", "info", "warn", "error", "fatal", "camera"};
        // Level 4 keeps only the error and fatal lines.
        QTest::newRow("errors only") << 4 << QString() << QStringList{"error", "fatal"};
        // The camera line contains modules/camera and is dropped, while VHttp.cpp matches no line
        // here, so the first six entries of all remain.
        QTest::newRow("filter drops matching lines only")
            << 0 << QStringLiteral("VHttp.cpp modules/camera") << QStringList(all.mid(0, 6));
        // Leading, trailing and doubled blanks must not yield an empty filter, which would drop
        // every line; the result equals the row above.
        QTest::newRow("stray blanks give no empty filter")
            << 0 << QStringLiteral(" VHttp.cpp  modules/camera ") << QStringList(all.mid(0, 6));
        // Level 2 starts at info, so all.mid(2) gives info through fatal plus the camera line.
        QTest::newRow("filter matching nothing") << 2 << QStringLiteral("nothing-matches") << QStringList(all.mid(2));
    }
    void levelAndFilters()
    {
        QFETCH(int, level);
        QFETCH(QString, filters);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const ChildRun run = runChild(dir.filePath(QStringLiteral("log.txt")), level, filters);
        QStringList words;
        for (const QString& line : run.fileLines)
            words << line.section(QStringLiteral(" @ "), 1).section(QLatin1Char(' '), 1, 1);
        QCOMPARE(words, expected);
        // Standard error must get exactly the lines the file gets, also when level and filters
        // drop some.
        QCOMPARE(run.stderrLogLines, run.fileLines);
    }

    void everyStartBeginsAnEmptyLog_data()
    {
        QTest::addColumn<int>("oldSize");
        QTest::newRow("small log is emptied") << 5000;
        QTest::newRow("log over the cap is deleted") << 200000;
    }
    void everyStartBeginsAnEmptyLog()
    {
        QFETCH(int, oldSize);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(oldSize, 'x'));
        }
        // Level 4 writes only the error and fatal lines, so two lines with no x in them show the
        // old contents are gone, whether the old file was under or over the cap.
        const ChildRun run = runChild(path, 4, QString());
        QCOMPARE(run.fileLines.size(), 2);
        QVERIFY(!run.fileLines.join(QString()).contains(QLatin1Char('x')));
    }

    // The log holds e-mail addresses and user ids: only its owner reads it,
    // also when an older run left a log that others could read.
    void logFileIsTheOwnersAlone_data()
    {
        QTest::addColumn<int>("oldMode");
        QTest::newRow("new log") << -1;
        QTest::newRow("older log 0644") << 0644;
        QTest::newRow("older log 0666") << 0666;
    }
    void logFileIsTheOwnersAlone()
    {
        QFETCH(int, oldMode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        const QByteArray nativePath = QFile::encodeName(path);
        // -1 means no earlier log; otherwise an empty file is created and its mode widened before
        // the child runs.
        if (oldMode >= 0) {
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
            QCOMPARE(::chmod(nativePath.constData(), mode_t(oldMode)), 0);
        }
        // The child inherits umask 0, so a file created with default permissions would be readable
        // by all; getting 0600 shows the logger sets the mode itself. The parent's umask is
        // restored once the child has finished.
        const mode_t previous = ::umask(0);
        const ChildRun run = runChild(path, 4, QString());
        ::umask(previous);
        QCOMPARE(run.fileLines.size(), 2);
        struct stat info;
        QCOMPARE(::stat(nativePath.constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
    }

    void shortPathSelectsTheDefaultFile()
    {
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                 + QStringLiteral("/Mirrowscape_log.txt");
        QCOMPARE(VQsLogger::logFilePath(), expected);
        // Removed first so that its existence afterwards shows the child created it.
        QFile::remove(expected);
        // "ab" is shorter than three characters, so the child falls back to the default file,
        // which runChild also reads for such a path.
        const ChildRun run = runChild(QStringLiteral("ab"), 4, QString());
        QVERIFY(QFile::exists(expected));
        QCOMPARE(run.fileLines.size(), 2);
    }

    void levelTestSkipsBuildingTheMessage()
    {
        // The logger is a process-wide singleton; destinations added here must be removed before
        // this test returns.
        auto& logger = QsLogging::Logger::instance();
        MemoryDestination memory;
        logger.addDestination(&memory);
        logger.setLoggingLevel(QsLogging::ErrorLevel);
        gEvaluations = 0;
        // At ErrorLevel a warn statement must not evaluate its operands, so countedMessage is
        // never called and nothing is written.
        QLOG_WARN() << countedMessage();
        QCOMPARE(gEvaluations, 0);
        QVERIFY(memory.lines.isEmpty());
        logger.setLoggingLevel(QsLogging::TraceLevel);
        QLOG_TRACE() << countedMessage();
        QCOMPARE(gEvaluations, 1);
        QCOMPARE(memory.lines.size(), 1);
        // The destination lives on this stack frame, so it must leave the singleton before it is
        // destroyed.
        logger.removeAllDestinations();
    }

    void parseLogLevel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level");
        // Parsing ignores case: mixed case still gives 3.
        QTest::newRow("WaRn") << "WaRn" << 3;
        QTest::newRow("fatal") << "fatal" << 5;
        QTest::newRow("INFO") << "INFO" << 2;
        // Unknown and empty text both fall back to 0, the trace level.
        QTest::newRow("unknown") << "loud" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void parseLogLevel()
    {
        QFETCH(QString, text);
        QFETCH(int, level);
        QCOMPARE(int(QsLogging::parseLogLevel(text)), level);
    }

    void linesFromManyThreadsNeverInterleave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("threads.txt"));
        auto& logger = QsLogging::Logger::instance();
        {
            // removeAllDestinations runs before this scope ends, so the logger never holds the
            // destination after it is destroyed, and the file is closed before being read back
            // below.
            QsLogging::FileDestination file(path);
            logger.addDestination(&file);
            logger.setLoggingLevel(QsLogging::InfoLevel);
            QList<QThread*> threads;
            // Four threads of 2000 lines each give the 8000 lines counted below.
            for (int t = 0; t < 4; ++t) {
                threads << QThread::create([t] {
                    for (int i = 0; i < 2000; ++i)
                        QLOG_INFO() << "thread" << t << "line" << i << QStringLiteral("payload-%1").arg(i);
                });
                threads.last()->start();
            }
            for (QThread* thread : threads) {
                QVERIFY(thread->wait(30000));
                delete thread;
            }
            logger.removeAllDestinations();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 8000);
        // The QString argument shows up quoted; its number must equal the line number of the same
        // statement, so a line mixed from two threads' writes fails to match or has differing
        // numbers.
        static const QRegularExpression body(QStringLiteral(R"re(thread \d line (\d+) "payload-(\d+)" $)re"));
        for (const QString& line : lines) {
            QVERIFY2(kLineFormat.match(line).hasMatch(), qPrintable(line));
            const auto match = body.match(line);
            QVERIFY2(match.hasMatch() && match.captured(1) == match.captured(2), qPrintable(line));
        }
    }

    void simpleFileLogger()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        {
            VSimpleFileLogger closed;
            closed.setPath(path);
            // No earlier write has opened the file and false doesn't open it, so no file appears.
            closed.write(QStringLiteral("never"), false);
        }
        QVERIFY(!QFile::exists(path));
        {
            VSimpleFileLogger first;
            first.setPath(path);
            // Without setAppend the first write truncates the file.
            first.write(QStringLiteral("one"));
            first.write(QStringLiteral("two"), false); // open now, so written
        }
        {
            VSimpleFileLogger appending;
            appending.setPath(path);
            // Appending keeps the two lines of the run before.
            appending.setAppend(true);
            appending.write(QStringLiteral("three"));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("one\ntwo\nthree\n"));
        {
            VSimpleFileLogger truncating;
            truncating.setPath(path);
            // A new logger without setAppend starts the file over, so only fresh remains.
            truncating.write(QStringLiteral("fresh"));
        }
        // The file is still open from the read above; seeking back rereads what the last logger
        // left.
        file.seek(0);
        QCOMPARE(file.readAll(), QByteArray("fresh\n"));
    }
};

int main(int argc, char* argv[])
{
    // Checked before any application object exists, since the child builds its own
    // QCoreApplication in runLogChild.
    if (argc >= 5 && std::strcmp(argv[1], "--log-child") == 0)
        return runLogChild(argc, argv);
    QApplication app(argc, argv);
    MwTest::setApplicationIdentity();
    TestLogging tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_logging.moc"
