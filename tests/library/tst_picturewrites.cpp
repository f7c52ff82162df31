#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "LibraryTestUtils.h"
#include "MediaFixtures.h"
#include "MovieInterface.h"
#include "MwTestSupport.h"
#include "VEvent.h"
#include "VMovie.h"
#include "VObjectMetadata.h"

using namespace LibraryTest;

// Pictures of the library replaced on a full disk: a child process writes
// the picture with its file size limited to 4 KB; the old picture must stay
// as it was and the failure must be reported. Without the limit the same
// write succeeds, so it is the limit that made it fail.
class TestPictureWrites : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mFixtures;
    QScopedPointer<QTemporaryDir> mTemp;

    QString fixture(const QString& name) const { return mFixtures.filePath(name); }

    static int runHelper(qint64 limit, const QStringList& args)
    {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/picturewrite_helper"),
                     QStringList() << QString::number(limit) << args);
        if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::NormalExit)
            return -1;
        return helper.exitCode();
    }

    // The files of a folder other than the given one (left-over temporary files).
    static QStringList othersIn(const QString& folder, const QString& keep)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QFileInfo(keep).fileName());
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mFixtures.isValid());
        QVERIFY(QuickTime::MovieInterface::initReelvane());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "2", "-pix_fmt",
                                       "yuv420p", fixture("ride.mp4")}));
        // Noise: well above 4 KB in any format.
        QImage noise(320, 240, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate() | 0xff000000u);
        }
        QVERIFY(noise.save(fixture("noise.png")));
        QVERIFY(noise.save(fixture("noise.jpg"), nullptr, 95));
    }

    void init()
    {
        mTemp.reset(new QTemporaryDir);
        QVERIFY(mTemp->isValid());
    }

    void failedWriteKeepsOldPicture_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("extra");
        QTest::newRow("movie frame") << "movie" << QString();
        QTest::newRow("custom thumbnail converted") << "custom" << fixture("noise.png");
        QTest::newRow("custom thumbnail copied") << "custom" << fixture("noise.jpg");
        QTest::newRow("event picture") << "event" << "event-uid";
    }

    void failedWriteKeepsOldPicture()
    {
        QFETCH(QString, mode);
        QFETCH(QString, extra);
        const QString moviePath = mTemp->filePath(QStringLiteral("ride.mp4"));
        QVERIFY(QFile::copy(fixture("ride.mp4"), moviePath));

        QString target;
        {
            VMovie movie;
            QVERIFY(movie.load(moviePath)); // writes the side-car
            target = movie.metadata(kMetadataType_MovieFrame, true, true)->path(kMetadataPathType_Resource);
            if (mode == QLatin1String("event")) {
                // The member's picture is what the event copies.
                QVERIFY(!movie.frame(true).isNull());
                QVERIFY(QFileInfo(target).size() > 4096);
                VEvent event;
                event.setMetadataDir(movie.metadataDir());
                event.setUid(extra);
                target = event.metadata(kMetadataType_MovieFrame, true, true)->path(kMetadataPathType_Resource);
            }
        }
        QVERIFY(!target.isEmpty());
        QImage old(40, 30, QImage::Format_RGB32);
        old.fill(Qt::darkGreen);
        // Written by hand: its folder is made here (an item makes it when it
        // writes).
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        QVERIFY(old.save(target, "JPG"));
        const QByteArray before = readFile(target);

        QStringList args{mode, moviePath};
        if (!extra.isEmpty())
            args << extra;
        QCOMPARE(runHelper(4096, args), 1);
        QCOMPARE(readFile(target), before);
        QCOMPARE(othersIn(QFileInfo(target).absolutePath(), target), QStringList());

        QCOMPARE(runHelper(0, args), 0);
        QVERIFY(readFile(target) != before);
        QImage written(target);
        QVERIFY(!written.isNull());
        QVERIFY(written.width() > 40);
        QCOMPARE(othersIn(QFileInfo(target).absolutePath(), target), QStringList());
    }
};

MW_TEST_MAIN(TestPictureWrites)
#include "tst_picturewrites.moc"
