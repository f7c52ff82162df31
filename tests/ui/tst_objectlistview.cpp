/*
 * Tests the object grid of the library views against fixture libraries. Each case builds a
 * Library, a MainWindowScope whose window logs the calls it gets, and a Grid for one main view,
 * then calls opened() before selecting rows, right-clicking or invoking commands. The checks cover
 * the context menu's states, the window's logged calls, selection reports, flagging and the
 * clipboard. The helpers select rows through the selection model, read a menu as "text:enabled"
 * strings and find an action by its text.
 */
#include "LibraryGridFixture.h"

#include <MwTestSupport.h>

#include <VAppSettings.h>

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>

using namespace GridTest;

namespace
{
// The centre of a row's cell in viewport coordinates.
QPoint cellCentre(VObjectListView& grid, int row)
{
    // Mouse clicks need viewport coordinates, which visualRect gives for the column-0 index of the
    // row.
    return grid.visualRect(grid.model()->index(row, 0)).center();
}

void select(VObjectListView& grid, const QList<int>& rows)
{
    // Clearing first makes the given rows the whole selection; an empty list leaves nothing
    // selected.
    grid.clearSelection();
    for (int row : rows)
        grid.selectionModel()->select(grid.model()->index(row, 0), QItemSelectionModel::Select);
}

// "text:1" for each shown, enabled item and "text:0" for each shown,
// disabled one; separators as "-".
QStringList menuState(QMenu* menu)
{
    QStringList state;
    // Separators are listed whether visible or not, while hidden items are left out, so a
    // comparison also pins where the separators sit.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            state << QStringLiteral("-");
        else if (action->isVisible())
            state << QStringLiteral("%1:%2").arg(action->text()).arg(action->isEnabled() ? 1 : 0);
    }
    return state;
}

QAction* menuAction(QMenu* menu, const QString& text)
{
    // Returns the first action whose text matches exactly, or nullptr, which callers check with
    // QVERIFY.
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
} // namespace

