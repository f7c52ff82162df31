#include "FileCopyWithProgress.h"
#include <VWorkerThreads.h>
#include "MwTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTemporaryDir>

#include <cstdio>

namespace
{
using Report = QPair<qint64, qint64>;

QByteArray pattern(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (int i = 0; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// Reports expected for a copy in chunks: after the first chunk, then after
// every 101 further ones, none for the rest.
QList<Report> expectedReports(qint64 size, qint64 chunk)
{
    QList<Report> reports;
    qint64 chunks = 0;
    qint64 last = 0;
    for (qint64 done = 0; done < size;) {
        done = qMin(size, done + chunk);
        ++chunks;
        if (chunks % 101 == 1) {
            reports.append({done - last, done});
            last = done;
        }
    }
    return reports;
}

// The reads of this program that wait as a medium that slows down after a
// fast start (tests/support/slow_reads.c, linked in): those of files whose
// path holds the marker, past their first fastBytes, at bytesPerSecond.
// Every name is set before a copy runs, so that later a value only changes
// under a name a reading thread may look up.
void setSlowReads(const QByteArray& marker, qint64 fastBytes = 0, qint64 bytesPerSecond = 0,
                  const QString& progress = QString(), bool noCopyRange = false)
{
    qputenv("MW_SLOW_READS_MARKER", marker);
    qputenv("MW_SLOW_READS_FAST", QByteArray::number(fastBytes));
    qputenv("MW_SLOW_READS_RATE", QByteArray::number(bytesPerSecond));
    qputenv("MW_SLOW_READS_PROGRESS", QFile::encodeName(progress));
    qputenv("MW_SLOW_READS_NO_COPY_RANGE", noCopyRange ? "1" : "0");
}

// How far into its file the last slow read asked to read, and by which
// call, as the slow reads record it.
QPair<qint64, QByteArray> slowReadAsked(const QString& progress)
{
    QFile file(progress);
    const QList<QByteArray> words = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().split(' ')
                                                                   : QList<QByteArray>();
    if (words.size() != 2)
        return {0, QByteArray()};
    return {words.at(0).toLongLong(), words.at(1)};
}
} // namespace

class tst_FileCopyWithProgress : public QObject
{
    Q_OBJECT

private:
    QString writeSource(qint64 size)
    {
        const QString path = mDir.filePath(QStringLiteral("source.bin"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(pattern(size));
        return path;
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Files in the folder other than the source and the given names.
    QStringList strayFiles(const QStringList& expected)
    {
        QStringList names = QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("source.bin"));
        for (const QString& name : expected)
            names.removeAll(name);
        return names;
    }

    QTemporaryDir mDir;
    QTemporaryDir mProgressDir;

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(mProgressDir.isValid());
        setSlowReads(QByteArray());
    }

    void cleanup()
    {
        FileCopyWithProgress::setBlockWrittenHookForTesting(nullptr);
        for (const QString& name : QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(mDir.filePath(name));
    }

    void copiesAndReports_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("chunk");
        QTest::addColumn<QList<Report>>("reports");
        QTest::newRow("empty") << qint64(0) << qint64(1024) << QList<Report>();
        QTest::newRow("5 chunks") << qint64(5 * 1024) << qint64(1024) << QList<Report>{{1024, 1024}};
        QTest::newRow("102 chunks") << qint64(102 * 1024) << qint64(1024)
                                    << QList<Report>{{1024, 1024}, {101 * 1024, 102 * 1024}};
        QTest::newRow("102 chunks and a part") << qint64(102 * 1024 + 300) << qint64(1024)
                                               << QList<Report>{{1024, 1024}, {101 * 1024, 102 * 1024}};
        QTest::newRow("short first chunk") << qint64(700) << qint64(1024) << QList<Report>{{700, 700}};
        QTest::newRow("many blocks") << qint64(3 * 1024 * 1024 + 77) << qint64(1024)
                                     << expectedReports(3 * 1024 * 1024 + 77, 1024);
        QTest::newRow("chunk not dividing a block") << qint64(2 * 1024 * 1024 + 5) << qint64(1000)
                                                    << expectedReports(2 * 1024 * 1024 + 5, 1000);
        QTest::newRow("chunk larger than a block") << qint64(5 * 1024 * 1024) << qint64(2 * 1024 * 1024)
                                                   << QList<Report>{{2 * 1024 * 1024, 2 * 1024 * 1024}};
    }

    void copiesAndReports()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, chunk);
        QFETCH(QList<Report>, reports);
        const QString source = writeSource(size);
        const QString destination = mDir.filePath(QStringLiteral("copy.bin"));
        FileCopyWithProgress copy(source, destination, chunk);
        QList<Report> seen;
        connect(&copy, &FileCopyWithProgress::bytesWritten, this,
                [&seen](qint64 bytes, qint64 total) { seen.append({bytes, total}); }, Qt::DirectConnection);
        QCOMPARE(copy.result(), 0);
        VWorkerThreads::start(&copy);
        QVERIFY(copy.wait(20000));
        QCOMPARE(copy.result(), 1);
        QCOMPARE(seen, reports);
        QVERIFY(QFile::exists(destination));
        QVERIFY(contents(destination) == contents(source));
        QCOMPARE(strayFiles({QStringLiteral("copy.bin")}), QStringList());
    }

    void copiesAcrossFileSystems()
    {
        // A source on another file system takes the buffered path.
        if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no /dev/shm");
        QTemporaryFile source(QStringLiteral("/dev/shm/mw-copy-XXXXXX"));
        QVERIFY(source.open());
        const QByteArray bytes = pattern(3 * 1024 * 1024 + 11);
        source.write(bytes);
        source.close();
        const QString destination = mDir.filePath(QStringLiteral("copy.bin"));
        FileCopyWithProgress copy(source.fileName(), destination, 1024);
        QSignalSpy reports(&copy, &FileCopyWithProgress::bytesWritten);
        VWorkerThreads::start(&copy);
        QVERIFY(copy.wait(10000));
        QCOMPARE(copy.result(), 1);
        QCOMPARE(reports.count(), expectedReports(bytes.size(), 1024).size());
        QVERIFY(contents(destination) == bytes);
    }

    void overwritesAnExistingDestination()
    {
        const QString source = writeSource(4000);
        const QString destination = mDir.filePath(QStringLiteral("copy.bin"));
        QFile old(destination);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'o'));
        old.close();
        FileCopyWithProgress copy(source, destination, 1024);
        VWorkerThreads::start(&copy);
        QVERIFY(copy.wait(30000));
        QCOMPARE(copy.result(), 1);
        QVERIFY(contents(destination) == contents(source));
    }

    void abortBeforeTheFirstChunk_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new destination") << false;
        QTest::newRow("existing destination kept") << true;
    }

    void abortBeforeTheFirstChunk()
    {
        QFETCH(bool, existing);
        const QString source = writeSource(50 * 1024);
        const QString destination = mDir.filePath(QStringLiteral("copy.bin"));
        if (existing) {
            QFile old(destination);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        FileCopyWithProgress copy(source, destination, 1024);
        QSignalSpy reports(&copy, &FileCopyWithProgress::bytesWritten);
        copy.abort();
        VWorkerThreads::start(&copy);
        QVERIFY(copy.wait(30000));
        QCOMPARE(copy.result(), 6);
        QCOMPARE(reports.count(), 0);
        QCOMPARE(QFile::exists(destination), existing);
        if (existing)
            QCOMPARE(contents(destination), QByteArray("old contents"));
        QCOMPARE(strayFiles(existing ? QStringList{QStringLiteral("copy.bin")} : QStringList()), QStringList());
    }

    void abortDuringTheCopyLeavesNoPartialFile()
    {
        const QString source = writeSource(8 * 1024 * 1024);
        const QString destination = mDir.filePath(QStringLiteral("copy.bin"));
        FileCopyWithProgress copy(source, destination, 1024);
        int reports = 0;
        // Abort from the copy thread at the first report, so the copy is
        // surely under way and surely not finished.
        connect(&copy, &FileCopyWithProgress::bytesWritten, this, [&copy, &reports](qint64, qint64) {
            if (++reports == 1)
                copy.abort();
        }, Qt::DirectConnection);
        VWorkerThreads::start(&copy);
        QVERIFY(copy.wait(10000));
        QCOMPARE(copy.result(), 6);
        QVERIFY(reports >= 1);
        QVERIFY(!QFile::exists(destination));
        QCOMPARE(strayFiles({}), QStringList());
    }

    // A stop while the copy reads a source that slowed down after a fast
    // start (a card, a share on a slow line: 20 KB a second after its first
    // MiB), in the kernel or through a buffer, by abort() or by the
    // thread's own stop: the copy hears it within about a second, ends
    // aborted, and leaves nothing behind.
    void stopDuringASlowPartIsHeardAtOnce_data()
    {
        QTest::addColumn<bool>("inKernel");
        QTest::addColumn<bool>("byAbort");
        QTest::newRow("in the kernel, abort") << true << true;
        QTest::newRow("in the kernel, thread asked to stop") << true << false;
        QTest::newRow("through a buffer, abort") << false << true;
        QTest::newRow("through a buffer, thread asked to stop") << false << false;
    }

    void stopDuringASlowPartIsHeardAtOnce()
    {
        QFETCH(bool, inKernel);
        QFETCH(bool, byAbort);
        const qint64 fastBytes = 1024 * 1024;
        const qint64 bytesPerSecond = 20 * 1024;
        const QString source = writeSource(4 * fastBytes);
        const QString destination = mDir.filePath(QStringLiteral("copy.bin"));
        const QString progress = mProgressDir.filePath(QStringLiteral("progress"));
        QFile::remove(progress);
        FileCopyWithProgress copy(source, destination, 1024);
        setSlowReads(QFile::encodeName(source), fastBytes, bytesPerSecond, progress, !inKernel);
        // Whatever fails, the reads are fast again and the copy ends before
        // it goes.
        auto fastAgain = qScopeGuard([&] {
            setSlowReads(QByteArray());
            copy.abort();
            copy.wait(30000);
        });
        VWorkerThreads::start(&copy);
        // Asked past its fast part and a second into the slow one.
        QTRY_VERIFY_WITH_TIMEOUT(slowReadAsked(progress).first >= fastBytes + bytesPerSecond, 30000);
        QCOMPARE(slowReadAsked(progress).second,
                 inKernel ? QByteArray("copy_file_range") : QByteArray("read"));
        if (byAbort)
            copy.abort();
        else
            copy.requestInterruption();
        QVERIFY(copy.wait(2000));
        QCOMPARE(copy.result(), int(FileCopyWithProgress::ResultAborted));
        QVERIFY(!QFile::exists(destination));
        QCOMPARE(strayFiles({}), QStringList());
    }

    // Whether the copy read the file that its check said was the one
    // wanted, whole and unchanged: not when the check said no, when the
    // path named another file by then, or when the file grew while it was
    // read; still so when the file went from its path after its last block.
    void readsTheWantedSource_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("wanted");
        QTest::newRow("checked, read whole") << "checked" << true;
        QTest::newRow("no check") << "no check" << false;
        QTest::newRow("the check says no") << "refused" << false;
        QTest::newRow("replaced at its path before the check") << "replaced" << false;
        QTest::newRow("grown while read") << "grown" << false;
        QTest::newRow("gone right after its last block") << "gone" << true;
    }

    void readsTheWantedSource()
    {
        QFETCH(QString, how);
        QFETCH(bool, wanted);
        const qint64 size = 3 * FileCopyWithProgress::kBlockSize + 5;
        const QString source = writeSource(size);
        const QByteArray bytes = contents(source);
        const QString destination = mDir.filePath(QStringLiteral("copy.bin"));
        FileCopyWithProgress copy(source, destination, 1024);
        if (how != QLatin1String("no check")) {
            copy.setSourceCheck([&] {
                if (how == QLatin1String("replaced")) {
                    const QString other = mDir.filePath(QStringLiteral("other.bin"));
                    QFile file(other);
                    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                        return false;
                    file.close();
                    return ::rename(QFile::encodeName(other).constData(), QFile::encodeName(source).constData()) == 0;
                }
                return how != QLatin1String("refused");
            });
        }
        FileCopyWithProgress::setBlockWrittenHookForTesting([&](qint64 written) {
            if (how == QLatin1String("grown") && written == FileCopyWithProgress::kBlockSize) {
                QFile file(source);
                if (file.open(QIODevice::Append))
                    file.write("more");
            } else if (how == QLatin1String("gone") && written == size) {
                QFile::remove(source);
            }
        });
        VWorkerThreads::start(&copy);
        QVERIFY(copy.wait(30000));
        QCOMPARE(copy.result(), 1);
        QVERIFY(contents(destination) == bytes);
        QCOMPARE(copy.readWantedSource(), wanted);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("destinationName");
        QTest::addColumn<int>("result");
        QTest::newRow("missing source") << "no-such-file.bin" << "copy.bin" << 2;
        QTest::newRow("destination folder missing") << "source.bin" << "no-such-folder/copy.bin" << 3;
    }

    void failures()
    {
        QFETCH(QString, sourceName);
        QFETCH(QString, destinationName);
        QFETCH(int, result);
        writeSource(3000);
        const QString destination = mDir.filePath(destinationName);
        FileCopyWithProgress copy(mDir.filePath(sourceName), destination, 1024);
        QSignalSpy reports(&copy, &FileCopyWithProgress::bytesWritten);
        VWorkerThreads::start(&copy);
        QVERIFY(copy.wait(30000));
        QCOMPARE(copy.result(), result);
        QCOMPARE(reports.count(), 0);
        QVERIFY(!QFile::exists(destination));
        QCOMPARE(strayFiles({}), QStringList());
    }
};

MW_TEST_MAIN(tst_FileCopyWithProgress)
#include "tst_filecopywithprogress.moc"
