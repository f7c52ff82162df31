/*
 * Keeps the table of rules that tie main-window actions to the selection and registers them on a
 * VApplicationWindow. Each row names an action of the form by member pointer, the object types and
 * views it applies to, and four counts. registerOn turns the chosen rows into VObjectActionEnabler
 * values and adds them to the window. The test inset row must stay last, because rows are chosen
 * by position.
 */
#include "ObjectActionEnablers.h"

#include "TravlenMainWindowForm.h"
#include "VApplicationWindow.h"

#include <QList>

namespace
{
// The four counts reach the enabler's constructor in the order min selected, min flagged, max
// selected, max flagged; their meaning, -1 included, belongs to the enabler.
struct EnablerRow
{
    QAction* Ui_Travlen_MainWindow::*action;
    QList<ObjectType_t> types;
    QList<MainViewType_t> views;  // empty: every view
    int minSelected;
    int minFlagged;
    int maxSelected;
    int maxFlagged;
};

const ObjectType_t kMovie = kObjectType_Movie;
const ObjectType_t kEvent = kObjectType_Event;

// The movie grids of the library lists.
#define MW_MOVIE_GRIDS MainViewMovies, MainViewFlagged, MainViewLast12Months, MainViewLastDate, MainViewLatestImport

// Every row needs at least one object type, because registerOn reads types.first().
const EnablerRow kRows[] = {
    // The movie grids that can cut and copy (the Trash cannot).
    {&Ui_Travlen_MainWindow::actionCut, {kMovie}, {MW_MOVIE_GRIDS, MainViewEventMovies}, 1, 0, -1, -1},
    {&Ui_Travlen_MainWindow::actionCopy, {kMovie}, {MW_MOVIE_GRIDS, MainViewEventMovies}, 1, 0, -1, -1},
    {&Ui_Travlen_MainWindow::action_Play, {kMovie}, {}, 1, 0, -1, -1},
    {&Ui_Travlen_MainWindow::actionExportMovie, {kMovie}, {}, 1, 0, 1, -1},
    {&Ui_Travlen_MainWindow::actionExportMovieGPS, {kMovie}, {}, 1, 0, 1, -1},
    {&Ui_Travlen_MainWindow::actionGet_Info, {kMovie}, {}, 1, 0, -1, -1},
    {&Ui_Travlen_MainWindow::actionListMovieTracks, {kMovie}, {}, 1, 0, -1, -1},
    {&Ui_Travlen_MainWindow::action_Move_To_Trash, {kMovie}, {}, 1, 0, -1, -1},
    {&Ui_Travlen_MainWindow::actionShareToYouTube, {kMovie}, {}, 1, 0, 1, -1},
    {&Ui_Travlen_MainWindow::actionMerge_Events, {kEvent}, {}, 2, 0, -1, -1},
    {&Ui_Travlen_MainWindow::actionImportGPS, {kMovie}, {}, 1, 0, 1, -1},
    {&Ui_Travlen_MainWindow::actionAlignGPS, {kMovie}, {}, 1, 0, -1, -1},
    {&Ui_Travlen_MainWindow::actionDeleteGPS, {kMovie}, {}, 1, 0, -1, -1},
    {&Ui_Travlen_MainWindow::actionNew_Event_From_Selection, {kMovie}, {MW_MOVIE_GRIDS}, 1, 0, -1, -1},
    {&Ui_Travlen_MainWindow::actionNew_Event_From_Flagged_Movies, {kMovie}, {MW_MOVIE_GRIDS}, 0, 1, -1, -1},
    {&Ui_Travlen_MainWindow::action_Select_All, {kMovie, kEvent}, {MW_MOVIE_GRIDS, MainViewEvents, MainViewEventMovies},
     0, 0, -1, -1},
    {&Ui_Travlen_MainWindow::actionShowTitles, {kObjectType_Any},
     {MainViewMovies, MainViewEventMovies, MainViewFlagged, MainViewLastDate, MainViewLast12Months,
      MainViewLatestImport, MainViewTrash, MainViewPlayer},
     -1, -1, -1, -1},
    {&Ui_Travlen_MainWindow::actionSelect_None, {kMovie, kEvent},
     {MW_MOVIE_GRIDS, MainViewEvents, MainViewEventMovies}, 1, 0, -1, -1},
    {&Ui_Travlen_MainWindow::actionTestAddInsetToMovie, {kMovie}, {}, 1, 0, 1, 0},
};
#undef MW_MOVIE_GRIDS

// There are 19 rows, so this is 19.
const int kRowCount = int(sizeof(kRows) / sizeof(kRows[0]));
} // namespace

namespace ObjectActionEnablers
{
void registerOn(VApplicationWindow* window, const Ui_Travlen_MainWindow& ui, Rows_t rows)
{
    // With 19 rows, FormRows registers rows 0 to 17, TestRow registers only row 18, and AllRows
    // registers rows 0 to 18.
    const int first = rows == TestRow ? kRowCount - 1 : 0;
    const int end = rows == FormRows ? kRowCount - 1 : kRowCount;
    for (int i = first; i < end; ++i) {
        const EnablerRow& row = kRows[i];
        // ui.*row.action reads the QAction pointer out of the given form. The first type goes to
        // the constructor, and the full list then replaces it.
        VApplicationWindow::VObjectActionEnabler enabler(ui.*row.action, row.types.first(), row.minSelected,
                                                         row.minFlagged, row.maxSelected, row.maxFlagged);
        enabler.mObjectTypes = row.types;
        // An empty view list adds no view types.
        for (MainViewType_t view : row.views)
            enabler.addMainViewType(view);
        window->addObjectActionEnabler(enabler);
    }
}
} // namespace ObjectActionEnablers
