// Writes LINES log lines from THREADS threads through the program's logger
// (standard error and a log file, each line flushed) and reports lines per
// second. Then checks that every line of the file is whole.
//
//   bench_logging [lines=200000] [threads=4] 2>/dev/null

#include <QsLog.h>
#include <VQsLogger.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Mirrowscape"));
    // A missing argument takes its default, and text that is not a number reads as 0.
    const int lines = argc > 1 ? QByteArray(argv[1]).toInt() : 200000;
    const int threadCount = argc > 2 ? QByteArray(argv[2]).toInt() : 4;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench_log.txt"));
    VQsLogger logger;
    logger.init(path, QsLogging::InfoLevel, 1024LL * 1024 * 1024, QStringLiteral("never-matches"));

    QElapsedTimer timer;
    timer.start();
    QList<QThread*> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The lines are split so that the shares differ by at most one. For example, 10 lines over
        // 4 threads gives 3, 3, 2 and 2.
        const int share = lines / threadCount + (t < lines % threadCount ? 1 : 0);
        // t and share are captured by value, because t changes as the loop goes on.
        threads << QThread::create([t, share] {
            for (int i = 0; i < share; ++i)
                QLOG_INFO() << "worker" << t << "line" << i << QStringLiteral("some message text");
        });
        threads.last()->start();
    }
    // The timer is read only after every thread has been joined, so all the lines are counted in
    // the time.
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;

    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    // A line counts as whole only if the pattern matches it from start to end. A line that was cut
    // or mixed with another falls into broken.
    const QRegularExpression format(QStringLiteral(
        R"re(^ INFO \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} \S+ @ \d+ worker \d+ line \d+ "some message text" $)re"));
    int whole = 0;
    int broken = 0;
    while (!file.atEnd()) {
        // chopped(1) drops the newline that readLine keeps.
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        if (format.match(line).hasMatch())
            ++whole;
        else
            ++broken;
    }
    std::printf("lines=%d threads=%d seconds=%.3f lines_per_second=%.0f whole_lines=%d broken_lines=%d\n", lines,
                threadCount, seconds, lines / seconds, whole, broken);
    // Success needs exactly as many whole lines as were written and none broken, so a lost line or
    // an extra line both fail.
    return (whole == lines && broken == 0) ? 0 : 1;
}