// The grid widget of the library views: its context menus, commands,
// selection reports and clipboard.
class TestObjectListView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function, so URLs put on the clipboard by one case cannot
    // be seen by the next.
    void cleanup() { QApplication::clipboard()->clear(); }

    void contextMenus_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("menu");
        const QString showIn = QStringLiteral("Show in File Manager");
        // In each row the clicked cell lies outside the selection, so the menu shows the states of
        // the prior selection. Single-object commands are disabled with two selected, while Delete
        // stays enabled, and Merge Events is enabled only with two events.
        QTest::newRow("movies, one") << int(MainViewMovies) << QList<int>{0}
                                     << QStringList{"Play:1", "Share:0", "Get Info:1", showIn + ":1", "-", "Delete:1"};
        QTest::newRow("flagged, two") << int(MainViewFlagged) << QList<int>{0, 1}
                                      << QStringList{"Play:0", "Share:0", "Get Info:0", showIn + ":0", "-",
                                                     "Delete:1"};
        QTest::newRow("events, one") << int(MainViewEvents) << QList<int>{0}
                                     << QStringList{"Open:1", "Get Info:1", "-", "Merge Events...:0", "-", "Delete:1"};
        QTest::newRow("events, two") << int(MainViewEvents) << QList<int>{0, 2}
                                     << QStringList{"Open:0", "Get Info:1", "-", "Merge Events...:1", "-", "Delete:1"};
        QTest::newRow("trash, one") << int(MainViewTrash) << QList<int>{1}
                                    << QStringList{"Restore:1", "-", "Empty Trash:1"};
    }

    void contextMenus()
    {
        QFETCH(int, view);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, menu);
        // With sharing hidden the Share item is invisible and menuState skips it, so the expected
        // list drops it too; the setting defaults to true.
        if (VAppSettings::applicationValue(QStringLiteral("HideSharingFunctionality"), true).toBool())
            menu.removeAll(QStringLiteral("Share:0"));
        Library library;
        MainWindowScope scope;
        Grid grid(library, MainViewType_t(view));
        grid.view.show();
        grid.grid.opened();
        select(grid.grid, selected);

        // The menu takes its states from the selection before the press, which
        // then selects the cell under the pointer.
        const int clicked = view == MainViewTrash ? 2 : (view == MainViewEvents ? 1 : 3);
        // The clicked rows (3, 1 or 2) are never among the selected rows of the data, so the check
        // on selectedObjects shows that the press replaced the selection.
        QTest::mouseClick(grid.grid.viewport(), Qt::RightButton, Qt::NoModifier, cellCentre(grid.grid, clicked));
        QMenu* contextMenu = grid.grid.contextMenu();
        QVERIFY(contextMenu);
        QVERIFY(contextMenu->isVisible());
        QCOMPARE(menuState(contextMenu), menu);
        QCOMPARE(grid.grid.selectedObjects(), QList<VObject*>{grid.model()->objectAt(clicked)});
        contextMenu->hide();
    }

    void rightClickWithNothingSelected()
    {
        Library library;
        MainWindowScope scope;
        for (MainViewType_t view : {MainViewMovies, MainViewTrash}) {
            Grid grid(library, view);
            grid.view.show();
            grid.grid.opened();
            QTest::mouseClick(grid.grid.viewport(), Qt::RightButton, Qt::NoModifier, cellCentre(grid.grid, 1));
            // The first right-click on an empty selection only selects the cell; the menu may not
            // exist yet, or exists but stays hidden.
            QVERIFY(!grid.grid.contextMenu() || !grid.grid.contextMenu()->isVisible());
            QCOMPARE(grid.grid.selectedObjects(), QList<VObject*>{grid.model()->objectAt(1)});
            // The trash menu already exists here, with states taken from the empty selection, so
            // Restore is disabled.
            if (view == MainViewTrash) {
                // "Empty Trash" is always enabled, but shown only with a selection.
                QCOMPARE(menuState(grid.grid.contextMenu()), (QStringList{"Restore:0", "-", "Empty Trash:1"}));
            }
            // The second right-click shows the menu.
            QTest::mouseClick(grid.grid.viewport(), Qt::RightButton, Qt::NoModifier, cellCentre(grid.grid, 1));
            // Now a cell is selected, so the same click opens the menu.
            QVERIFY(grid.grid.contextMenu()->isVisible());
            grid.grid.contextMenu()->hide();
        }
    }

    void commandsReachTheMainWindow_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("call");
        // Each row gives the first call the window should log. For handleObjects the second number
        // equals the count of selected rows, for example 2 for "delete two".
        QTest::newRow("play") << int(MainViewMovies) << QList<int>{3} << "Play" << "handleObjects 0 1";
        QTest::newRow("info") << int(MainViewMovies) << QList<int>{3} << "Get Info" << "handleObjects 6 1";
        QTest::newRow("show file") << int(MainViewLastDate) << QList<int>{3} << "Show in File Manager"
                                   << "handleObjects 12 1";
        QTest::newRow("delete two") << int(MainViewMovies) << QList<int>{3, 4} << "Delete" << "handleObjects 7 2";
        QTest::newRow("open event") << int(MainViewEvents) << QList<int>{1} << "Open" << "openMainView 2";
        QTest::newRow("merge") << int(MainViewEvents) << QList<int>{0, 1} << "Merge Events..."
                               << "handleObjects 10 2";
        QTest::newRow("restore") << int(MainViewTrash) << QList<int>{0} << "Restore" << "handleObjects 8 1";
        QTest::newRow("empty trash") << int(MainViewTrash) << QList<int>{0} << "Empty Trash"
                                     << "onEmptyTrashTriggered";
    }

    void commandsReachTheMainWindow()
    {
        QFETCH(int, view);
        QFETCH(QList<int>, selected);
        QFETCH(QString, item);
        QFETCH(QString, call);
        Library library;
        MainWindowScope scope;
        Grid grid(library, MainViewType_t(view));
        grid.view.show();
        grid.grid.opened();
        select(grid.grid, selected);
        // The press lands on a selected cell, which keeps the whole selection, so the command acts
        // on every selected row.
        QTest::mouseClick(grid.grid.viewport(), Qt::RightButton, Qt::NoModifier,
                          cellCentre(grid.grid, selected.first()));
        QAction* action = menuAction(grid.grid.contextMenu(), item);
        QVERIFY(action);
        // The log is cleared after the click, so entries the click itself caused cannot take index
        // 0.
        scope.window.log()->clear();
        action->trigger();
        QCOMPARE(scope.window.log()->value(0), call);
        // Only handleObjects calls record objects, which must match the selected rows in their
        // order.
        if (call.startsWith(QLatin1String("handleObjects"))) {
            QList<VObject*> expected;
            for (int row : selected)
                expected << grid.model()->objectAt(row);
            QCOMPARE(scope.window.lastObjects, expected);
        }
        grid.grid.contextMenu()->hide();
    }

    void commandsWithoutSelectionDoNothing()
    {
        Library library;
        MainWindowScope scope;
        Grid grid(library, MainViewMovies);
        // The grid is not shown and nothing is selected.
        grid.grid.opened();
        scope.window.log()->clear();
        // invokeMethod returns false for an unknown slot name, so each name must exist as a slot;
        // the empty log then shows that none of them reached the window.
        for (const char* slot : {"onOpenSelectedObject", "onGetInfoForSelectedObject", "onDeleteSelectedObject",
                                 "onShareSelectedMovie", "onRestoreSelectedMovieFile", "onShowInFolderSelectedObject"})
            QVERIFY(QMetaObject::invokeMethod(&grid.grid, slot));
        QVERIFY(scope.window.log()->isEmpty());
    }

    void selectionReports()
    {
        Library library;
        MainWindowScope scope;
        Grid grid(library, MainViewMovies);
        // The spy is attached before opened() so it can record reports made while opening.
        QSignalSpy objectSelected(&grid.grid, &VObjectListView::objectSelected);
        grid.grid.opened();
        QCOMPARE(scope.window.log()->last(), QStringLiteral("selection 0 0 0 4"));
        // Rows 1 and 4 show the flagged movies 1 and 4.
        select(grid.grid, {1});
        // The second field of the report follows the selected count: 0, then 1, then 3.
        QCOMPARE(scope.window.log()->last(), QStringLiteral("selection 0 1 1 4"));
        QCOMPARE(objectSelected.last().at(0).value<VObject*>(), library.movie(1));
        select(grid.grid, {1, 2, 4});
        QCOMPARE(scope.window.log()->last(), QStringLiteral("selection 0 3 2 4"));
        // objectSelected carries an object only for a single selection; with three rows it carries
        // null.
        QCOMPARE(objectSelected.last().at(0).value<VObject*>(), nullptr);
    }

    void flaggingClearsTheSelectionOnlyInFlagged()
    {
        Library library;
        MainWindowScope scope;
        Grid movies(library, MainViewMovies);
        Grid flagged(library, MainViewFlagged);
        movies.grid.opened();
        flagged.grid.opened();
        select(movies.grid, {0, 2});
        // In the movies view flagging keeps both rows selected.
        movies.grid.flagSelectedObjects(true);
        QCOMPARE(movies.grid.selectedObjects().size(), 2);
        QVERIFY(library.movie(0)->flagged() && library.movie(2)->flagged());
        select(flagged.grid, {0});
        // Unflagging in the flagged view removes the object from that view, which leaves the
        // selection empty.
        flagged.grid.flagSelectedObjects(false);
        QVERIFY(!library.movie(1)->flagged());
        QVERIFY(flagged.grid.selectedObjects().isEmpty());
    }

    void cutAndCopy()
    {
        Library library;
        MainWindowScope scope;
        Grid grid(library, MainViewMovies);
        grid.grid.opened();
        const QList<VObject*> chosen{library.movie(3), library.movie(5), library.movie(9)};
        // Rows 3, 5 and 8 show movies 3, 5 and 9, as the next check confirms.
        select(grid.grid, {3, 5, 8});
        QCOMPARE(grid.grid.selectedObjects(), chosen);

        // Copy (false) puts local-file URLs of the selected objects, in order, on the clipboard
        // and leaves rows and selection as they were.
        grid.grid.cutCopyObjects(false);
        QList<QUrl> expected;
        for (VObject* object : chosen)
            expected << QUrl::fromLocalFile(object->path());
        QCOMPARE(QApplication::clipboard()->mimeData()->urls(), expected);
        QCOMPARE(grid.model()->rowCount(), 27);
        QCOMPARE(grid.grid.selectedObjects(), chosen);

        // Clearing the clipboard means the URLs checked next can only come from the cut.
        QApplication::clipboard()->clear();
        // Cut (true) puts the same URLs on the clipboard and marks the three objects deleted.
        // Their rows leave the model, 27 down to 24, and the selection is cleared.
        grid.grid.cutCopyObjects(true);
        QCOMPARE(QApplication::clipboard()->mimeData()->urls(), expected);
        QCOMPARE(grid.model()->rowCount(), 24);
        QVERIFY(grid.grid.selectedObjects().isEmpty());
        for (VObject* object : chosen)
            QVERIFY(object->isDeleted());
    }
};

MW_TEST_MAIN(TestObjectListView)
#include "tst_objectlistview.moc"
