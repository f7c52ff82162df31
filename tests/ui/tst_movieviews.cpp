#include "LibraryGridFixture.h"

#include <EventListView.h>
#include <EventView.h>
#include <LibraryLists.h>
#include <MovieListView.h>
#include <MovieView.h>
#include <MwTestSupport.h>
#include <ToolBar.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace GridTest;

namespace
{
void select(VObjectListView* grid, const QList<int>& rows)
{
    grid->clearSelection();
    for (int row : rows)
        grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select);
}

QPoint cellCentre(VObjectListView* grid, int row)
{
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

template <typename T>
T* button(QWidget* view, const char* name)
{
    return view->findChild<T*>(QString::fromLatin1(name));
}
} // namespace

// The movie and event views with their grids: buttons that follow the
// selection, double-clicks and keys that open, and the event movies.
class TestMovieViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Library> mLibrary;
    std::unique_ptr<MainWindowScope> mScope;

    QStringList* log() { return mScope->window.log(); }

private slots:
    void init()
    {
        mLibrary.reset(new Library);
        mScope.reset(new MainWindowScope);
        LibraryLists::install(&mLibrary->movies, &mLibrary->events);
    }

    void cleanup()
    {
        LibraryLists::install(nullptr, nullptr);
        mScope.reset();
        mLibrary.reset();
    }

    void flagButtonFollowsTheSelection()
    {
        MovieView view(MainViewMovies, nullptr);
        view.resize(800, 600);
        view.opened();
        auto* flag = button<QToolButton>(&view, "myFlagButton");
        QVERIFY(flag && !flag->isEnabled());
        // Rows 1 and 4 are flagged, row 2 is not.
        select(view.grid(), {1, 2, 4});
        QVERIFY(!flag->isEnabled());
        QVERIFY(button<QToolButton>(&view, "myTrashButton")->isEnabled());
        select(view.grid(), {1, 4});
        QVERIFY(flag->isEnabled());
        QCOMPARE(flag->toolTip(), QStringLiteral("Unflag Selected Movies"));
        QCOMPARE(flag->property("isFlagState").toBool(), false);
        flag->click();
        QVERIFY(!mLibrary->movie(1)->flagged() && !mLibrary->movie(4)->flagged());
        QCOMPARE(flag->toolTip(), QStringLiteral("Flag Selected Movies"));

        button<QToolButton>(&view, "myInfoButton")->click();
        QCOMPARE(log()->last(), QStringLiteral("handleObjects 6 2"));
        button<QToolButton>(&view, "myTrashButton")->click();
        QCOMPARE(log()->last(), QStringLiteral("handleObjects 7 2"));
        // Sharing stays hidden while the application value asks for it.
        auto* share = button<QPushButton>(&view, "mPostOnlineButton");
        QVERIFY(share);
        select(view.grid(), {1});
        if (VAppSettings::applicationValue(QStringLiteral("HideSharingFunctionality"), true).toBool())
            QVERIFY(share->isHidden());
        else
            QVERIFY(share->isEnabled());
        QVERIFY(share->text().endsWith(QLatin1String("Share")));
    }

    void trashViewButtons()
    {
        MovieView view(MainViewTrash, nullptr);
        QCOMPARE(view.grid()->objectName(), QStringLiteral("Trash"));
        view.opened();
        auto* restore = button<QPushButton>(&view, "myRestoreButton");
        auto* empty = button<QPushButton>(&view, "myEmptyTrashButton");
        QVERIFY(restore && empty && !button<QToolButton>(&view, "myFlagButton"));
        QVERIFY(!restore->isEnabled());
        QVERIFY(empty->isEnabled());
        select(view.grid(), {0});
        QVERIFY(restore->isEnabled());
        restore->click();
        QCOMPARE(log()->last(), QStringLiteral("handleObjects 8 1"));
        empty->click();
        QCOMPARE(log()->last(), QStringLiteral("onEmptyTrashTriggered"));
        // Restoring every trashed movie leaves nothing to empty.
        for (int i : {7, 15, 28})
            mLibrary->movies.unDelete(mLibrary->movie(i), true);
        QCOMPARE(view.grid()->trashedMoviesCount(), 0);
        view.opened();
        QVERIFY(!empty->isEnabled());
    }

    void doubleClicksOpenOnceAtTheRelease()
    {
        MovieView movies(MainViewMovies, nullptr);
        movies.resize(800, 600);
        movies.show();
        movies.opened();
        QWidget* viewport = movies.grid()->viewport();
        const QPoint cell = cellCentre(movies.grid(), 2);
        log()->clear();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, cell);
        QVERIFY(!log()->contains(QStringLiteral("handleObjects 0 1")));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, cell);
        QCOMPARE(log()->filter(QStringLiteral("handleObjects")), QStringList{"handleObjects 0 1"});
        QCOMPARE(mScope->window.lastObjects, QList<VObject*>{mLibrary->movie(2)});
        // Return opens too, other keys do nothing.
        log()->clear();
        QTest::keyClick(movies.grid(), Qt::Key_Return);
        QTest::keyClick(movies.grid(), Qt::Key_Delete);
        QCOMPARE(log()->filter(QStringLiteral("handleObjects")), QStringList{"handleObjects 0 1"});

        // Nothing opens in the Trash view.
        MovieView trash(MainViewTrash, nullptr);
        trash.resize(800, 600);
        trash.show();
        trash.opened();
        log()->clear();
        const QPoint trashed = cellCentre(trash.grid(), 0);
        QTest::mouseClick(trash.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, trashed);
        QTest::mouseDClick(trash.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, trashed);
        QTest::mouseRelease(trash.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, trashed);
        QVERIFY(log()->filter(QStringLiteral("handleObjects")).isEmpty());
    }

    void eventsViewAndEventMovies()
    {
        EventView events(nullptr);
        events.resize(800, 600);
        events.show();
        events.opened();
        auto* merge = button<QToolButton>(&events, "mMergeButton");
        select(events.grid(), {0});
        QVERIFY(!merge->isEnabled() && button<QToolButton>(&events, "myInfoButton")->isEnabled());
        select(events.grid(), {0, 1});
        QVERIFY(merge->isEnabled());
        merge->click();
        QCOMPARE(log()->last(), QStringLiteral("handleObjects 10 2"));
        QList<VObject*> out;
        events.selectedObjects(out, kObjectType_Movie);
        QVERIFY(out.isEmpty());

        select(events.grid(), {});
        const QPoint cell = cellCentre(events.grid(), 1);
        QTest::mouseClick(events.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(events.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseRelease(events.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QCOMPARE(log()->last(), QStringLiteral("openMainView 2"));

        // The event movies view lists the event's movies that are not trashed.
        auto* event = qobject_cast<VEvent*>(mLibrary->events.at(0));
        event->movies() = {mLibrary->movie(3), mLibrary->movie(7), mLibrary->movie(5)};
        EventMovieView eventMovies(nullptr);
        QCOMPARE(eventMovies.grid()->model()->rowCount(), 0);
        eventMovies.setEventObject(event);
        QCOMPARE(Library::rowNumbers(eventMovies.grid()->objectModel()), (QList<int>{3, 5}));
        mLibrary->movies.markObjectDeleted(mLibrary->movie(3), false, true);
        QCOMPARE(Library::rowNumbers(eventMovies.grid()->objectModel()), (QList<int>{5}));
        QCOMPARE(eventMovies.topBar()->findChild<QLabel*>(QStringLiteral("EventTitleLabel"))->text(),
                 QStringLiteral("E0"));
        VEvent unnamed;
        unnamed.setCreatedOn(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
        eventMovies.setEventObject(&unnamed);
        QCOMPARE(eventMovies.topBar()->findChild<QLabel*>(QStringLiteral("EventTitleLabel"))->text(),
                 QDate(2026, 3, 4).toString(VAppLocalizer::dateFormat(QLocale::ShortFormat)).toUpper());
        button<QPushButton>(&eventMovies, "mGoBackButton")->click();
        QCOMPARE(log()->last(), QStringLiteral("openPreviousView"));
    }
};

MW_TEST_MAIN(TestMovieViews)
#include "tst_movieviews.moc"
