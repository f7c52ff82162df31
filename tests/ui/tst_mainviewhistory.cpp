/*
 * Tests main-view naming and a bounded back history of views with Qt Test. Each data function
 * feeds rows to the slot of the same name, which reads them with QFETCH. LoggingView is a minimal
 * VMainView that appends each load call to a shared string list, so a test can check the order of
 * calls made through opened(). Tests that touch the global mainWidget save it first and restore it
 * before comparing, so a failed comparison cannot leave it changed for later tests.
 */
#include "RecordingWindow.h"

#include <MwTestSupport.h>
#include <VApplication.h>
#include <VMainView.h>

#include <QPointer>
#include <QtTest>

#include <memory>
#include <vector>

namespace
{
// A view that records its loads in a shared log.
class LoggingView : public VMainView
{
public:
    // mLog may be null, and load then records nothing. This lets tests that only look at names or
    // history build views without a log.
    LoggingView(MainViewType_t type, QStringList* log, QWidget* parent = nullptr) : VMainView(type, parent), mLog(log)
    {
    }
    ObjectType_t contentObjectType() const override { return kObjectType_Movie; }
    void load(bool flag) override
    {
        if (mLog)
            mLog->append(QStringLiteral("load %1").arg(flag ? "true" : "false"));
    }

private:
    // Not owned: the list belongs to the test and must outlive the view.
    QStringList* mLog;
};
} // namespace

