// The pictures the engine's playback core (built into this test from its
// sources) hands to the view: converted at the size they are shown at, never
// larger than the movie's own, also while the engine's view is not shown;
// and what a movie took goes when it closes.

#include "EngineThreads.h"
#include "FrameBuffers.h"
#include "MovieFixtures.h"
#include "PictureHost.h"
#include "PlaybackCore.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using reelvane::PlaybackCore;

namespace
{
// The threads of this process, the decoder's and the converter's included.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Counts the pictures the core puts on show, and waits for the next one.
class Pictures
{
public:
    explicit Pictures(PlaybackCore& core)
    {
        core.setFrameListener([this] {
            std::lock_guard<std::mutex> lock(mLock);
            ++mCount;
            mArrived.notify_all();
        });
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mCount;
    }
    // True once more than `seen` pictures were shown, within a bound.
    bool waitBeyond(int seen)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mArrived.wait_for(lock, std::chrono::seconds(30), [&] { return mCount > seen; });
    }

private:
    std::mutex mLock;
    std::condition_variable mArrived;
    int mCount = 0;
};

class ShownSize
{
public:
    void set(QSize size)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mSize = size;
    }
    QSize get()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mSize;
    }

private:
    std::mutex mLock;
    QSize mSize;
};

// A core without sound over a view of the size set, which counts the
// pictures it shows.
struct SizedCore
{
    explicit SizedCore(QSize shown) : core(withoutSound()), pictures(core)
    {
        size.set(shown);
        core.setShownSizeSource([this] { return size.get(); });
    }
    ~SizedCore() { core.close(); }
    static PlaybackCore::Options withoutSound()
    {
        PlaybackCore::Options options;
        options.withAudio = false;
        return options;
    }
    // Opens the movie and waits for its first picture.
    bool open(const QString& movie) { return core.open(movie.toStdString()) && pictures.waitBeyond(0); }

    ShownSize size;
    PlaybackCore core;
    Pictures pictures;
};
} // namespace

class TestPlaybackPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        mMovie = mDir.filePath(QStringLiteral("pattern.mp4"));
        QVERIFY(MovieFixtures::makePatternMovie(mMovie, QStringLiteral("640x360"), 10, QStringLiteral("3")));
    }

    void picturesAreConvertedAtTheSizeShown_data()
    {
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("no size told") << false << QSize() << QSize(640, 360);
        QTest::newRow("no view yet") << true << QSize() << QSize(640, 360);
        QTest::newRow("half size") << true << QSize(320, 180) << QSize(320, 180);
        QTest::newRow("stretched by the aspect ratio") << true << QSize(427, 180) << QSize(427, 180);
        QTest::newRow("shown larger than the movie") << true << QSize(1280, 720) << QSize(640, 360);
        QTest::newRow("wider, not higher") << true << QSize(1000, 200) << QSize(640, 200);
    }
    void picturesAreConvertedAtTheSizeShown()
    {
        QFETCH(bool, withSource);
        QFETCH(QSize, shown);
        QFETCH(QSize, expected);
        PlaybackCore::Options options;
        options.withAudio = false;
        PlaybackCore core(options);
        Pictures pictures(core);
        ShownSize size;
        size.set(shown);
        if (withSource)
            core.setShownSizeSource([&size] { return size.get(); });
        QVERIFY(core.open(mMovie.toStdString()));
        QVERIFY(pictures.waitBeyond(0));
        QCOMPARE(core.currentImage().size(), expected);
        core.close();
    }

    void aNewSizeTakesEffectWhilePaused()
    {
        SizedCore sized(QSize(160, 90));
        PlaybackCore& core = sized.core;
        Pictures& pictures = sized.pictures;
        ShownSize& size = sized.size;
        QVERIFY(sized.open(mMovie));
        QCOMPARE(core.currentImage().size(), QSize(160, 90));

        // The view grew (a full screen) while paused: the picture on show
        // comes again at the new size, at the same time.
        double before = -1.0;
        core.currentImage(&before);
        int seen = pictures.count();
        size.set(QSize(480, 270));
        QVERIFY(pictures.waitBeyond(seen));
        double after = -1.0;
        QCOMPARE(core.currentImage(&after).size(), QSize(480, 270));
        QCOMPARE(after, before);

        // Smaller again: the next picture is converted at that size.
        size.set(QSize(240, 135));
        seen = pictures.count();
        core.seek(1.5);
        QVERIFY(pictures.waitBeyond(seen));
        QCOMPARE(core.currentImage().size(), QSize(240, 135));
    }

    // A player opened on a page behind another (the thumbnail picker's), or
    // in a window not shown yet, gets no resize event until it is shown:
    // its pictures are made at the size its view is placed at all the same,
    // not at the movie's. Once shown and grown, the paused picture comes
    // again larger.
    void aViewNotShownTellsTheSizeItDrawsAt_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("on a page behind another") << "page" << QRect(0, 0, 400, 300) << QSize(400, 225);
        QTest::newRow("in a window not shown yet") << "window" << QRect(0, 0, 400, 300) << QSize(400, 225);
        QTest::newRow("shown") << "shown" << QRect(0, 0, 400, 300) << QSize(400, 225);
        QTest::newRow("of no size, on a page behind another") << "page" << QRect() << QSize(1, 1);
    }
    void aViewNotShownTellsTheSizeItDrawsAt()
    {
        QFETCH(QString, where);
        QFETCH(QRect, frame);
        QFETCH(QSize, expected);
        QStackedWidget pages;
        pages.resize(800, 450);
        auto* front = new QWidget;
        auto* host = new QWidget;
        pages.addWidget(front);
        pages.addWidget(host);
        QWidget window;
        window.resize(800, 450);
        if (where == "shown")
            pages.setCurrentWidget(host);
        if (where != "window")
            pages.show();

        // The size comes from the engine's view, made and placed as the
        // engine does when a movie opens.
        SizedCore sized{QSize()};
        auto slot = std::make_shared<reelvane::FrameSlot>();
        sized.core.setShownSizeSource([slot] { return slot->shownSize(); });
        auto* view = new reelvane::PictureHost(where == "window" ? &window : host, slot, QSize(640, 360), 0);
        view->place(frame);
        view->show();
        QCOMPARE(view->isVisible(), where == "shown");
        QVERIFY(sized.open(mMovie));
        QCOMPARE(sized.core.currentImage().size(), expected);

        // Shown, then laid out larger: the picture on show is made again.
        pages.setCurrentWidget(host);
        window.show();
        QVERIFY(view->isVisible());
        const int seen = sized.pictures.count();
        view->place(QRect(0, 0, 800, 450));
        QVERIFY(sized.pictures.waitBeyond(seen));
        QCOMPARE(sized.core.currentImage().size(), QSize(640, 360));
    }

    // Taking the picture on show again for a grown view changes nothing but
    // the picture: at the end of the movie the end and its position stay, so
    // that a play starts again from the beginning; paused within the movie
    // the position stays to the microsecond and a play goes on from there.
    void aLargerPictureKeepsThePositionAndTheEnd_data()
    {
        QTest::addColumn<bool>("atTheEnd");
        QTest::newRow("played to the end") << true;
        QTest::newRow("paused within the movie") << false;
    }
    void aLargerPictureKeepsThePositionAndTheEnd()
    {
        QFETCH(bool, atTheEnd);
        SizedCore sized(QSize(160, 90));
        PlaybackCore& core = sized.core;
        Pictures& pictures = sized.pictures;
        ShownSize& size = sized.size;
        QVERIFY(sized.open(mMovie));
        if (atTheEnd) {
            core.seek(2.5);
            core.play();
            QVERIFY(QTest::qWaitFor([&] { return core.atEnd(); }, 30000));
            QCOMPARE(core.position(), core.duration());
        } else {
            core.play();
            QVERIFY(QTest::qWaitFor([&] { return core.position() > 1.0; }, 30000));
            core.pause();
        }
        QVERIFY(!core.isPlaying());
        double shownAt = -1.0;
        QCOMPARE(core.currentImage(&shownAt).size(), QSize(160, 90));
        const double position = core.position();

        const int seen = pictures.count();
        size.set(QSize(480, 270));
        QVERIFY(pictures.waitBeyond(seen));
        double againAt = -1.0;
        QCOMPARE(core.currentImage(&againAt).size(), QSize(480, 270));
        QCOMPARE(againAt, shownAt);
        QCOMPARE(core.position(), position);
        QCOMPARE(core.atEnd(), atTheEnd);
        QVERIFY(!core.isPlaying());

        core.play();
        if (atTheEnd) {
            QVERIFY(QTest::qWaitFor([&] { return core.position() < 1.0 && core.isPlaying(); }, 30000));
            QVERIFY(!core.atEnd());
        } else {
            QVERIFY(core.position() >= position);
        }
        // It plays on: a further picture comes, past the one before.
        const int playing = pictures.count();
        QVERIFY(pictures.waitBeyond(playing + 2));
        double next = -1.0;
        core.currentImage(&next);
        QVERIFY2(atTheEnd ? next < 2.0 : next > shownAt, qPrintable(QString::number(next)));
    }

    // Each picture is taken again once for each larger size: a view that
    // grows to a size it had before for another picture gets this one
    // larger as well.
    void aGrowthToASizeSeenBeforeTakesTheNewPictureAgain()
    {
        SizedCore sized(QSize(160, 90));
        PlaybackCore& core = sized.core;
        Pictures& pictures = sized.pictures;
        ShownSize& size = sized.size;
        QVERIFY(sized.open(mMovie));
        for (int round = 0; round < 2; ++round) {
            // Full screen, its picture larger...
            int seen = pictures.count();
            size.set(QSize(480, 270));
            QVERIFY(pictures.waitBeyond(seen));
            QCOMPARE(core.currentImage().size(), QSize(480, 270));
            // ...back in the window, where another picture is shown.
            size.set(QSize(160, 90));
            seen = pictures.count();
            core.seek(1.0 + round);
            QVERIFY(pictures.waitBeyond(seen));
            QCOMPARE(core.currentImage().size(), QSize(160, 90));
        }
        const int seen = pictures.count();
        size.set(QSize(480, 270));
        QVERIFY(pictures.waitBeyond(seen));
        double at = -1.0;
        QCOMPARE(core.currentImage(&at).size(), QSize(480, 270));
        QVERIFY(qAbs(at - 2.0) < 0.05);
    }

    // A movie played and closed leaves no thread of its own (the reader,
    // the decoder's threads, the converter's slices) and no picture behind.
    void closeEndsEveryThreadOfTheMovie()
    {
        const int before = threadCount();
        {
            PlaybackCore::Options options;
            options.withAudio = false;
            PlaybackCore core(options);
            Pictures pictures(core);
            QVERIFY(core.open(mMovie.toStdString()));
            core.play();
            QVERIFY(pictures.waitBeyond(3));
            QVERIFY(threadCount() > before);
            core.close();
            QVERIFY(!core.isOpen());
            QVERIFY(core.currentImage().isNull());
            QCOMPARE(threadCount(), before);
            QCOMPARE(reelvane::runningThreads(), 0);

            // Opened again after the close: the same again.
            QVERIFY(core.open(mMovie.toStdString()));
            core.play();
            const int seen = pictures.count();
            QVERIFY(pictures.waitBeyond(seen + 3));
        }
        QCOMPARE(threadCount(), before);
        QCOMPARE(reelvane::runningThreads(), 0);
    }

    // The memory of a movie's pictures (the decoder's and the converted
    // ones) is mapped for the movie and unmapped when it closes; a picture
    // the view still holds goes when the view lets it go.
    void closeUnmapsThePicturesMemory_data()
    {
        QTest::addColumn<bool>("viewHoldsAPicture");
        QTest::newRow("nothing held") << false;
        QTest::newRow("the view holds the last picture") << true;
    }
    void closeUnmapsThePicturesMemory()
    {
        QFETCH(bool, viewHoldsAPicture);
        const size_t before = reelvane::FrameBuffers::mappedBytes();
        QImage held;
        QImage copy;
        {
            SizedCore sized(QSize(320, 180));
            QVERIFY(sized.open(mMovie));
            sized.core.play();
            QVERIFY(sized.pictures.waitBeyond(3));
            // The decoder's planes of 640x360 and the pictures of 320x180.
            QVERIFY(reelvane::FrameBuffers::mappedBytes() >= before + 640 * 360 + 320 * 180 * 4);
            if (viewHoldsAPicture) {
                held = sized.core.currentImage();
                copy = held.copy();
            }
            sized.core.close();
            // Closed, the core still exists: only the picture held is mapped.
            QCOMPARE(reelvane::FrameBuffers::mappedBytes(), before + size_t(held.sizeInBytes()));
            if (viewHoldsAPicture) {
                QCOMPARE(held.size(), QSize(320, 180));
                // Still the picture it was.
                QVERIFY(held == copy);
            }
        }
        held = QImage();
        QCOMPARE(reelvane::FrameBuffers::mappedBytes(), before);
    }

    // A movie whose pictures become smaller midway (parts of two sizes one
    // after the other): the memory of the large pictures goes once they are
    // no longer decoded, not only when the movie closes.
    void theMemoryOfAnEarlierPictureSizeGoes()
    {
        const QString large = mDir.filePath(QStringLiteral("large.ts"));
        const QString small = mDir.filePath(QStringLiteral("small.ts"));
        const QString both = mDir.filePath(QStringLiteral("large-then-small.ts"));
        const QStringList h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        QVERIFY(MovieFixtures::ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=10:duration=1"}
                                      + h264 + QStringList{"-f", "mpegts", large}));
        QVERIFY(MovieFixtures::ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=128x72:rate=10:duration=2"} + h264
                                      + QStringList{"-output_ts_offset", "1", "-f", "mpegts", small}));
        QFile out(both);
        QVERIFY(out.open(QIODevice::WriteOnly));
        for (const QString& part : {large, small}) {
            QFile in(part);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QVERIFY(out.write(in.readAll()) > 0);
        }
        out.close();

        const size_t before = reelvane::FrameBuffers::mappedBytes();
        SizedCore sized(QSize(64, 36));
        sized.core.setFreeRun(true);
        QVERIFY(sized.open(both));
        sized.core.play();
        QVERIFY(QTest::qWaitFor([&] { return sized.core.atEnd(); }, 30000));
        // The pictures left are small ones: less than the brightness plane
        // of one large picture is mapped.
        const size_t mapped = reelvane::FrameBuffers::mappedBytes() - before;
        QVERIFY2(mapped < size_t(1920 * 1080), qPrintable(QString::number(mapped)));
    }

private:
    QTemporaryDir mDir;
    QString mMovie;
};

QTEST_MAIN(TestPlaybackPictures)
#include "tst_playbackpictures.moc"
