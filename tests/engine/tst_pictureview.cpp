// The engine's movie view in front of its playback core (both built into
// this test from the engine's sources): the size the view tells the core,
// at which the core makes its pictures, whether the view is shown or not.

#include "MovieFixtures.h"
#include "PictureHost.h"
#include "PlaybackCore.h"

#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using reelvane::PictureHost;
using reelvane::PlaybackCore;

namespace
{
// A core without sound whose pictures go to a view, as the engine's player
// wires them, counting the pictures it shows.
class ViewedCore
{
public:
    ViewedCore() : mSlot(std::make_shared<reelvane::FrameSlot>()), mCore(withoutSound())
    {
        mCore.setFrameListener([this] {
            mSlot->put(mCore.currentImage());
            std::lock_guard<std::mutex> lock(mLock);
            ++mShown;
            mArrived.notify_all();
        });
        mCore.setShownSizeSource([slot = mSlot] { return slot->shownSize(); });
    }
    ~ViewedCore() { mCore.close(); }

    std::shared_ptr<reelvane::FrameSlot> slot() const { return mSlot; }
    PlaybackCore& core() { return mCore; }
    int shown()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mShown;
    }
    // True once more than `seen` pictures were shown, within a bound.
    bool waitBeyond(int seen)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mArrived.wait_for(lock, std::chrono::seconds(30), [&] { return mShown > seen; });
    }

private:
    static PlaybackCore::Options withoutSound()
    {
        PlaybackCore::Options options;
        options.withAudio = false;
        return options;
    }

    std::shared_ptr<reelvane::FrameSlot> mSlot;
    std::mutex mLock;
    std::condition_variable mArrived;
    int mShown = 0;
    PlaybackCore mCore;
};
} // namespace

class TestPictureView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        mMovie = mDir.filePath(QStringLiteral("pattern.mp4"));
        QVERIFY(MovieFixtures::makePatternMovie(mMovie, QStringLiteral("640x360"), 10, QStringLiteral("3")));
    }

    // A player opened on a page behind another (the thumbnail picker's), or
    // in a window not shown yet, gets no resize event until it is shown:
    // its pictures are made at the size it is placed at all the same, not
    // at the movie's. Once shown and grown, the paused picture comes again
    // larger.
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
        QWidget* parent = where == "window" ? &window : host;
        if (where == "shown")
            pages.setCurrentWidget(host);
        if (where != "window")
            pages.show();

        ViewedCore viewed;
        // As the engine makes its view when a movie opens.
        auto* view = new PictureHost(parent, viewed.slot(), QSize(640, 360), 0);
        view->place(frame);
        view->show();
        QCOMPARE(view->isVisible(), where == "shown");
        QVERIFY(viewed.core().open(mMovie.toStdString()));
        QVERIFY(viewed.waitBeyond(0));
        QCOMPARE(viewed.core().currentImage().size(), expected);

        // Shown, then laid out larger: the picture on show is made again.
        pages.setCurrentWidget(host);
        window.show();
        QVERIFY(view->isVisible());
        const int seen = viewed.shown();
        view->place(QRect(0, 0, 800, 450));
        QVERIFY(viewed.waitBeyond(seen));
        QCOMPARE(viewed.core().currentImage().size(), QSize(640, 360));
    }

private:
    QTemporaryDir mDir;
    QString mMovie;
};

QTEST_MAIN(TestPictureView)
#include "tst_pictureview.moc"
