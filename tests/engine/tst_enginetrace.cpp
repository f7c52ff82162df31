#include "EngineLibrary.h"
#include "MovieFixtures.h"
#include <MwTestSupport.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

// The engine's trace file: an oversized one left from before is deleted when
// the engine starts tracing, and the file is opened once and kept open.
class TestEngineTrace : public QObject
{
    Q_OBJECT

private:
    EngineLibrary mEngine;
    QTemporaryDir mDir;
    QString mTracePath;

    // The descriptors of this process that refer to the trace file.
    QStringList traceDescriptors() const
    {
        QStringList found;
        const QString target = QFileInfo(mTracePath).canonicalFilePath();
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
            if (!target.isEmpty() && QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
                found << fd;
        }
        return found;
    }

    // Opens the movie, takes a frame and closes it again.
    void openFrameClose()
    {
        const int movie = mEngine.QTP_OpenMovieWithoutWindow(QFile::encodeName(mDir.filePath("pattern.mp4")).constData(), 1);
        QVERIFY(movie > 0);
        unsigned char* picture = mEngine.QTP_GetThumbnail(movie, 0.5f, 64, 48, 0, 0);
        QVERIFY(picture);
        std::free(picture);
        QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(MovieFixtures::makePatternMovie(mDir.filePath("pattern.mp4"), "320x240", 10, "2"));
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(QDir().mkpath(folder));
        mTracePath = QDir(folder).filePath(QStringLiteral("videoplayer.log"));
        // Left from earlier sessions, above the size limit.
        QFile old(mTracePath);
        QVERIFY(old.open(QIODevice::WriteOnly));
        for (int i = 0; i < 2000; ++i)
            old.write("OLD TRACE LINE OF AN EARLIER SESSION.......................................\n\r");
        old.close();
        QVERIFY(old.size() > 102400);
        QVERIFY2(mEngine.load(), qPrintable(mEngine.library.errorString() + mEngine.missing.join(' ')));
    }

    void oversizedTraceIsDeletedAtStart()
    {
        openFrameClose();
        QFile trace(mTracePath);
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QByteArray text = trace.readAll();
        QVERIFY(!text.contains("OLD TRACE LINE"));
        QVERIFY(text.contains("VideoPlayer_openWithoutWindow >>\n\r"));
        QVERIFY(text.size() < 102400);
    }

    void traceIsOpenedOnce()
    {
        openFrameClose();
        const QStringList first = traceDescriptors();
        QCOMPARE(first.size(), 1);
        const qint64 before = QFileInfo(mTracePath).size();
        for (int i = 0; i < 3; ++i)
            openFrameClose();
        // The same descriptor, and every line already in the file.
        QCOMPARE(traceDescriptors(), first);
        QVERIFY(QFileInfo(mTracePath).size() > before);
        QFile trace(mTracePath);
        QVERIFY(trace.open(QIODevice::ReadOnly));
        QVERIFY(trace.readAll().endsWith("\n\r"));
    }
};

MW_TEST_MAIN(TestEngineTrace)
#include "tst_enginetrace.moc"
