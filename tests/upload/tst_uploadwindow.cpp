// The upload window and its rows, offscreen, against the fake video site:
// the rows' course through the statuses, pause and resume, retry and
// delete, the list's size, files beyond the int range, and the window's
// title and visibility.

#include "ElidedLabel.h"
#include "FakeUploadEngine.h"
#include "UploadDialog.h"
#include "UploadListItemWidget.h"
#include "UploadListWidget.h"
#include "UploadModuleFixture.h"

#include <MwDuringWait.h>
#include <MwForwardingProxy.h>
#include <TransferGauge.h>
#include <VEventTracker.h>
#include <VStringUtils.h>

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QStyleHints>
#include <QTranslator>
#include <QWindow>

#include <tuple>

using namespace UploadTest;

Q_DECLARE_METATYPE(MwTest::HttpRoute)

namespace
{
// Receives the addresses the rows open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Translates the window's title only.
class TitleTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "UploadDialog") == 0 && qstrcmp(sourceText, "Travlen Upload") == 0)
            return QStringLiteral("Travlen Hochladen");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

QLabel* label(QWidget* row, const char* name)
{
    return row->findChild<QLabel*>(QLatin1String(name));
}

QProgressBar* bar(QWidget* row)
{
    return row->findChild<QProgressBar*>(QStringLiteral("mProgressBar"));
}

// Counts the double-click events that Qt makes of a window's presses.
class DoubleClickCounter : public QObject
{
public:
    explicit DoubleClickCounter(QWindow* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            ++count;
        return false;
    }
};

// Clicks of the left button at one point of the window, as the window
// system reports them: `count` clicks pressed `gap` ms apart by its clock.
// Qt makes a press within the double-click interval of the press before it
// a double-click, and the press after that a plain press again. After each
// click the event loop runs until settled(clicks so far) holds, as it runs
// between a user's clicks; false when it never does. QTest keeps its own
// clicks apart in time, so that two of them never make a double-click;
// this clock runs far ahead of QTest's.
bool clicksAt(QWindow* window, const QPoint& point, int count, int gap, const std::function<bool(int)>& settled)
{
    static int clock = 1 << 24;
    clock += 10000 + count * gap;
    const QPointF global = window->mapToGlobal(point);
    for (int click = 0; click < count; ++click) {
        const int at = clock + click * gap;
        qt_handleMouseEvent(window, point, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                            Qt::NoModifier, at);
        qt_handleMouseEvent(window, point, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, at + 60);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The rows are laid out anew by the event loop: on a busy machine
        // that may take longer than QTRY's default.
        if (!QTest::qWaitFor([&] { return settled(click + 1); }, 30000))
            return false;
    }
    return true;
}

// The gap between the presses of a burst's clicks, and of clicks slower
// than the double-click interval.
int burstGap(bool slow)
{
    return slow ? QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100 : 150;
}
} // namespace

// The upload window, shown, with the module's list.
struct ShownWindow
{
    ShownWindow()
    {
        dialog.init(QString(), true);
        dialog.show();
    }
    UploadDialog dialog{QString(), false, nullptr};
};

// The proxies companies run, as the loopback proxy models them, each in
// front of the video site by a name of its own: "relaying" passes the
// body on as it comes (every https tunnel of a real proxy), "buffering"
// takes the whole body of a plain-http request before it passes it on;
// both keep the site's connection when the program leaves. The proxy
// asks for the credentials named ("basic", "digest" or "none").
struct ProxyRoad
{
    ProxyRoad(TaskFixture& f, const QString& mode, bool https, const QString& credentials)
    {
        proxy.setRelaying(mode == QLatin1String("relaying"));
        proxy.setBuffering(mode == QLatin1String("buffering"));
        const QString user = credentials == QLatin1String("none") ? QString() : QStringLiteral("ann");
        const QString password = user.isEmpty() ? QString() : QStringLiteral("pw-proxy-7");
        if (credentials == QLatin1String("basic"))
            proxy.requireCredentials(user.toLatin1(), password.toLatin1());
        else if (credentials == QLatin1String("digest"))
            proxy.requireDigest(user.toLatin1(), password.toLatin1());
        if (proxy.listen())
            site.reset(new SiteBehindProxy(f, proxy, https, user, password));
    }
    bool ok() const { return site && site->ok; }
    MwTest::ForwardingProxy proxy;
    std::unique_ptr<SiteBehindProxy> site;
};

class TestUploadWindow : public QObject
{
    Q_OBJECT

    TaskFixture f;
    QTemporaryDir mFiles;
    UploadModule* mModule = nullptr;
    // The own service's upload engine and storage, on the fixture's server.
    std::unique_ptr<FakeUploadEngine> mEngine;
    UrlCatcher mUrls;

    UploadTaskList* list() const { return mModule->taskList(); }

    // The reports, and the own service's engine with few, quick attempts.
    QByteArray windowSettings() const
    {
        return reportSettings(f.server) + "EngineHostname=127.0.0.1\nServerPort="
               + QByteArray::number(f.server.port()) + "\nEngineUseSSL=false\nUploadConfig_0=5,60,2,3,1000000\n";
    }

    // The row of the task in the window, or null.
    static UploadListItemWidget* rowOf(UploadDialog& dialog, UploadTask* task)
    {
        for (UploadListItemWidget* row : dialog.listWidget()->findChildren<UploadListItemWidget*>()) {
            // A removed row is out of the layout, waiting for its deletion.
            if (row->task() == task && dialog.listWidget()->layout()->indexOf(row) >= 0)
                return row;
        }
        return nullptr;
    }

    static QString text(QWidget* row, const char* name)
    {
        QLabel* found = label(row, name);
        return found && found->isVisibleTo(row) ? found->text() : QStringLiteral("<hidden>");
    }

    // The row's status while the site's answer is awaited for a movie that
    // went out through the user's proxy.
    static QString proxyAwaitsText()
    {
        return QStringLiteral("The whole movie has gone out through your proxy server. Waiting for YouTube to "
                              "answer...");
    }

    UploadTask* queue(const QString& name, qint64 sparseSize = -1)
    {
        auto movie = f.movie(name);
        if (sparseSize >= 0) {
            QFile file(movie->path());
            if (!file.open(QIODevice::ReadWrite) || !file.resize(sparseSize))
                return nullptr;
        }
        if (!mModule->addMovie(movie.get(), movie->path(), DirectSharingService::kYouTubeUploadService, true))
            return nullptr;
        return list()->at(list()->size() - 1);
    }

    void clearQueue()
    {
        VModalResponder::setResponder([](const VModalResponder::Request&) { return int(QMessageBox::Yes); });
        while (list()->size() > 0)
            list()->deleteTask(list()->at(0), true);
        VModalResponder::clearResponder();
        // Deleted rows go once the event loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Queues uploads of these names, one after the other, each ending as
    // the site answers it: failed for a name in `failing`, uploaded else.
    QList<UploadTask*> queueEnded(const QStringList& names, const QStringList& failing = {})
    {
        QList<UploadTask*> ended;
        for (const QString& name : names) {
            if (failing.contains(name))
                f.site.setUploadReply(500, "<errors/>");
            else
                f.site.setUploadAnswerByDefault();
            UploadTask* task = queue(name);
            if (!task || !TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished))
                return {};
            ended << task;
        }
        f.site.setUploadAnswerByDefault();
        return ended;
    }

    bool allEnded() const
    {
        for (int i = 0; i < list()->size(); ++i) {
            if (list()->at(i)->progressStatus() != VBackgroundTask::ProgressFinished)
                return false;
        }
        return true;
    }

    // The point of the window at that offset of the widget, read as a user
    // sees it: once every row shows how its upload ended and the layouts
    // (the rows', the list's, the scroll area's bars) have settled, so that
    // the point stays where it was read; the window delivers a click there
    // to the widget. A point read while a row or the scroll bar is still to
    // come is left by the widget before the click.
    bool settledPoint(UploadDialog& dialog, QWidget* widget, const QPoint& offset, QPoint* point)
    {
        QPoint before(-1, -1);
        return QTest::qWaitFor(
            [&] {
                for (int i = 0; i < list()->size(); ++i) {
                    UploadListItemWidget* row = rowOf(dialog, list()->at(i));
                    if (!row || !text(row, "mShowOnlineLabel").contains(QStringLiteral("href=")))
                        return false;
                }
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                *point = widget->mapTo(&dialog, offset);
                const bool still = *point == before;
                before = *point;
                return still && widget->isVisible() && dialog.childAt(*point) == widget;
            },
            30000);
    }

    static QPushButton* deleteButton(UploadDialog& dialog, UploadTask* task)
    {
        UploadListItemWidget* row = rowOf(dialog, task);
        return row ? row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")) : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mFiles.isValid());
        QVERIFY(f.start());
        mEngine.reset(new FakeUploadEngine(&f.server));
        mEngine->enableStorage();
        QVERIFY(f.useSettings(windowSettings()));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &mUrls, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &mUrls, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        f.stop();
    }

    // Runs before the application has its modules.
    void withoutAModuleOnlyTheFrameIsBuilt()
    {
        QVERIFY(!app->moduleManager());
        MwTest::LogCapture log;
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        QVERIFY(!dialog.listWidget());
        QVERIFY(dialog.findChild<QFrame*>(QStringLiteral("mUploadListFrame")));
        QVERIFY(log.contains(QStringLiteral("no upload module is registered")));
        dialog.show();
        QVERIFY(dialog.close());
        QVERIFY(!dialog.isVisible());
    }

    void init()
    {
        // From the second test on the application has its upload module.
        if (!mModule && qstrcmp(QTest::currentTestFunction(), "withoutAModuleOnlyTheFrameIsBuilt") != 0) {
            const char* const types[] = {UploadModule::kModuleType};
            QVERIFY(app->initializeApplication(QStringLiteral("Travlen Mirrowscape"), nullptr, QString(), types,
                                               1));
            QVERIFY(f.useSettings(windowSettings()));
            mModule = qobject_cast<UploadModule*>(app->moduleManager()->module(UploadModule::kModuleType));
            QVERIFY(mModule);
        }
        f.site.setUploadAnswerByDefault();
        mUrls.opened.clear();
    }

    void cleanup()
    {
        if (mModule)
            clearQueue();
    }