class TestMainViewHistory : public QObject
{
    Q_OBJECT

private slots:
    void widgetNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        // The index into this array is the numeric view type, so the order must match the enum.
        // The row at index 3, for example, expects MainViewType_t(3) to be named Flagged.
        const char* const names[] = {"Devices", "Events", "EventMovies", "Flagged", "Last 12 Months", "Latest Import",
                                     "Last Date", "Movies", "PlayerWidget", "Places", "Trash", "ConfigureCamera"};
        // There are twelve named types, 0 to 11; 12 and above have no name, as namesWithoutView
        // checks.
        for (int type = 0; type < 12; ++type)
            QTest::newRow(names[type]) << type << QString::fromLatin1(names[type]);
    }

    void widgetNames()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        // Both directions of the mapping are checked, then the instance calls, which must agree
        // with the static ones for the type given to the constructor.
        QCOMPARE(VMainView::widgetName(MainViewType_t(type)), name);
        QCOMPARE(int(VMainView::typeFromWidgetName(name)), type);
        LoggingView view(MainViewType_t(type), nullptr);
        QCOMPARE(view.widgetName(), name);
        QCOMPARE(int(view.type()), type);
    }

    void namesWithoutView_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("other case") << "movies";
        QTest::newRow("empty") << "";
        QTest::newRow("padded") << "Movies ";
        QTest::newRow("camera root path") << "/media/user/CAMERA";
    }

    void namesWithoutView()
    {
        QFETCH(QString, name);
        // Lookup is exact: a different case, a trailing space or an empty name gives MainViewNone.
        QCOMPARE(VMainView::typeFromWidgetName(name), MainViewNone);
        // Types past the table, and MainViewNone itself, map to an empty name rather than failing.
        QCOMPARE(VMainView::widgetName(MainViewType_t(12)), QString());
        QCOMPARE(VMainView::widgetName(MainViewNone), QString());
        QCOMPARE(VMainView::widgetName(MainViewType_t(14)), QString());
    }

    void historyKeepsTheMostRecentViews_data()
    {
        QTest::addColumn<int>("calls");
        QTest::addColumn<QList<int>>("backSequence");  // view numbers, 0 for null
        // Worked through: setting the first view pushes the previous current view, which is still
        // null, so going back yields null. Once the history is empty, going back keeps returning
        // the current view.
        QTest::newRow("one call stores the null entry") << 1 << QList<int>{0, 0};
        QTest::newRow("three calls, back past every entry") << 3 << QList<int>{2, 1, 0, 0};
        // With a capacity of 10, eleven calls push null plus views 1 to 10, which is eleven
        // entries, so the oldest one, null, is dropped. Going back walks from 10 down to 1 and
        // then stays on 1.
        QTest::newRow("eleven calls drop the null entry") << 11 << QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1};
        // Twelve calls push views 1 to 11; the cap drops view 1, so going back walks from 11 down
        // to 2 and then stays on 2.
        QTest::newRow("twelve calls keep ten earlier views") << 12 << QList<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2};
    }

    void historyKeepsTheMostRecentViews()
    {
        QFETCH(int, calls);
        QFETCH(QList<int>, backSequence);
        std::vector<std::unique_ptr<LoggingView>> views;
        VMainViewHistory history(10);
        // An empty history with no current view gives null.
        QVERIFY(!history.goBack());
        for (int i = 1; i <= calls; ++i) {
            views.emplace_back(new LoggingView(MainViewMovies, nullptr));
            views.back()->setObjectName(QString::number(i));
            history.setCurrentView(views.back().get());
        }
        QCOMPARE(history.currentView(), views.back().get());
        QList<int> seen;
        for (int i = 0; i < backSequence.size(); ++i) {
            VMainView* view = history.goBack();
            // Going back also moves the current view, so each step takes one entry off the
            // history.
            QCOMPARE(history.currentView(), view);
            seen << (view ? view->objectName().toInt() : 0);
        }
        QCOMPARE(seen, backSequence);
    }

    void sameViewTwice()
    {
        LoggingView view(MainViewEvents, nullptr);
        VMainViewHistory history(10);
        history.setCurrentView(&view);
        history.setCurrentView(&view);
        // The repeated call still records an entry: the first step back gives the same view, and
        // the next gives the null entry from before it.
        QCOMPARE(history.goBack(), &view);
        QCOMPARE(history.goBack(), static_cast<VMainView*>(nullptr));
    }

    void deletedViewIsNeverReturned_data()
    {
        QTest::addColumn<bool>("deletedWhileCurrent");
        QTest::newRow("deleted as an earlier view") << false;
        QTest::newRow("deleted while current") << true;
    }

    void deletedViewIsNeverReturned()
    {
        QFETCH(bool, deletedWhileCurrent);
        LoggingView movies(MainViewMovies, nullptr);
        LoggingView events(MainViewEvents, nullptr);
        // Created on the heap so the test can delete it at the chosen moment; the stack views
        // outlive the history.
        auto* camera = new LoggingView(MainViewDevices, nullptr);
        VMainViewHistory history(10);
        history.setCurrentView(&movies);
        history.setCurrentView(camera);
        // Two camera entries, so both must be skipped once the camera is gone, not only one.
        history.setCurrentView(camera);
        if (deletedWhileCurrent) {
            delete camera;
            history.setCurrentView(&events);
        } else {
            history.setCurrentView(&events);
            delete camera;
        }
        // Going back skips every entry for the deleted camera and lands on movies, then on the
        // initial null entry, then on null again from the empty history.
        QCOMPARE(history.goBack(), &movies);
        QCOMPARE(history.goBack(), static_cast<VMainView*>(nullptr));
        QCOMPARE(history.goBack(), static_cast<VMainView*>(nullptr));
    }

    void openedReportsNothingSelectedThenLoads()
    {
        QStringList log;
        RecordingWindow window(&log);
        QWidget* previous = mainWidget;
        mainWidget = &window;
        // Made a child of the window so it is not a separate top-level window, as checked below.
        LoggingView view(MainViewFlagged, &log, &window);
        // With a main window set, opening reports the selection to that window first and then
        // loads with false, in that order.
        view.opened();
        mainWidget = previous;
        QCOMPARE(log, (QStringList{QStringLiteral("selection 3 0 0 0"), QStringLiteral("load false")}));
        QCOMPARE(view.parentWidget(), static_cast<QWidget*>(&window));
        QVERIFY(!view.isWindow());
    }

    void defaultsDoNothing()
    {
        // The base implementations give no selected objects and no current object for a view that
        // overrides neither.
        LoggingView view(MainViewPlaces, nullptr);
        QList<VObject*> objects;
        view.selectedObjects(objects, kObjectType_Movie);
        QVERIFY(objects.isEmpty());
        QVERIFY(!view.currentObject(kObjectType_Movie));
        // Without a main window the view only loads.
        QWidget* previous = mainWidget;
        // Nothing is compared here: the test passes if opened() copes with a null main window.
        mainWidget = nullptr;
        view.opened();
        mainWidget = previous;
    }
};

MW_TEST_MAIN(TestMainViewHistory)
#include "tst_mainviewhistory.moc"