    void rowsFollowAnUploadToTheEnd()
    {
        ModuleScope scope(mModule);
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        dialog.show();
        // The site takes a part of the movie, then reads no more until the
        // test has seen the row under way.
        f.server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath),
                          MwTest::HttpRoute::stopReadingAfterBytes(2 * 1024 * 1024, false));

        // What the second row shows when it appears.
        QString firstLook;
        connect(list(), &UploadTaskList::taskAdded, &dialog, [&](UploadTask* task) {
            if (list()->size() == 2)
                firstLook = text(rowOf(dialog, task), "mStatusLabel");
        });
        const qint64 size = 16 * 1024 * 1024;
        UploadTask* first = queue(QStringLiteral("first.mp4"), size);
        UploadTask* second = queue(QStringLiteral("second.mp4"));
        QVERIFY(first && second);
        QCOMPARE(firstLook, QStringLiteral("Starting"));
        QWidget* waiting = rowOf(dialog, second);
        QCOMPARE(text(waiting, "mStatusLabel"), QStringLiteral("Pending"));
        QVERIFY(text(waiting, "mPauseLabel").contains(QStringLiteral("href=\"pause\"")));
        QVERIFY(!bar(waiting)->isVisible());
        QCOMPARE(text(waiting, "mMovieTitleLabel"), QStringLiteral("Ride second.mp4"));

        QWidget* running = rowOf(dialog, first);
        QTRY_VERIFY_WITH_TIMEOUT(bar(running)->isVisible() && bar(running)->isEnabled(), 10000);
        QCOMPARE(text(running, "mStatusLabel"), QStringLiteral("<hidden>"));
        // The estimate replaces the preparation text within a second of
        // the first bytes, and stays while the site holds its reading.
        const QRegularExpression time(QStringLiteral("^\\d+:\\d\\d$"));
        QTRY_VERIFY_WITH_TIMEOUT(bar(running)->value() > 0, 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(time.match(text(running, "mTimeRemainingLabel")).hasMatch(),
                                  qPrintable(text(running, "mTimeRemainingLabel")), 10000);
        QVERIFY(bar(running)->value() < bar(running)->maximum());

        // The site reads the rest, has the whole movie and answers later:
        // meanwhile the row says it processes the movie, with nothing to
        // pause and no time left.
        HeldUploadAnswer answer(f.server);
        f.server.resumeReading();
        QVERIFY(answer.waitForPublished(1, 60000));
        QTRY_COMPARE_WITH_TIMEOUT(text(running, "mStatusLabel"), QStringLiteral("Processing..."), 10000);
        QCOMPARE(text(running, "mPauseLabel"), QStringLiteral("<hidden>"));
        QCOMPARE(text(running, "mTimeRemainingLabel"), QStringLiteral("<hidden>"));
        QVERIFY(!bar(running)->isVisible());
        // The last report counts the request's whole body, the movie between
        // the parts' head and tail: more than the movie, all of the request.
        QCOMPARE(bar(running)->value(), bar(running)->maximum());
        QVERIFY(qint64(bar(running)->maximum()) > size);
        answer.release();

        QTRY_COMPARE_WITH_TIMEOUT(text(running, "mStatusLabel"),
                                  QStringLiteral("Your story has been uploaded and the video is now being "
                                                 "processed..."),
                                  20000);
        QVERIFY(!bar(running)->isVisible());
        const QString view = text(running, "mShowOnlineLabel");
        QVERIFY(view.contains(QStringLiteral(">View your video on YouTube<")));
        emit label(running, "mShowOnlineLabel")->linkActivated(QStringLiteral("visit_story"));
        QCOMPARE(mUrls.opened, QList<QUrl>{QUrl(f.watchUrl(QStringLiteral("video1")))});
        // The next upload has started meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(second->progressStatus() >= VBackgroundTask::ProgressStarting, 10000);
    }

    void pauseAndResumeChangeTheRow()
    {
        ModuleScope scope(mModule);
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        dialog.show();
        // The site reads part of the running movie, then waits.
        f.site.setUploadStopsReadingAfter(64 * 1024);
        UploadTask* running = queue(QStringLiteral("pause1.mp4"), 4 * 1024 * 1024);
        UploadTask* waiting = queue(QStringLiteral("pause2.mp4"));
        QVERIFY(running && waiting);

        // A waiting upload: no bar, "Pending (paused)" with a Resume link.
        QWidget* waitingRow = rowOf(dialog, waiting);
        emit label(waitingRow, "mPauseLabel")->linkActivated(QStringLiteral("pause"));
        QCOMPARE(text(waitingRow, "mStatusLabel"), QStringLiteral("Pending (paused)"));
        QVERIFY(text(waitingRow, "mPauseLabel").contains(QStringLiteral("href=\"resume\"")));
        QVERIFY(!bar(waitingRow)->isVisible());
        emit label(waitingRow, "mPauseLabel")->linkActivated(QStringLiteral("resume"));
        QCOMPARE(text(waitingRow, "mStatusLabel"), QStringLiteral("Pending"));

        // An upload under way: the bar stays, grey, beside the Resume link.
        QWidget* runningRow = rowOf(dialog, running);
        QTRY_VERIFY_WITH_TIMEOUT(bar(runningRow)->isVisible(), 10000);
        emit label(runningRow, "mPauseLabel")->linkActivated(QStringLiteral("pause"));
        QCOMPARE(running->activeStatus(), int(VBackgroundTask::ActivePaused));
        QVERIFY(bar(runningRow)->isVisible());
        QVERIFY(!bar(runningRow)->isEnabled());
        QVERIFY(text(runningRow, "mPauseLabel").contains(QStringLiteral("href=\"resume\"")));
        QCOMPARE(text(runningRow, "mStatusLabel"), QStringLiteral("<hidden>"));
    }

    // The site, over TLS, has the whole movie and answers later: the row
    // says it processes it and offers no Pause; a Pause and a Resume then,
    // once or twice, neither stop the upload nor send the movie again: one
    // video.
    void pauseOnceTheSiteHasTheMovieMakesOneVideo_data()
    {
        QTest::addColumn<int>("rounds");
        QTest::newRow("pause and resume") << 1;
        QTest::newRow("twice") << 2;
    }

    void pauseOnceTheSiteHasTheMovieMakesOneVideo()
    {
        QFETCH(int, rounds);
        ModuleScope scope(mModule);
        TlsUploads tls(f);
        QVERIFY(tls.ok);
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        f.tlsServer.clearRequests();
        HeldUploadAnswer answer(f.tlsServer);
        UploadTask* task = queue(QStringLiteral("whole.mp4"), 3 * 1024 * 1024);
        QVERIFY(task);
        UploadListItemWidget* row = rowOf(dialog, task);
        QVERIFY(answer.waitForPublished(1));
        QTRY_COMPARE_WITH_TIMEOUT(text(row, "mStatusLabel"), QStringLiteral("Processing..."), 10000);
        QCOMPARE(text(row, "mPauseLabel"), QStringLiteral("<hidden>"));
        QVERIFY(!bar(row)->isVisible());

        for (int i = 0; i < rounds; ++i) {
            emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("pause"));
            QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActiveRunning));
            QCOMPARE(text(row, "mStatusLabel"), QStringLiteral("Processing..."));
            QCOMPARE(text(row, "mPauseLabel"), QStringLiteral("<hidden>"));
            emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("resume"));
            QCOMPARE(text(row, "mStatusLabel"), QStringLiteral("Processing..."));
        }
        answer.release();
        QTRY_COMPARE_WITH_TIMEOUT(task->progressStatus(), int(VBackgroundTask::ProgressFinished), 20000);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(task->directUploadUrl(), f.watchUrl(QStringLiteral("video1")));
        QCOMPARE(text(row, "mStatusLabel"),
                 QStringLiteral("Your story has been uploaded and the video is now being processed..."));
        // Whatever came after the answer would have been a second video.
        QTRY_COMPARE_WITH_TIMEOUT(f.tlsServer.connectionCount(), 0, 10000);
        QCOMPARE(answer.published(), 1);
        QCOMPARE(f.tlsSite->uploadRequests().size(), 1);
    }

    // A paused upload to the video site shows where Resume starts (over,
    // from 0) and no time; resumed, it is timed afresh.
    void aPausedUploadShowsWhereItGoesOn_data()
    {
        QTest::addColumn<bool>("https");
        QTest::newRow("http") << false;
        QTest::newRow("https") << true;
    }

    void aPausedUploadShowsWhereItGoesOn()
    {
        QFETCH(bool, https);
        ModuleScope scope(mModule);
        TlsUploads tls(f, https);
        QVERIFY(tls.ok);
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        // The site takes a part of the movie, then reads no more until the
        // test lets it.
        MwTest::TestServer& server = https ? f.tlsServer : f.server;
        const QString path = QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath);
        const MwTest::HttpRoute held = MwTest::HttpRoute::stopReadingAfterBytes(2 * 1024 * 1024, false);
        server.setRoute("POST", path, held);
        UploadTask* task = queue(QStringLiteral("halfway.mp4"), 16 * 1024 * 1024);
        QVERIFY(task);
        UploadListItemWidget* row = rowOf(dialog, task);
        const QRegularExpression time(QStringLiteral("^\\d+:\\d\\d$"));
        auto estimated = [&]() { return time.match(text(row, "mTimeRemainingLabel")).hasMatch(); };
        QTRY_VERIFY_WITH_TIMEOUT(bar(row)->value() > 0 && estimated(), 20000);
        // The progress is what the site took, over TLS as over plain http.
        QVERIFY(!task->isBodyDelivered());
        QVERIFY(bar(row)->value() < bar(row)->maximum());

        emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("pause"));
        QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActivePaused));
        QVERIFY(text(row, "mPauseLabel").contains(QStringLiteral("href=\"resume\"")));
        QVERIFY(bar(row)->isVisible());
        QVERIFY(!bar(row)->isEnabled());
        QCOMPARE(bar(row)->value(), 0);
        QCOMPARE(text(row, "mTimeRemainingLabel"), QString());

        // Resumed, the movie goes again from its start, timed afresh.
        emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("resume"));
        QCOMPARE(text(row, "mTimeRemainingLabel"), QStringLiteral("Calculating remaining time..."));
        QVERIFY(text(row, "mPauseLabel").contains(QStringLiteral("href=\"pause\"")));
        QTRY_VERIFY_WITH_TIMEOUT(bar(row)->value() > 0 && estimated(), 20000);
        QVERIFY(!task->isBodyDelivered());
        server.setRoute("POST", path,
                        MwTest::HttpRoute::discardingBody(MwTest::HttpRoute::text(
                            201, MwTest::FakeVideoSite::uploadEntry(QStringLiteral("resumed")),
                            "application/atom+xml; charset=UTF-8")));
        server.resumeReading();
        QTRY_COMPARE_WITH_TIMEOUT(task->progressStatus(), int(VBackgroundTask::ProgressFinished), 60000);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(task->directUploadUrl(), f.watchUrl(QStringLiteral("resumed")));
    }

    // The site took the whole movie and closed without an answer: the row
    // says so, that the site may still publish it, and offers the retry,
    // which asks first: No sends nothing.
    void aMovieTheSiteTookWithoutAnswerSaysSo()
    {
        ModuleScope scope(mModule);
        TlsUploads tls(f);
        QVERIFY(tls.ok);
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        f.tlsServer.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath),
                             MwTest::HttpRoute::closeEarly(0));
        UploadTask* task = queue(QStringLiteral("unanswered.mp4"), 1024 * 1024);
        QVERIFY(task);
        UploadListItemWidget* row = rowOf(dialog, task);
        QTRY_COMPARE_WITH_TIMEOUT(task->progressStatus(), int(VBackgroundTask::ProgressFinished), 20000);
        QCOMPARE(int(task->failureCause()), int(UploadTask::FailureDeliveredNoAnswer));
        QCOMPARE(text(row, "mStatusLabel"),
                 QStringLiteral("<span style=\"color:red\">Failed!</span> The site received the whole movie but "
                                "did not answer. It may still publish it: look on the site before you upload it "
                                "again."));
        QVERIFY(text(row, "mShowOnlineLabel").contains(QStringLiteral("href=\"retry\"")));
        QCOMPARE(text(row, "mPauseLabel"), QStringLiteral("<hidden>"));
        const int uploads = f.tlsServer.requestCount();
        scope.answer = QMessageBox::No;
        emit label(row, "mShowOnlineLabel")->linkActivated(QStringLiteral("retry"));
        QCOMPARE(scope.asked,
                 QStringList{QStringLiteral("The site may already have received this movie and may publish it: "
                                            "uploading it again may publish it twice. Look on the site first.  "
                                            "Upload it again?")});
        QCOMPARE(list()->indexOf(task), list()->size() - 1);
        QCOMPARE(f.tlsServer.requestCount(), uploads);
    }

    void aFailedUploadIsRetriedInANewRow()
    {
        ModuleScope scope(mModule);
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        dialog.show();
        f.site.setUploadReply(500, "<errors/>");
        UploadTask* failing = queue(QStringLiteral("failing.mp4"));
        QVERIFY(failing);
        QWidget* row = rowOf(dialog, failing);
        // The failure names its cause: the service failed, it did not refuse.
        QTRY_COMPARE_WITH_TIMEOUT(text(row, "mStatusLabel"),
                                  QStringLiteral("<span style=\"color:red\">Failed!</span> The service failed. "
                                                 "Please try again later."),
                                  20000);
        QVERIFY(text(row, "mShowOnlineLabel").contains(QStringLiteral("href=\"retry\"")));

        f.setUploadDelay(4000);
        QPointer<QWidget> old(row);
        emit label(row, "mShowOnlineLabel")->linkActivated(QStringLiteral("retry"));
        QCOMPARE(list()->size(), 1);
        UploadTask* fresh = list()->at(0);
        QVERIFY(fresh != failing);
        QVERIFY(dialog.isVisible());
        QTRY_VERIFY(!old);
        QWidget* freshRow = rowOf(dialog, fresh);
        QVERIFY(freshRow);
        QCOMPARE(dialog.listWidget()->findChildren<UploadListItemWidget*>().size(), 1);
        QCOMPARE(dialog.listWidget()->rowsAdded(), 2);
    }

    // "Try uploading again" clicked again while the first click's sign-in
    // still waits for the site: the row shows at once that the retry is
    // under way (its link gone, its delete button off), and the second click
    // adds nothing: one upload.
    void aSecondRetryClickAddsNoSecondUpload()
    {
        ClientSignIn signIn;
        ModuleScope scope(mModule);
        scope.user.setAuthenticationModule(&signIn);
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        dialog.show();
        f.site.setUploadReply(500, "<errors/>");
        UploadTask* failing = queue(QStringLiteral("twice.mp4"));
        QVERIFY(failing);
        QWidget* row = rowOf(dialog, failing);
        QTRY_VERIFY_WITH_TIMEOUT(text(row, "mShowOnlineLabel").contains(QStringLiteral("href=\"retry\"")), 20000);
        f.site.setUploadAnswerByDefault();
        // The retry needs a sign-in, which the site answers after a while.
        QVERIFY(checkSignInOffline(f));
        f.server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath),
                          MwTest::HttpRoute::handledBy([](const MwTest::RecordedRequest&) {
                              MwTest::HttpRoute answer = MwTest::HttpRoute::text(
                                  200, "SID=s\nLSID=l\nAuth=" + QByteArray(kToken) + "\n");
                              answer.delayMs = 1500;
                              return answer;
                          }));
        const int uploadsBefore = f.site.uploadRequests().size();

        QString statusMeanwhile;
        QString linkMeanwhile;
        bool deleteMeanwhile = true;
        MwTest::DuringWait during([&] { return !signIn.asked.isEmpty(); },
                                  [&] {
                                      statusMeanwhile = text(row, "mStatusLabel");
                                      linkMeanwhile = text(row, "mShowOnlineLabel");
                                      deleteMeanwhile =
                                          row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton"))->isEnabled();
                                      emit label(row, "mShowOnlineLabel")->linkActivated(QStringLiteral("retry"));
                                  });
        emit label(row, "mShowOnlineLabel")->linkActivated(QStringLiteral("retry"));
        QVERIFY(during.acted());
        QCOMPARE(statusMeanwhile, QStringLiteral("Starting the upload again..."));
        QCOMPARE(linkMeanwhile, QStringLiteral("<hidden>"));
        QVERIFY(!deleteMeanwhile);
        QCOMPARE(signIn.asked, QStringList{DirectSharingService::kYouTubeUploadService});

        QCOMPARE(list()->size(), 1);
        UploadTask* fresh = list()->at(0);
        QVERIFY(fresh != failing);
        QVERIFY(TaskFixture::waitForProgress(fresh, VBackgroundTask::ProgressFinished));
        QCOMPARE(fresh->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(f.site.uploadRequests().size(), uploadsBefore + 1);
        QCOMPARE(list()->size(), 1);
        f.site.setClientLoginByAccount();
    }

    // Three ended uploads, the first two failed; the user clicks "Try
    // uploading again" of the middle row in a burst at one point of the
    // screen. The retry takes that row away and the row below moves up: its
    // own retry link, or the link to its video, comes under the pointer.
    // Only the first click of the burst acts: one movie goes again, nothing
    // else is sent or opened. Clicks slower than the double-click interval
    // are each a click of their own.
    void aBurstOfClicksOnRetryRetriesOneRow_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("slow");
        QTest::addColumn<bool>("lastFailed");
        QTest::addColumn<int>("doubleClicks");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("opened");
        const QStringList middle{QStringLiteral("middle.mp4")};
        QTest::newRow("double-click, a failed row below") << 2 << false << true << 1 << middle << 0;
        QTest::newRow("triple-click, a failed row below") << 3 << false << true << 1 << middle << 0;
        QTest::newRow("four clicks, a failed row below") << 4 << false << true << 2 << middle << 0;
        QTest::newRow("triple-click, an uploaded row below") << 3 << false << false << 1 << middle << 0;
        QTest::newRow("four clicks, an uploaded row below") << 4 << false << false << 2 << middle << 0;
        QTest::newRow("two slow clicks, a failed row below")
            << 2 << true << true << 0 << QStringList{QStringLiteral("middle.mp4"), QStringLiteral("last.mp4")} << 0;
        QTest::newRow("two slow clicks, an uploaded row below") << 2 << true << false << 0 << middle << 1;
    }

    void aBurstOfClicksOnRetryRetriesOneRow()
    {
        QFETCH(int, clicks);
        QFETCH(bool, slow);
        QFETCH(bool, lastFailed);
        QFETCH(int, doubleClicks);
        QFETCH(QStringList, sent);
        QFETCH(int, opened);
        ModuleScope scope(mModule);
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList names{QStringLiteral("first.mp4"), QStringLiteral("middle.mp4"), QStringLiteral("last.mp4")};
        const QList<UploadTask*> ended = queueEnded(names, lastFailed ? names : QStringList(names.mid(0, 2)));
        QCOMPARE(ended.size(), names.size());
        const int uploadsBefore = f.site.uploadRequests().size();
        QLabel* link = label(rowOf(dialog, ended.at(1)), "mShowOnlineLabel");
        QPoint point;
        QVERIFY(settledPoint(dialog, link,
                             QPoint(link->fontMetrics().horizontalAdvance(QStringLiteral("Tr")), link->height() / 2),
                             &point));
        QVERIFY(link->text().contains(QStringLiteral("href=\"retry\"")));
        const QPointer<QLabel> below = label(rowOf(dialog, ended.at(2)), "mShowOnlineLabel");
        QVERIFY(below->text().contains(lastFailed ? QStringLiteral("href=\"retry\"")
                                                  : QStringLiteral("href=\"visit_story\"")));

        DoubleClickCounter doubles(dialog.windowHandle());
        const auto settled = [&](int click) {
            if (list()->indexOf(ended.at(1)) >= 0)
                return false;
            // Between the clicks of a burst the row below moves up under
            // the pointer and stays there.
            if (click == 1 || !slow)
                return below && dialog.childAt(point) == below.data();
            return lastFailed ? list()->indexOf(ended.at(2)) < 0 : !mUrls.opened.isEmpty();
        };
        QVERIFY(clicksAt(dialog.windowHandle(), point, clicks, burstGap(slow), settled));
        QCOMPARE(doubles.count, doubleClicks);

        // Whatever the clicks started has ended.
        QTRY_VERIFY_WITH_TIMEOUT(allEnded(), 20000);
        QStringList slugs;
        for (const MwTest::RecordedRequest& upload : f.site.uploadRequests().mid(uploadsBefore))
            slugs << QString::fromLatin1(upload.header("Slug"));
        QCOMPARE(slugs, sent);
        QCOMPARE(mUrls.opened.size(), opened);
        if (opened > 0)
            QCOMPARE(mUrls.opened.first(), QUrl(ended.at(2)->directUploadUrl()));
        UploadTask* fresh = list()->taskOfUpload(ended.at(1)->uploadId());
        QVERIFY(fresh);
        QCOMPARE(fresh->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(list()->size(), names.size());
        // The rows no click acted on stay as they ended.
        QVERIFY(list()->indexOf(ended.at(0)) >= 0);
        QCOMPARE(ended.at(0)->uploadResult(), UploadTask::UploadResultFailed);
        if (sent.size() == 1) {
            QVERIFY(list()->indexOf(ended.at(2)) >= 0);
            QCOMPARE(ended.at(2)->uploadResult(),
                     lastFailed ? UploadTask::UploadResultFailed : UploadTask::UploadResultSuccess);
        }
    }

    // Eight uploaded movies; the user clicks Delete of the second row in a
    // burst at one point of the screen. The delete takes that row away and
    // the next row's Delete moves up under the pointer: only the first
    // click of the burst acts, one row goes and nothing is asked. Clicks
    // slower than the double-click interval are each a click of their own,
    // each on the row then under the pointer. So many rows stay that the
    // list keeps its scroll bar: the buttons keep their place across.
    void aBurstOfClicksOnDeleteTakesOneRow_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("slow");
        QTest::addColumn<int>("doubleClicks");
        QTest::addColumn<int>("deleted");
        QTest::newRow("double-click") << 2 << false << 1 << 1;
        QTest::newRow("triple-click") << 3 << false << 1 << 1;
        QTest::newRow("four clicks") << 4 << false << 2 << 1;
        QTest::newRow("three slow clicks") << 3 << true << 0 << 3;
    }

    void aBurstOfClicksOnDeleteTakesOneRow()
    {
        QFETCH(int, clicks);
        QFETCH(bool, slow);
        QFETCH(int, doubleClicks);
        QFETCH(int, deleted);
        ModuleScope scope(mModule);
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList names;
        for (int i = 1; i <= 8; ++i)
            names << QStringLiteral("movie%1.mp4").arg(i);
        const QList<UploadTask*> done = queueEnded(names);
        QCOMPARE(done.size(), names.size());
        for (UploadTask* task : done)
            QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QPushButton* button = deleteButton(dialog, done.at(1));
        QPoint point;
        QVERIFY(settledPoint(dialog, button, button->rect().center(), &point));

        DoubleClickCounter doubles(dialog.windowHandle());
        const auto settled = [&](int click) {
            const int gone = slow ? click : 1;
            return list()->size() == done.size() - gone
                   && dialog.childAt(point) == deleteButton(dialog, done.at(1 + gone));
        };
        QVERIFY(clicksAt(dialog.windowHandle(), point, clicks, burstGap(slow), settled));
        QCOMPARE(doubles.count, doubleClicks);
        QCOMPARE(list()->size(), done.size() - deleted);
        for (int i = 0; i < done.size(); ++i)
            QCOMPARE(list()->indexOf(done.at(i)) >= 0, i < 1 || i > deleted);
        QVERIFY(scope.asked.isEmpty());
    }

    // An upload that ended while paused counts its failure once, also when
    // it is resumed and its row rebuilt.
    void anEndedUploadIsCountedOnce()
    {
        ModuleScope scope(mModule);
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        dialog.show();
        const quint32 before = VEventTracker::instance()->counter(QStringLiteral("NumOfFailedUploads"));
        HeldUploadTask* held = HeldUploadTask::hold(list());
        QVERIFY(held);
        list()->pauseTask(held);
        held->finish(UploadTask::UploadResultFailed);
        QTRY_COMPARE(held->progressStatus(), int(VBackgroundTask::ProgressFinished));
        list()->resumeTask(held, true);
        UploadListItemWidget* row = rowOf(dialog, held);
        QTRY_VERIFY(text(row, "mStatusLabel").contains(QStringLiteral("Failed!")));
        row->updateControls();
        row->updateControls();
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("NumOfFailedUploads")), before + 1);
    }

    // A long title is cut short in its row, whole in the tooltip; the rows
    // keep the window's width and their delete buttons stay in sight.
    void aLongTitleKeepsTheRowInTheWindow()
    {
        ModuleScope scope(mModule);
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        dialog.show();
        HeldUploadTask* held = HeldUploadTask::hold(list());
        QVERIFY(held);
        auto movie = f.movie(QStringLiteral("long.mp4"));
        const QString title =
            QStringLiteral("Along the whole coast road from Brest to Quimper on a windy Sunday morning in May");
        movie->setName(title);
        QVERIFY(mModule->addMovie(movie.get(), movie->path(), DirectSharingService::kYouTubeUploadService, true));
        UploadListItemWidget* row = rowOf(dialog, list()->at(1));
        QVERIFY(row);
        QTRY_VERIFY(row->isVisible());
        QCoreApplication::processEvents();

        auto* titleLabel = row->findChild<ElidedLabel*>(QStringLiteral("mMovieTitleLabel"));
        QVERIFY(titleLabel);
        QCOMPARE(titleLabel->text(), title);
        QCOMPARE(titleLabel->toolTip(), title);
        QVERIFY(titleLabel->isElided());

        auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("mUploadListScrollArea"));
        QVERIFY(area);
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(dialog.listWidget()->width() <= area->viewport()->width());
        for (QWidget* shown : {static_cast<QWidget*>(row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton"))),
                               static_cast<QWidget*>(label(row, "mTimeRemainingLabel"))}) {
            const QRect inViewport(shown->mapTo(area->viewport(), QPoint(0, 0)), shown->size());
            QVERIFY2(area->viewport()->rect().contains(inViewport), shown->objectName().toLatin1());
        }
        held->finish(UploadTask::UploadResultSuccess);
    }

    // Made as narrow as it goes, the window still shows every row's status,
    // file size and delete button whole, whatever state the row is in.
    void atItsMinimumWidthEveryRowIsWhole()
    {
        ModuleScope scope(mModule);
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        dialog.show();
        f.site.setUploadReply(500, "<errors/>");
        UploadTask* failed = queue(QStringLiteral("narrow-failed.mp4"));
        QVERIFY(failed);
        QTRY_COMPARE_WITH_TIMEOUT(failed->progressStatus(), int(VBackgroundTask::ProgressFinished), 20000);
        f.site.setUploadAnswerByDefault();
        UploadTask* done = queue(QStringLiteral("narrow-done.mp4"));
        QVERIFY(done);
        QTRY_COMPARE_WITH_TIMEOUT(done->progressStatus(), int(VBackgroundTask::ProgressFinished), 20000);
        f.site.setUploadStopsReadingAfter(64 * 1024);
        UploadTask* running = queue(QStringLiteral("narrow-running.mp4"), 4 * 1024 * 1024);
        UploadTask* waiting = queue(QStringLiteral("narrow-waiting.mp4"));
        QVERIFY(running && waiting);
        QTRY_VERIFY_WITH_TIMEOUT(bar(rowOf(dialog, running))->isVisible(), 20000);

        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dialog.resize(1, dialog.height());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY2(dialog.width() < 700, QByteArray::number(dialog.width()).constData());
        auto* area = dialog.findChild<QScrollArea*>(QStringLiteral("mUploadListScrollArea"));
        QVERIFY(area);
        for (UploadTask* task : {failed, done, running, waiting}) {
            UploadListItemWidget* row = rowOf(dialog, task);
            QVERIFY(row);
            const QByteArray name = task->sourceFilename().toUtf8();
            QVERIFY2(!label(row, "mFileSizeLabel")->text().isEmpty(), name.constData());
            for (QWidget* shown : {static_cast<QWidget*>(label(row, "mStatusLabel")),
                                   static_cast<QWidget*>(label(row, "mFileSizeLabel")),
                                   static_cast<QWidget*>(row->findChild<QPushButton*>(
                                       QStringLiteral("mDeletePushButton")))}) {
                if (!shown->isVisibleTo(row))
                    continue;
                const QByteArray what = name + ' ' + shown->objectName().toLatin1();
                const QRect inViewport(shown->mapTo(area->viewport(), QPoint(0, 0)), shown->size());
                QVERIFY2(area->viewport()->rect().contains(inViewport), what.constData());
                // A label's text is whole: wrapped into its height, or on one line.
                if (auto* text = qobject_cast<QLabel*>(shown)) {
                    if (text->wordWrap())
                        QVERIFY2(text->height() >= text->heightForWidth(text->width()), what.constData());
                    else
                        QVERIFY2(text->width() >= text->sizeHint().width(), what.constData());
                }
            }
        }
        // The widest row: the finished upload's message.
        QVERIFY(text(rowOf(dialog, done), "mStatusLabel").startsWith(QStringLiteral("Your story has been uploaded")));
    }

    void deletingRows()
    {
        ModuleScope scope(mModule);
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        dialog.show();
        HeldUploadTask* held = HeldUploadTask::hold(list());
        QVERIFY(held);
        UploadTask* waiting = queue(QStringLiteral("delete1.mp4"));
        QVERIFY(waiting);

        // An unfinished upload asks; "No" keeps it.
        scope.answer = QMessageBox::No;
        QWidget* row = rowOf(dialog, waiting);
        QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")), Qt::LeftButton);
        QCOMPARE(scope.asked, QStringList{"The upload has not completed.  Are you sure you want to delete it?"});
        QCOMPARE(list()->size(), 2);
        QVERIFY(rowOf(dialog, waiting));

        // "Yes" deletes it; the last row's deletion hides the window.
        scope.answer = QMessageBox::Yes;
        QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")), Qt::LeftButton);
        QCOMPARE(list()->size(), 1);
        QVERIFY(dialog.isVisible());
        held->finish(UploadTask::UploadResultSuccess);
        QTRY_COMPARE(rowOf(dialog, held)->findChild<QLabel*>(QStringLiteral("mStatusLabel"))->text(),
                     QStringLiteral("Your story has been uploaded and the video is now being processed..."));
        scope.asked.clear();
        QTest::mouseClick(rowOf(dialog, held)->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")),
                          Qt::LeftButton);
        QVERIFY(scope.asked.isEmpty());
        QCOMPARE(list()->size(), 0);
        QVERIFY(!dialog.isVisible());

        // Three rows added and two removed.
        QCOMPARE(dialog.listWidget()->sizeHint(), QSize(600, 140));
        QVERIFY(HeldUploadTask::hold(list()));
        QCOMPARE(dialog.listWidget()->sizeHint(), QSize(600, 210));
    }

    // The upload completes while the delete question is open: Yes then
    // keeps the row of the published video with its link, and says why.
    void deleteAnsweredAfterTheUploadCompletedKeepsTheRow()
    {
        ModuleScope scope(mModule);
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        dialog.show();
        HeldUploadTask* held = HeldUploadTask::hold(list());
        QVERIFY(held);
        QPointer<UploadTask> task(held);
        scope.respond = [&](const VModalResponder::Request& request) {
            if (!request.text.startsWith(QStringLiteral("The upload has not completed.")))
                return int(QMessageBox::Ok);
            // The site answers while the user reads the question.
            held->finish(UploadTask::UploadResultSuccess);
            [&] { QTRY_COMPARE(int(held->progressStatus()), int(VBackgroundTask::ProgressFinished)); }();
            QCoreApplication::sendPostedEvents();
            return int(QMessageBox::Yes);
        };
        QWidget* row = rowOf(dialog, held);
        QVERIFY(row);
        QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")), Qt::LeftButton);
        QCOMPARE(scope.asked.size(), 2);
        QCOMPARE(scope.asked.first(), QStringLiteral("The upload has not completed.  Are you sure you want to delete it?"));
        QVERIFY2(scope.asked.last().contains(QStringLiteral("already published")), qPrintable(scope.asked.last()));
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(list()->size(), 1);
        QVERIFY(rowOf(dialog, held));
        QTRY_COMPARE(rowOf(dialog, held)->findChild<QLabel*>(QStringLiteral("mStatusLabel"))->text(),
                     QStringLiteral("Your story has been uploaded and the video is now being processed..."));
        // Deleting it now asks nothing: the row of a finished upload goes.
        scope.asked.clear();
        QTest::mouseClick(rowOf(dialog, held)->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")),
                          Qt::LeftButton);
        QVERIFY(scope.asked.isEmpty());
        QCOMPARE(list()->size(), 0);
    }

    // Delete on an own-service upload under way. While the question is
    // open the service refuses the upload's sign-in, and the automatic retry
    // replaces its task (and its row) by a new one. Yes is about the upload,
    // whichever task carries it: the retry goes, with its row, and nothing
    // is published. A retry that has published the movie by the time of
    // the answer is told, and its row stays. A retry that has handed the
    // site the whole movie (the site's answer awaited) goes, and the user
    // hears that the site may still publish it.
    void deleteAnsweredAfterARetryReplacedTheUpload_data()
    {
        QTest::addColumn<QString>("retryState");
        QTest::newRow("the retry waits its turn") << "waiting";
        QTest::newRow("the retry has published the movie") << "published";
        QTest::newRow("the retry has delivered the whole movie") << "delivered";
    }
    void deleteAnsweredAfterARetryReplacedTheUpload()
    {
        QFETCH(QString, retryState);
        const bool retryPublishes = retryState == QLatin1String("published");
        const bool retryDelivers = retryState == QLatin1String("delivered");
        ModuleScope scope(mModule);
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        mEngine->clearCalls();
        mEngine->enableStorage();
        // The engine holds its answer to the first chunk address until the
        // question is open, then refuses the sign-in.
        mEngine->enqueueFor("getChunkUploadUrl", FakeUploadEngine::status(401));
        std::atomic<bool> holding{true};
        std::atomic<bool> arrived{false};
        QSemaphore answer;
        // The retry's confirmation of its last chunk is held in the same
        // way, once the site has the whole movie.
        std::atomic<bool> holdingConfirmation{retryDelivers};
        QSemaphore confirmation;
        mEngine->setCallHook([&](const QByteArray& method) {
            if (method == "completeChunkUpload" && holdingConfirmation.exchange(false)) {
                confirmation.tryAcquire(1, 30000);
                return;
            }
            if (method != "getChunkUploadUrl" || !holding.exchange(false))
                return;
            arrived = true;
            answer.tryAcquire(1, 30000);
        });
        const auto unhook = qScopeGuard([&] {
            answer.release();
            confirmation.release();
            mEngine->setCallHook(FakeUploadEngine::CallHook());
        });
        auto movie = f.movie(QStringLiteral("own-deleted.mp4"), 300 * 1000);
        QVERIFY(mModule->addMovie(movie.get(), movie->path(), DirectSharingService::kTravlenUploadService, true));
        UploadTask* original = list()->at(list()->size() - 1);
        const quint64 upload = original->uploadId();
        QTRY_VERIFY_WITH_TIMEOUT(arrived, 20000);
        // Another upload behind it keeps the retry waiting for its turn.
        HeldUploadTask* behind = nullptr;
        if (!retryPublishes && !retryDelivers) {
            behind = new HeldUploadTask(list());
            list()->add(behind);
        }

        UploadTask* retry = nullptr;
        scope.respond = [&](const VModalResponder::Request& request) {
            if (!request.text.startsWith(QStringLiteral("The upload has not completed.")))
                return int(QMessageBox::Ok);
            answer.release();
            [&] {
                QTRY_VERIFY_WITH_TIMEOUT(list()->taskOfUpload(upload) && list()->taskOfUpload(upload) != original,
                                         20000);
                retry = list()->taskOfUpload(upload);
                if (retryPublishes)
                    QTRY_COMPARE_WITH_TIMEOUT(int(retry->progressStatus()), int(VBackgroundTask::ProgressFinished),
                                              30000);
                if (retryDelivers)
                    QTRY_VERIFY_WITH_TIMEOUT(retry->isBodyDelivered(), 30000);
            }();
            // The row of the upload is the retry's now.
            QCoreApplication::sendPostedEvents();
            return int(QMessageBox::Yes);
        };
        QWidget* row = rowOf(dialog, original);
        QVERIFY(row);
        QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")), Qt::LeftButton);
        QVERIFY(retry);
        QCOMPARE(original->uploadResult(), UploadTask::UploadResultAuthenticationError);
        QCOMPARE(scope.signIn.asked, QStringList{"own"});
        QCOMPARE(retry->retryCount(), 1);
        QCOMPARE(scope.asked.first(), QStringLiteral("The upload has not completed.  Are you sure you want to delete it?"));
        if (retryPublishes) {
            QCOMPARE(scope.asked.size(), 2);
            QVERIFY2(scope.asked.last().contains(QStringLiteral("already published")), qPrintable(scope.asked.last()));
            QCOMPARE(list()->taskOfUpload(upload), retry);
            QCOMPARE(retry->uploadResult(), UploadTask::UploadResultSuccess);
            QVERIFY(rowOf(dialog, retry));
            QFile file(movie->path());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(mEngine->storedFile(retry->storyId()), file.readAll());
            return;
        }
        if (retryDelivers) {
            QCOMPARE(scope.asked.size(), 2);
            QVERIFY2(scope.asked.last().contains(QStringLiteral("the site had already received the whole movie: it "
                                                                "may still publish it")),
                     qPrintable(scope.asked.last()));
            QVERIFY(!list()->taskOfUpload(upload));
            QTRY_VERIFY(!rowOf(dialog, retry));
            // The deleted retry ends once its confirmation is answered.
            QPointer<UploadTask> ending(retry);
            confirmation.release();
            QTRY_VERIFY_WITH_TIMEOUT(!ending || ending->isFinished(), 20000);
            return;
        }
        QCOMPARE(scope.asked.size(), 1);
        QVERIFY(!list()->taskOfUpload(upload));
        QCOMPARE(list()->size(), 1);
        QTRY_VERIFY(!rowOf(dialog, retry));
        // The queue goes on without it: nothing of the movie is sent.
        behind->finish(UploadTask::UploadResultSuccess);
        QTRY_COMPARE_WITH_TIMEOUT(int(behind->progressStatus()), int(VBackgroundTask::ProgressFinished), 10000);
        QCOMPARE(list()->count(VBackgroundTask::ProgressNotStarted, 6), 0);
        QCOMPARE(mEngine->callsOf("getChunkUploadUrl").size(), 1);
        QVERIFY(mEngine->storageRequests().isEmpty());
        QVERIFY(mEngine->callsOf("completeChunkUpload").isEmpty());
    }

    // A queued upload that comes back, by Resume or by Retry after a
    // failure, runs: at once when nothing else runs, and, while another
    // upload runs, after it, its row saying "Pending" meanwhile. It reaches
    // the site and its row says it has been uploaded.
    void aQueuedRowThatComesBackRuns_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("busy");
        QTest::newRow("resume, queue idle") << "resume" << false;
        QTest::newRow("resume, queue busy") << "resume" << true;
        QTest::newRow("retry, queue idle") << "retry" << false;
        QTest::newRow("retry, queue busy") << "retry" << true;
        QTest::newRow("retry while busy, paused, resumed once idle") << "retry-pause-resume" << false;
    }

    void aQueuedRowThatComesBackRuns()
    {
        QFETCH(QString, way);
        QFETCH(bool, busy);
        ModuleScope scope(mModule);
        scope.answer = QMessageBox::Yes;
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        const int uploadsBefore = f.site.uploadRequests().size();
        const QString uploaded =
            QStringLiteral("Your story has been uploaded and the video is now being processed...");

        UploadTask* comesBack = nullptr;
        HeldUploadTask* held = nullptr;
        if (way == QLatin1String("resume")) {
            // Queued behind a running upload, paused before it ever ran.
            held = HeldUploadTask::hold(list());
            QVERIFY(held);
            comesBack = queue(QStringLiteral("comes-back.mp4"));
            QVERIFY(comesBack);
            UploadListItemWidget* row = rowOf(dialog, comesBack);
            QCOMPARE(text(row, "mStatusLabel"), QStringLiteral("Pending"));
            emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("pause"));
            QCOMPARE(text(row, "mStatusLabel"), QStringLiteral("Pending (paused)"));
            if (!busy) {
                held->finish(UploadTask::UploadResultSuccess);
                QTRY_COMPARE(held->progressStatus(), int(VBackgroundTask::ProgressFinished));
                QVERIFY(held->wait(10000));
                QCoreApplication::sendPostedEvents();
                QCOMPARE(comesBack->progressStatus(), int(VBackgroundTask::ProgressNotStarted));
            }
            emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("resume"));
        } else {
            f.site.setUploadReply(500, "<errors/>");
            UploadTask* failed = queue(QStringLiteral("comes-back.mp4"));
            QVERIFY(failed);
            QTRY_COMPARE_WITH_TIMEOUT(failed->progressStatus(), int(VBackgroundTask::ProgressFinished), 20000);
            f.site.setUploadAnswerByDefault();
            if (busy || way != QLatin1String("retry")) {
                held = HeldUploadTask::hold(list());
                QVERIFY(held);
            }
            emit label(rowOf(dialog, failed), "mShowOnlineLabel")->linkActivated(QStringLiteral("retry"));
            comesBack = list()->at(list()->size() - 1);
            QVERIFY(comesBack != failed);
            if (way == QLatin1String("retry-pause-resume")) {
                UploadListItemWidget* row = rowOf(dialog, comesBack);
                QCOMPARE(text(row, "mStatusLabel"), QStringLiteral("Pending"));
                emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("pause"));
                held->finish(UploadTask::UploadResultSuccess);
                QTRY_COMPARE(held->progressStatus(), int(VBackgroundTask::ProgressFinished));
                QVERIFY(held->wait(10000));
                QCoreApplication::sendPostedEvents();
                QCOMPARE(comesBack->progressStatus(), int(VBackgroundTask::ProgressNotStarted));
                QCOMPARE(text(row, "mStatusLabel"), QStringLiteral("Pending (paused)"));
                emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("resume"));
            }
        }
        UploadListItemWidget* row = rowOf(dialog, comesBack);
        QVERIFY(row);
        if (busy) {
            // Its turn comes after the running upload.
            QCOMPARE(comesBack->activeStatus(), int(VBackgroundTask::ActiveWaiting));
            QCOMPARE(text(row, "mStatusLabel"), QStringLiteral("Pending"));
            QVERIFY(!comesBack->isRunning());
            held->finish(UploadTask::UploadResultSuccess);
        } else {
            QVERIFY(comesBack->isRunning() || comesBack->progressStatus() != VBackgroundTask::ProgressNotStarted);
        }
        QTRY_COMPARE_WITH_TIMEOUT(comesBack->progressStatus(), int(VBackgroundTask::ProgressFinished), 20000);
        QCOMPARE(comesBack->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(text(row, "mStatusLabel"), uploaded);
        const int failedUploads = way == QLatin1String("resume") ? 0 : 1;
        QCOMPARE(f.site.uploadRequests().size(), uploadsBefore + failedUploads + 1);
    }

    // Facebook holds its answer to the post of a finished upload: the row
    // says at once that the movie is uploaded and the post under way; a
    // second upload is taken meanwhile, its row appears and it runs to its
    // end; a quit asks as it does for an upload under way. Once Facebook
    // answers, the row says no more than that the movie is uploaded.
    void aSlowFacebookPostHoldsNothing()
    {
        ModuleScope scope(mModule);
        MwTest::HeldGraphService held;
        QVERIFY(held.ok());
        FacebookSettings slow(f, 60, held.url());
        QVERIFY(slow.ok);
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        FbUserInfo::getInstance()->setSessionKey(QString::fromLatin1(kFacebookToken));
        auto movie = f.movie(QStringLiteral("posted.mp4"));
        movie->setShareToFacebook(true);
        movie->setFacebookDescription(QStringLiteral("Look at this"));
        QVERIFY(mModule->addMovie(movie.get(), movie->path(), DirectSharingService::kYouTubeUploadService, true));
        UploadTask* posted = list()->at(list()->size() - 1);
        UploadListItemWidget* postedRow = rowOf(dialog, posted);
        QTRY_COMPARE_WITH_TIMEOUT(posted->progressStatus(), int(VBackgroundTask::ProgressFinished), 20000);
        const QString uploaded =
            QStringLiteral("Your story has been uploaded and the video is now being processed...");
        QVERIFY(posted->isWallPostUnderWay());
        QCOMPARE(text(postedRow, "mStatusLabel"), uploaded + QStringLiteral("<br>Posting to Facebook..."));
        QTRY_COMPARE_WITH_TIMEOUT(held.posts().size(), 1, 20000);
        QVERIFY(text(postedRow, "mShowOnlineLabel").contains(QStringLiteral(">View your video on YouTube<")));

        UploadTask* second = queue(QStringLiteral("shared-meanwhile.mp4"));
        QVERIFY(second);
        QVERIFY(rowOf(dialog, second));
        QTRY_COMPARE_WITH_TIMEOUT(second->progressStatus(), int(VBackgroundTask::ProgressFinished), 20000);
        QCOMPARE(second->uploadResult(), UploadTask::UploadResultSuccess);
        QVERIFY(posted->isWallPostUnderWay());

        scope.answer = QMessageBox::No;
        QCOMPARE(mModule->canShutdown(), 1);
        QCOMPARE(scope.asked, QStringList{"There are currently movies in the upload list.  Are you sure you want "
                                          "to quit?"});

        held.release();
        QTRY_COMPARE_WITH_TIMEOUT(int(posted->wallPost()), int(UploadTask::WallPostMade), 20000);
        QCOMPARE(text(postedRow, "mStatusLabel"), uploaded);
        QCOMPARE(held.posts().size(), 1);
        QCOMPARE(held.posts().first().field(QStringLiteral("message")),
                 QStringLiteral("Look at this\n") + posted->directUploadUrl());
        scope.asked.clear();
        QCOMPARE(mModule->canShutdown(), 0);
        QVERIFY(scope.asked.isEmpty());
    }

    // A post Facebook did not make: the row still says the movie was
    // uploaded, and says that the post was not made and why; where another
    // try can work, its link posts the kept message again.
    void aPostNotMadeIsToldInTheRow_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("again");
        QTest::newRow("server error") << QString::fromLatin1(kFacebookToken) << MwTest::HttpRoute::text(500, "busy")
                                      << "Facebook refused it (HTTP 500)." << true;
        QTest::newRow("no answer") << QString::fromLatin1(kFacebookToken) << MwTest::HttpRoute::silent()
                                   << "Facebook did not answer in time." << true;
        QTest::newRow("no token") << QString() << MwTest::HttpRoute::text(200, "{}")
                                  << "You are not signed in to Facebook." << false;
    }

    void aPostNotMadeIsToldInTheRow()
    {
        QFETCH(QString, token);
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(QString, why);
        QFETCH(bool, again);
        ModuleScope scope(mModule);
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        FbUserInfo::getInstance()->setSessionKey(token);
        f.graph.clearPosts();
        f.graph.setAnswer(answer);
        auto movie = f.movie(QStringLiteral("not-posted.mp4"));
        movie->setShareToFacebook(true);
        movie->setFacebookDescription(QStringLiteral("Again"));
        QVERIFY(mModule->addMovie(movie.get(), movie->path(), DirectSharingService::kYouTubeUploadService, true));
        UploadTask* task = list()->at(list()->size() - 1);
        UploadListItemWidget* row = rowOf(dialog, task);
        QTRY_COMPARE_WITH_TIMEOUT(task->progressStatus(), int(VBackgroundTask::ProgressFinished), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(task->wallPostFailed(), 20000);
        f.graph.clearAnswer();
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        const QString uploaded =
            QStringLiteral("Your story has been uploaded and the video is now being processed...");
        const QString told = uploaded + QStringLiteral("<br><span style=\"color:red\">The Facebook post was not "
                                                       "made:</span> ")
                             + why;
        const QString link =
            QStringLiteral(" <a href=\"repost\" style=\"color:#c6db00\">Post to Facebook again</a>");
        QCOMPARE(text(row, "mStatusLabel"), again ? told + link : told);
        QVERIFY(text(row, "mShowOnlineLabel").contains(QStringLiteral(">View your video on YouTube<")));
        if (!again)
            return;

        emit label(row, "mStatusLabel")->linkActivated(QStringLiteral("repost"));
        QCOMPARE(text(row, "mStatusLabel"), uploaded + QStringLiteral("<br>Posting to Facebook..."));
        QTRY_COMPARE_WITH_TIMEOUT(int(task->wallPost()), int(UploadTask::WallPostMade), 20000);
        QCOMPARE(text(row, "mStatusLabel"), uploaded);
        QCOMPARE(f.graph.posts().last().field(QStringLiteral("message")),
                 QStringLiteral("Again\n") + task->directUploadUrl());
    }

    // The site takes nothing for a while: the row says that the upload
    // waits for it, with its bar where it stood, instead of counting its
    // time down; once the site reads on, the upload completes.
    void aStalledTransferSaysItWaits()
    {
        ModuleScope scope(mModule);
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        struct StallDelay
        {
            StallDelay() { UploadListItemWidget::setStallDelayMs(1500); }
            ~StallDelay() { UploadListItemWidget::setStallDelayMs(UploadListItemWidget::kStallDelayMs); }
        } stallDelay;
        const QString path = QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath);
        f.server.setRoute("POST", path, MwTest::HttpRoute::stopReadingAfterBytes(2 * 1024 * 1024, false));
        UploadTask* task = queue(QStringLiteral("stalled.mp4"), 16 * 1024 * 1024);
        QVERIFY(task);
        UploadListItemWidget* row = rowOf(dialog, task);
        QTRY_VERIFY_WITH_TIMEOUT(bar(row)->value() > 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(text(row, "mTimeRemainingLabel"), QStringLiteral("Waiting for YouTube..."), 20000);
        QVERIFY(bar(row)->isVisible());
        QVERIFY(bar(row)->value() < bar(row)->maximum());
        QVERIFY(text(row, "mPauseLabel").contains(QStringLiteral("href=\"pause\"")));
        QCOMPARE(text(row, "mStatusLabel"), QStringLiteral("<hidden>"));

        f.server.setRoute("POST", path,
                          MwTest::HttpRoute::discardingBody(MwTest::HttpRoute::text(
                              201, MwTest::FakeVideoSite::uploadEntry(QStringLiteral("went-on")),
                              "application/atom+xml; charset=UTF-8")));
        f.server.resumeReading();
        QTRY_COMPARE_WITH_TIMEOUT(task->progressStatus(), int(VBackgroundTask::ProgressFinished), 60000);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
    }

    // Delete while the site has the whole movie (its answer awaited, or
    // never come): the question says that the site may publish it anyway;
    // "No" keeps the upload.
    void deletingAnUploadTheSiteHasSaysItMayBePublished_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("processing") << true;
        QTest::newRow("no answer after the whole movie") << false;
    }

    void deletingAnUploadTheSiteHasSaysItMayBePublished()
    {
        QFETCH(bool, answered);
        ModuleScope scope(mModule);
        TlsUploads tls(f);
        QVERIFY(tls.ok);
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        std::unique_ptr<HeldUploadAnswer> held;
        if (answered)
            held = std::make_unique<HeldUploadAnswer>(f.tlsServer);
        else
            f.tlsServer.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath),
                                 MwTest::HttpRoute::closeEarly(0));
        UploadTask* task = queue(QStringLiteral("published-anyway.mp4"), 1024 * 1024);
        QVERIFY(task);
        UploadListItemWidget* row = rowOf(dialog, task);
        if (answered) {
            // The row says "Processing..." once the whole movie has left;
            // the site's acknowledgement of all of it is seen at the
            // transfer's next look at the connection.
            QTRY_COMPARE_WITH_TIMEOUT(text(row, "mStatusLabel"), QStringLiteral("Processing..."), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(int(task->movieOut()), int(UploadTask::MovieDelivered), 20000);
            QCOMPARE(text(row, "mStatusLabel"), QStringLiteral("Processing..."));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(int(task->failureCause()), int(UploadTask::FailureDeliveredNoAnswer), 20000);
        }

        scope.answer = QMessageBox::No;
        QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")), Qt::LeftButton);
        QCOMPARE(scope.asked, QStringList{"The site has received the whole movie and may publish it even if you "
                                          "delete this upload.  Are you sure you want to delete it?"});
        QCOMPARE(list()->indexOf(task), list()->size() - 1);
        QVERIFY(rowOf(dialog, task));
        if (!answered)
            return;
        held->release();
        QTRY_COMPARE_WITH_TIMEOUT(task->progressStatus(), int(VBackgroundTask::ProgressFinished), 20000);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
    }

    // Through the user's proxy (Basic) the acknowledgements are the proxy's:
    // a proxy that takes the whole movie at once and passes it on slowly
    // has it, and the site a part, all or none of it. Once the whole movie
    // has left, Delete says that the site may already have it and publish
    // it, whether it left before the question or while it was open (a
    // queued upload that started meanwhile: the Yes is then followed by
    // word that the site may have it). The site is named by a host name,
    // which only the proxy takes to loopback.
    void deletingAnUploadThatLeftThroughTheProxySaysTheSiteMayHaveIt_data()
    {
        QTest::addColumn<bool>("sentWhileAsked");
        QTest::newRow("sent before the question") << false;
        QTest::newRow("sent while the question is open") << true;
    }

    void deletingAnUploadThatLeftThroughTheProxySaysTheSiteMayHaveIt()
    {
        QFETCH(bool, sentWhileAsked);
        ModuleScope scope(mModule);
        NamedUploadHost named(f, "video-site.example");
        QVERIFY(named.ok);
        MwTest::ForwardingProxy proxy;
        proxy.requireCredentials("ann", "pw-proxy-3");
        const qint64 passedAtOnce = 1024 * 1024;
        proxy.setHoldAfter(passedAtOnce);
        QVERIFY(proxy.listen());
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                         proxy.port(), QStringLiteral("ann"),
                                                         QStringLiteral("pw-proxy-3")));
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        // The site takes what the proxy passes on and says nothing.
        f.server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath),
                          MwTest::HttpRoute::discardingBody(MwTest::HttpRoute::silent()));
        const qint64 takenBefore = f.server.streamedBodyBytes();
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        HeldUploadTask* running = sentWhileAsked ? HeldUploadTask::hold(list()) : nullptr;
        QVERIFY(!sentWhileAsked || running);
        const qint64 size = 4 * 1024 * 1024;
        UploadTask* task = queue(QStringLiteral("through-the-proxy.mp4"), size);
        QVERIFY(task);
        UploadListItemWidget* row = rowOf(dialog, task);
        QVERIFY(row);
        const QString notCompleted = QStringLiteral("The upload has not completed.  Are you sure you want to delete it?");
        const QString mayHaveIt = QStringLiteral(
            "The whole movie has left for the site through your proxy server. The site may already have it and may "
            "publish it even if you delete this upload.  Are you sure you want to delete it?");
        // The whole movie has gone to the proxy (the row's last progress is
        // the transfer's total); the site has a part of it.
        qint64 reported = 0;
        qint64 total = -1;
        const QMetaObject::Connection progress =
            connect(task, &UploadTask::progressUpdate, this, [&](UploadTask*, qint64 bytes, qint64 totalBytes) {
                reported = bytes;
                total = totalBytes;
            });
        const auto unhook = qScopeGuard([progress] { QObject::disconnect(progress); });
        bool sentWhole = false;
        const auto sentWholeToASilentSite = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(total > size && reported == total, 20000);
            QTRY_VERIFY(proxy.heldBytes() > 0);
            QVERIFY(f.server.streamedBodyBytes() - takenBefore <= passedAtOnce);
            QVERIFY(!task->isBodyDelivered());
            QCOMPARE(int(task->movieOut()), int(UploadTask::MovieLeftThroughProxy));
            QVERIFY(!task->canPause());
            QCOMPARE(task->progressStatus(), int(VBackgroundTask::ProgressWorking));
            sentWhole = true;
        };
        if (sentWhileAsked) {
            QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActiveWaiting));
            scope.respond = [&](const VModalResponder::Request& request) {
                if (request.text != notCompleted)
                    return int(QMessageBox::Ok);
                // The upload ahead ends; this one starts and sends the whole
                // movie before the user says Yes.
                running->finish(UploadTask::UploadResultSuccess);
                sentWholeToASilentSite();
                return int(QMessageBox::Yes);
            };
        } else {
            sentWholeToASilentSite();
            scope.answer = QMessageBox::Yes;
        }
        QPointer<UploadTask> deleted(task);
        QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")), Qt::LeftButton);
        QVERIFY(sentWhole);
        if (sentWhileAsked)
            QCOMPARE(scope.asked,
                     QStringList({notCompleted,
                                  QStringLiteral("The upload is deleted, but the whole movie had already left for the "
                                                 "site through your proxy server: the site may have it and may still "
                                                 "publish it. Look on the site before you upload it again.")}));
        else
            QCOMPARE(scope.asked, QStringList{mayHaveIt});
        QVERIFY(!deleted || list()->indexOf(deleted) < 0);
        QTRY_VERIFY(!rowOf(dialog, task));
        // It went through the proxy, with the proxy's credentials: the
        // proxy asked for them once at most (none go out before it asks).
        QVERIFY(proxy.refusals() <= 1);
        QVERIFY(proxy.carried() >= 1);
        QVERIFY(proxy.clientBytes() > size);
        // This proxy cuts the site off when the client leaves: here the site
        // never had it whole, which the program could not know.
        QVERIFY(f.server.streamedBodyBytes() - takenBefore < size);
    }

    // Once the site has taken the whole movie and has not answered, the
    // row says that the site processes it and offers no Pause (a click on
    // one left on the screen stops nothing), and File > Quit's question
    // says that the site may publish the movie even if the program quits
    // now. Once the user's proxy (Basic) has taken the whole movie (it
    // passes it on slowly, as a buffering proxy does), the site may have
    // all of it, a part or none: the row says that the movie went out and
    // the answer is awaited, with no Pause, and the question says that the
    // site may already have the movie. While a part of the movie is still
    // to go out, the row offers Pause and the question is the plain one,
    // which tells that a quit ends the upload.
    void aMovieSentWholeIsToldInTheRowAndTheQuit_data()
    {
        QTest::addColumn<bool>("throughProxy");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("question");
        const QString plain =
            QStringLiteral("There are currently movies in the upload list.  Are you sure you want to quit?");
        QTest::newRow("through the user's proxy, taken whole by the proxy")
            << true << true
            << QStringLiteral("There are currently movies in the upload list.  The whole movie \"Ride "
                              "sent-whole.mp4\" has left for the site through your proxy server: the site may "
                              "already have it and may publish it even if you quit now, and quitting may cut its "
                              "upload short.  Are you sure you want to quit?");
        QTest::newRow("without a proxy, taken whole by the site")
            << false << true
            << QStringLiteral("There are currently movies in the upload list.  The site has received the whole "
                              "movie \"Ride sent-whole.mp4\" and may publish it even if you quit now.  Are you sure you "
                              "want to quit?");
        QTest::newRow("without a proxy, a part sent") << false << false << plain;
    }

    void aMovieSentWholeIsToldInTheRowAndTheQuit()
    {
        QFETCH(bool, throughProxy);
        QFETCH(bool, whole);
        QFETCH(QString, question);
        ModuleScope scope(mModule);
        std::unique_ptr<NamedUploadHost> named;
        std::unique_ptr<MwTest::ForwardingProxy> proxy;
        std::unique_ptr<TlsUploads> tls;
        std::unique_ptr<HeldUploadAnswer> answer;
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        const QString path = QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath);
        if (throughProxy) {
            // The site, by a name only the proxy takes to loopback, takes
            // what the proxy passes on and says nothing; the proxy takes the
            // whole movie at once and passes on a part of it.
            named.reset(new NamedUploadHost(f, "video-site.example"));
            QVERIFY(named->ok);
            proxy.reset(new MwTest::ForwardingProxy);
            proxy->requireCredentials("ann", "pw-proxy-4");
            proxy->setHoldAfter(1024 * 1024);
            QVERIFY(proxy->listen());
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                             proxy->port(), QStringLiteral("ann"),
                                                             QStringLiteral("pw-proxy-4")));
            f.server.setRoute("POST", path, MwTest::HttpRoute::discardingBody(MwTest::HttpRoute::silent()));
        } else if (whole) {
            // The site, over TLS, has the whole movie and holds its answer.
            tls.reset(new TlsUploads(f));
            QVERIFY(tls->ok);
            answer.reset(new HeldUploadAnswer(f.tlsServer));
        } else {
            // The site takes a part of the movie, then reads no more.
            f.server.setRoute("POST", path, MwTest::HttpRoute::stopReadingAfterBytes(1024 * 1024, false));
        }
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        UploadTask* task = queue(QStringLiteral("sent-whole.mp4"), whole ? 4 * 1024 * 1024 : 16 * 1024 * 1024);
        QVERIFY(task);
        UploadListItemWidget* row = rowOf(dialog, task);
        QVERIFY(row);
        if (throughProxy) {
            // The proxy has it all: the row says that it went out and waits
            // for the site, with no Pause (one left on the screen stops
            // nothing) and no time.
            QTRY_VERIFY_WITH_TIMEOUT(task->isBodySent(), 20000);
            QVERIFY(!task->isBodyDelivered());
            QTRY_COMPARE_WITH_TIMEOUT(text(row, "mStatusLabel"), proxyAwaitsText(), 10000);
            QCOMPARE(text(row, "mPauseLabel"), QStringLiteral("<hidden>"));
            QCOMPARE(text(row, "mTimeRemainingLabel"), QStringLiteral("<hidden>"));
            QVERIFY(!bar(row)->isVisible());
            emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("pause"));
            QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActiveRunning));
            QCOMPARE(text(row, "mStatusLabel"), proxyAwaitsText());
        } else if (whole) {
            QTRY_VERIFY_WITH_TIMEOUT(task->isBodySent(), 20000);
            QVERIFY(task->isBodyDelivered());
            QTRY_COMPARE_WITH_TIMEOUT(text(row, "mStatusLabel"), QStringLiteral("Processing..."), 10000);
            QCOMPARE(text(row, "mPauseLabel"), QStringLiteral("<hidden>"));
            QCOMPARE(text(row, "mTimeRemainingLabel"), QStringLiteral("<hidden>"));
            QVERIFY(!bar(row)->isVisible());
            // A Pause link still on the screen stops nothing.
            emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("pause"));
            QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActiveRunning));
            QCOMPARE(text(row, "mStatusLabel"), QStringLiteral("Processing..."));
            QCOMPARE(text(row, "mPauseLabel"), QStringLiteral("<hidden>"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(bar(row)->isVisible() && bar(row)->value() > 0, 20000);
            QVERIFY(!task->isBodySent());
            QVERIFY(text(row, "mPauseLabel").contains(QStringLiteral("href=\"pause\"")));
            QCOMPARE(text(row, "mStatusLabel"), QStringLiteral("<hidden>"));
        }
        QCOMPARE(task->progressStatus(), int(VBackgroundTask::ProgressWorking));

        scope.asked.clear();
        scope.answer = QMessageBox::No;
        QCOMPARE(mModule->canShutdown(), 1);
        QCOMPARE(scope.asked, QStringList{question});
        if (proxy) {
            QVERIFY(proxy->refusals() <= 1);
            QVERIFY(proxy->carried() == 1);
            QCOMPARE(task->uploadResult(), UploadTask::UploadResultNone);
        }
    }

    // Runs the event loop until the site has had the whole body for ms
    // milliseconds (the user's answer comes from the event loop too).
    static bool runUntilRecordedFor(const HeldUploadAnswer& answer, int ms)
    {
        const QDeadlineTimer bound(20000);
        while (answer.recordedAtNs() == 0 && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (answer.recordedAtNs() == 0)
            return false;
        const qint64 at = answer.recordedAtNs() + qint64(ms) * 1000 * 1000;
        while (QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs() < at)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return true;
    }

    // The site (no proxy between) has just recorded the whole movie and
    // holds its answer; the user acts 0 to 20 ms later, before this side's
    // progress has told of the site's last acknowledgement. A Yes to Delete
    // (asked while the movie still went out) is told that the site may
    // publish the movie; File > Quit's question says so; a Pause stops
    // nothing and the site publishes one video.
    void theLastBytesOfAMovieAreToldAtOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("afterMs");
        for (const char* action : {"delete", "quit", "pause"}) {
            for (int ms : {0, 5, 10, 20})
                QTest::addRow("%s %d ms after", action, ms) << QString::fromLatin1(action) << ms;
        }
    }

    void theLastBytesOfAMovieAreToldAtOnce()
    {
        QFETCH(QString, action);
        QFETCH(int, afterMs);
        ModuleScope scope(mModule);
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        // The site reads the movie for a while, then holds its answer.
        HeldUploadAnswer answer(f.server, 8 * 1024);
        UploadTask* task = queue(QStringLiteral("last-bytes.mp4"), 1024 * 1024);
        QVERIFY(task);
        UploadListItemWidget* row = rowOf(dialog, task);
        QVERIFY(row);
        QTRY_VERIFY_WITH_TIMEOUT(bar(row)->isVisible() && bar(row)->value() > 0, 20000);
        QVERIFY(answer.recordedAtNs() == 0);

        const QRegularExpression mayPublish(QStringLiteral("may (still )?publish it"));
        if (action == QLatin1String("delete")) {
            bool recorded = false;
            scope.respond = [&](const VModalResponder::Request& request) {
                if (!request.text.contains(QStringLiteral("Are you sure you want to delete it?")))
                    return int(QMessageBox::Ok);
                recorded = runUntilRecordedFor(answer, afterMs);
                return int(QMessageBox::Yes);
            };
            QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")), Qt::LeftButton);
            QVERIFY(recorded);
            QCOMPARE(list()->indexOf(task), -1);
            // Asked while the movie was still going out; told after the Yes.
            QCOMPARE(scope.asked.size(), 2);
            QCOMPARE(scope.asked.first(),
                     QStringLiteral("The upload has not completed.  Are you sure you want to delete it?"));
            QVERIFY2(scope.asked.last().contains(mayPublish), qPrintable(scope.asked.last()));
            return;
        }
        QVERIFY(runUntilRecordedFor(answer, afterMs));
        if (action == QLatin1String("quit")) {
            scope.asked.clear();
            scope.answer = QMessageBox::No;
            QCOMPARE(mModule->canShutdown(), 1);
            QCOMPARE(scope.asked.size(), 1);
            QVERIFY2(scope.asked.first().contains(mayPublish), qPrintable(scope.asked.first()));
            answer.release();
        } else {
            emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("pause"));
            QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActiveRunning));
            answer.release();
            QVERIFY(TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished));
            QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
            QCOMPARE(answer.published(), 1);
        }
        QVERIFY(TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished));
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
    }

    // Through the user's proxy the whole movie has left the program and the
    // site holds its answer: the site may have all of it, a part or none.
    // The row says that the movie went out and the answer is awaited, with
    // no Pause; a Pause, a double click on it and a Resume (links still on
    // the screen) stop nothing and send nothing; Delete and File > Quit say
    // that the site may already have the movie and may publish it. However
    // the upload then ends (the site answers; the proxy answers 502 or 504
    // itself once the site has the body; the proxy closes the connection;
    // the program's own wait, shortened here, ends), the site has one
    // video: a failure names what ended and says that the site may have the
    // movie, and "Try uploading again" asks first, where No sends nothing.
    void aMovieGoneOutThroughAProxyIsSentOnce_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("https");
        QTest::addColumn<QString>("credentials");
        QTest::addColumn<QString>("end");
        const char* const ends[] = {"site answers", "proxy 502", "proxy 504", "proxy closes", "wait ends"};
        for (const char* end : ends) {
            // A tunnel carries TLS: the proxy cannot answer inside it.
            if (qstrncmp(end, "proxy 50", 8) != 0)
                QTest::addRow("relaying, https, Digest: %s", end) << "relaying" << true << "digest" << end;
            QTest::addRow("relaying, http, Basic: %s", end) << "relaying" << false << "basic" << end;
            QTest::addRow("buffering, http: %s", end) << "buffering" << false << "none" << end;
        }
    }

    void aMovieGoneOutThroughAProxyIsSentOnce()
    {
        QFETCH(QString, mode);
        QFETCH(bool, https);
        QFETCH(QString, credentials);
        QFETCH(QString, end);
        ModuleScope scope(mModule);
        const bool waitEnds = end == QLatin1String("wait ends");
        QVERIFY(f.useSettings(windowSettings() + (waitEnds ? "YouTubeUploadInactivityTimeout=2\n" : "")));
        const auto settings = qScopeGuard([this] { f.useSettings(windowSettings()); });
        ProxyRoad road(f, mode, https, credentials);
        QVERIFY(road.ok());
        HeldUploadAnswer answer(road.site->server());
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        UploadTask* task = queue(QStringLiteral("gone-out.mp4"), 3 * 1024 * 1024);
        QVERIFY(task);
        UploadListItemWidget* row = rowOf(dialog, task);
        QVERIFY(row);
        QVERIFY(answer.waitForPublished(1));

        if (!waitEnds) {
            QTRY_COMPARE_WITH_TIMEOUT(text(row, "mStatusLabel"), proxyAwaitsText(), 20000);
            QCOMPARE(int(task->movieOut()), int(UploadTask::MovieLeftThroughProxy));
            QCOMPARE(text(row, "mPauseLabel"), QStringLiteral("<hidden>"));
            QCOMPARE(text(row, "mTimeRemainingLabel"), QStringLiteral("<hidden>"));
            QVERIFY(!bar(row)->isVisible());
            // Pause, twice as a double click gives it, and Resume, from
            // links still on the screen.
            for (const char* link : {"pause", "pause", "resume"}) {
                emit label(row, "mPauseLabel")->linkActivated(QLatin1String(link));
                QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActiveRunning));
                QCOMPARE(text(row, "mStatusLabel"), proxyAwaitsText());
            }
            scope.asked.clear();
            scope.answer = QMessageBox::No;
            QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")), Qt::LeftButton);
            QCOMPARE(mModule->canShutdown(), 1);
            QCOMPARE(scope.asked,
                     QStringList({QStringLiteral("The whole movie has left for the site through your proxy server. "
                                                 "The site may already have it and may publish it even if you delete "
                                                 "this upload.  Are you sure you want to delete it?"),
                                  QStringLiteral("There are currently movies in the upload list.  The whole movie "
                                                 "\"Ride gone-out.mp4\" has left for the site through your proxy "
                                                 "server: the site may already have it and may publish it even if "
                                                 "you quit now, and quitting may cut its upload short.  Are you sure "
                                                 "you want to quit?")}));
            QCOMPARE(list()->indexOf(task), list()->size() - 1);
            QCOMPARE(task->progressStatus(), int(VBackgroundTask::ProgressWorking));
        }

        QString cause;
        if (end == QLatin1String("site answers")) {
            answer.release();
        } else if (end.startsWith(QLatin1String("proxy 50"))) {
            const int status = end.mid(6).toInt();
            QCOMPARE(road.proxy.answerAsGateway(status), 1);
            cause = QStringLiteral("Your proxy server answered with HTTP status %1 after the whole movie had left "
                                   "for the site.")
                        .arg(status);
        } else if (end == QLatin1String("proxy closes")) {
            road.proxy.dropAll();
            cause = QStringLiteral("The connection through your proxy server ended after the whole movie had left "
                                   "for the site, before the site answered.");
        } else {
            cause = QStringLiteral("The whole movie had left for the site through your proxy server, and the "
                                   "program stopped waiting for the site's answer after 2 seconds.");
        }
        QTRY_COMPARE_WITH_TIMEOUT(task->progressStatus(), int(VBackgroundTask::ProgressFinished), 30000);
        if (cause.isEmpty()) {
            QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
            QCOMPARE(task->directUploadUrl(), f.watchUrl(QStringLiteral("video1")));
        } else {
            QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
            QCOMPARE(int(task->movieOut()), int(UploadTask::MovieLeftThroughProxy));
            QCOMPARE(text(row, "mStatusLabel"),
                     QStringLiteral("<span style=\"color:red\">Failed!</span> ") + cause
                         + QStringLiteral(" The site may have received the movie and may still publish it: look on "
                                          "the site before you upload it again."));
            QVERIFY(text(row, "mShowOnlineLabel").contains(QStringLiteral("href=\"retry\"")));
            // "Try uploading again" asks first; No sends nothing.
            scope.asked.clear();
            scope.answer = QMessageBox::No;
            emit label(row, "mShowOnlineLabel")->linkActivated(QStringLiteral("retry"));
            QCOMPARE(scope.asked,
                     QStringList{QStringLiteral("The site may already have received this movie and may publish it: "
                                                "uploading it again may publish it twice. Look on the site first.  "
                                                "Upload it again?")});
            QCOMPARE(list()->indexOf(task), list()->size() - 1);
            QVERIFY(!task->isRetryUnderWay());
            QVERIFY(text(row, "mShowOnlineLabel").contains(QStringLiteral("href=\"retry\"")));
        }
        // One request went through the proxy, and the site had one movie.
        answer.release();
        QCOMPARE(road.proxy.carried(), 1);
        QCOMPARE(answer.published(), 1);
        QVERIFY(!mModule->taskList()->hasRunningTask(true));
    }

    // Before the whole movie has left through the user's proxy, Pause stops
    // the upload and Resume sends it anew, as without a proxy: the site
    // never has the first, cut transfer whole (the proxy passes on what it
    // had, and the end of the connection), and has one video.
    void aPauseBeforeTheMovieLeftThroughAProxyStopsIt_data()
    {
        QTest::addColumn<bool>("https");
        QTest::newRow("relaying, https") << true;
        QTest::newRow("relaying, http") << false;
    }

    void aPauseBeforeTheMovieLeftThroughAProxyStopsIt()
    {
        QFETCH(bool, https);
        ModuleScope scope(mModule);
        ProxyRoad road(f, QStringLiteral("relaying"), https, QStringLiteral("none"));
        QVERIFY(road.ok());
        // The site takes a part of the movie, then reads no more until the
        // test lets it.
        MwTest::TestServer& server = road.site->server();
        const QString path = QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath);
        server.setRoute("POST", path, MwTest::HttpRoute::stopReadingAfterBytes(1024 * 1024, false));
        const qint64 takenBefore = server.streamedBodyBytes();
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        // Far more than the system's buffers between the program and a site
        // that stopped reading hold (a few MB on loopback).
        UploadTask* task = queue(QStringLiteral("stopped-early.mp4"), 32 * 1024 * 1024);
        QVERIFY(task);
        UploadListItemWidget* row = rowOf(dialog, task);
        QVERIFY(row);
        // The site has stopped reading (its reading on below reaches this
        // connection).
        QTRY_VERIFY_WITH_TIMEOUT(server.streamedBodyBytes() - takenBefore >= 1024 * 1024, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(bar(row)->isVisible() && bar(row)->value() > 0, 20000);
        QCOMPARE(int(task->movieOut()), int(UploadTask::MovieNotOut));
        QVERIFY(text(row, "mPauseLabel").contains(QStringLiteral("href=\"pause\"")));
        emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("pause"));
        QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActivePaused));
        QVERIFY(text(row, "mPauseLabel").contains(QStringLiteral("href=\"resume\"")));
        // The first transfer ends at the site cut, once the site reads on.
        HeldUploadAnswer answer(server);
        server.resumeReading();
        QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 0, 20000);
        QCOMPARE(answer.published(), 0);
        QCOMPARE(task->progressStatus(), int(VBackgroundTask::ProgressWorking));

        emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("resume"));
        QVERIFY(answer.waitForPublished(1, 30000));
        answer.release();
        QTRY_COMPARE_WITH_TIMEOUT(task->progressStatus(), int(VBackgroundTask::ProgressFinished), 30000);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(task->directUploadUrl(), f.watchUrl(QStringLiteral("video1")));
        QCOMPARE(road.proxy.carried(), 2);
        QCOMPARE(answer.published(), 1);
    }

    // A double click on Pause (and a Resume) at moments around the end of
    // the movie, through a relaying and a buffering proxy: while the end of
    // the movie is still to go out (through a relaying proxy to a site that
    // has stopped reading), the moment the program has handed the last
    // byte on, and 0 or 20 ms after the site has recorded the whole movie.
    // Whatever the moment, the site has one video: a pause that stops the
    // transfer before the whole movie has left is resumed and sends it once
    // whole; one that comes after is not taken; one that takes the whole
    // movie's last moment ends the upload saying that the site may have it.
    void aDoubleClickOnPauseAsTheMovieLeavesSendsItOnce_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("https");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<int>("afterMs");
        const QList<std::tuple<const char*, bool>> roads{{"relaying", true}, {"relaying", false},
                                                         {"buffering", false}};
        for (const auto& road : roads) {
            const char* mode = std::get<0>(road);
            const bool https = std::get<1>(road);
            const char* scheme = https ? "https" : "http";
            // A buffering proxy takes the whole movie at once.
            if (qstrcmp(mode, "relaying") == 0)
                QTest::addRow("%s, %s: the end still to go", mode, scheme) << mode << https << "going" << 0;
            QTest::addRow("%s, %s: the whole movie has left", mode, scheme) << mode << https << "left" << 0;
            for (int ms : {0, 20})
                QTest::addRow("%s, %s: %d ms after the site has it", mode, scheme, ms)
                    << mode << https << "at the site" << ms;
        }
    }

    void aDoubleClickOnPauseAsTheMovieLeavesSendsItOnce()
    {
        QFETCH(QString, mode);
        QFETCH(bool, https);
        QFETCH(QString, moment);
        QFETCH(int, afterMs);
        ModuleScope scope(mModule);
        ProxyRoad road(f, mode, https, QStringLiteral("none"));
        QVERIFY(road.ok());
        MwTest::TestServer& server = road.site->server();
        const bool going = moment == QLatin1String("going");
        // Far more than the system's buffers between the program and a site
        // that stopped reading hold, when the end is to stay here.
        const qint64 size = going ? 32 * 1024 * 1024 : 2 * 1024 * 1024;
        std::unique_ptr<HeldUploadAnswer> answer;
        const qint64 takenBefore = server.streamedBodyBytes();
        if (going)
            server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath),
                            MwTest::HttpRoute::stopReadingAfterBytes(1024 * 1024, false));
        else
            answer.reset(new HeldUploadAnswer(server));
        ShownWindow window;
        UploadDialog& dialog = window.dialog;
        UploadTask* task = queue(QStringLiteral("double-click.mp4"), size);
        QVERIFY(task);
        UploadListItemWidget* row = rowOf(dialog, task);
        QVERIFY(row);
        if (going) {
            // A part of the movie is at the site, which reads no more; its
            // end has not left the program.
            QTRY_VERIFY_WITH_TIMEOUT(server.streamedBodyBytes() - takenBefore >= 1024 * 1024, 30000);
            const std::shared_ptr<TransferGauge> gauge = TaskFixture::client()->uploadGauge();
            QVERIFY(gauge && gauge->left() < gauge->total());
        } else if (moment == QLatin1String("left")) {
            const QDeadlineTimer bound(30000);
            while (task->movieOut() == UploadTask::MovieNotOut && !bound.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QVERIFY(!bound.hasExpired());
        } else {
            QVERIFY(runUntilRecordedFor(*answer, afterMs));
        }
        for (const char* link : {"pause", "pause"})
            emit label(row, "mPauseLabel")->linkActivated(QLatin1String(link));
        const bool paused = task->activeStatus() == VBackgroundTask::ActivePaused;
        QCOMPARE(paused, going);
        if (going) {
            // The site reads on, and answers what it has whole.
            answer.reset(new HeldUploadAnswer(server));
            server.resumeReading();
        }
        if (paused) {
            // Stopped: resumed once the cut transfer is over at the site,
            // unless the upload ended as the last of the movie left.
            QTRY_VERIFY_WITH_TIMEOUT(task->progressStatus() == VBackgroundTask::ProgressFinished
                                         || server.connectionCount() == 0,
                                     30000);
            if (task->progressStatus() != VBackgroundTask::ProgressFinished)
                emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("resume"));
        }
        QVERIFY(answer->waitForPublished(1, 30000) || task->progressStatus() == VBackgroundTask::ProgressFinished);
        answer->release();
        QTRY_COMPARE_WITH_TIMEOUT(task->progressStatus(), int(VBackgroundTask::ProgressFinished), 30000);
        if (task->uploadResult() == UploadTask::UploadResultSuccess) {
            QCOMPARE(answer->published(), 1);
        } else {
            // The pause took the movie's last moment: the site may have it.
            QCOMPARE(int(task->failureCause()), int(UploadTask::FailureProxyNoAnswer));
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.connectionCount(), 0, 20000);
        QVERIFY(answer->published() <= 1);
    }

    // The own service's chunked road meets the same moment: the PUT of its
    // last chunk reports that the user's proxy took all of it (the site's
    // answer awaited). The row, a Pause, Delete and File > Quit follow the
    // same rule as on the video site's road.
    void theOwnServicesLastChunkThroughAProxyFollowsTheSameRule()
    {
        ModuleScope scope(mModule);
        ShownWindow window;
        auto movie = f.movie(QStringLiteral("own-last-chunk.mp4"));
        auto* task = new HeldUploadTask(list(), DirectSharingService::kTravlenUploadService);
        task->setMovie(movie.get());
        list()->add(task);
        QVERIFY(TaskFixture::waitForProgress(task, VBackgroundTask::ProgressWorking));
        UploadListItemWidget* row = rowOf(window.dialog, task);
        QVERIFY(row);
        QVERIFY(text(row, "mPauseLabel").contains(QStringLiteral("href=\"pause\"")));
        task->setBodySent(true, false);
        QTRY_COMPARE(text(row, "mStatusLabel"),
                     QStringLiteral("The whole movie has gone out through your proxy server. Waiting for Travlen to "
                                    "answer..."));
        QCOMPARE(int(task->movieOut()), int(UploadTask::MovieLeftThroughProxy));
        QCOMPARE(text(row, "mPauseLabel"), QStringLiteral("<hidden>"));
        emit label(row, "mPauseLabel")->linkActivated(QStringLiteral("pause"));
        QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActiveRunning));
        scope.asked.clear();
        scope.answer = QMessageBox::No;
        QTest::mouseClick(row->findChild<QPushButton*>(QStringLiteral("mDeletePushButton")), Qt::LeftButton);
        QCOMPARE(mModule->canShutdown(), 1);
        QCOMPARE(scope.asked,
                 QStringList({QStringLiteral("The whole movie has left for the site through your proxy server. The "
                                             "site may already have it and may publish it even if you delete this "
                                             "upload.  Are you sure you want to delete it?"),
                              QStringLiteral("There are currently movies in the upload list.  The whole movie "
                                             "\"Ride own-last-chunk.mp4\" has left for the site through your proxy "
                                             "server: the site may already have it and may publish it even if you "
                                             "quit now, and quitting may cut its upload short.  Are you sure you "
                                             "want to quit?")}));
        task->finish(UploadTask::UploadResultSuccess);
        QVERIFY(TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished));
    }

    void aFileBeyondTheIntRangeShowsProgress()
    {
        ModuleScope scope(mModule);
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        dialog.show();
        f.site.setUploadDiscardingBody();
        const qint64 size = 3LL * 1024 * 1024 * 1024;
        UploadTask* big = queue(QStringLiteral("big.mp4"), size);
        QVERIFY(big);
        auto* row = rowOf(dialog, big);
        QCOMPARE(row->progressScale(), qint64(2));
        QCOMPARE(bar(row)->maximum(), int(size / 2));
        QCOMPARE(text(row, "mFileSizeLabel"), VStringUtils::formatFileSize(size));
        QTRY_VERIFY_WITH_TIMEOUT(bar(row)->isVisible() && bar(row)->value() > 0, 20000);
        const int first = bar(row)->value();
        QTRY_VERIFY_WITH_TIMEOUT(bar(row)->value() > first, 20000);
        QVERIFY(bar(row)->value() <= bar(row)->maximum());
    }

    void aLanguageChangeRetranslatesTheTitle()
    {
        UploadDialog dialog(QString(), false, nullptr);
        dialog.init(QString(), true);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Travlen Upload"));
        TitleTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Travlen Hochladen"));
        QCoreApplication::removeTranslator(&translator);
        QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Travlen Upload"));
    }
};

MW_UPLOAD_APP_TEST_MAIN(TestUploadWindow)
#include "tst_uploadwindow.moc"
