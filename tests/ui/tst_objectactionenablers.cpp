/*
 * Drives the object-action enabler rules registered on a recording main window, then reads back
 * which of the rule actions ended up enabled. Each report gives the selected object types, the
 * main view and the selected, selected-and-flagged and flagged counts. The data-driven test pairs
 * each report with the expected enabled subset, which is always listed in kRuleActions order. The
 * other two tests check that the form rows and the test row can be registered separately, and that
 * one enabler object can be registered twice as two independent rules. Every test builds a fresh
 * window and form, calls setupUi before registerOn, and registers before any enableObjectAction
 * call.
 */
#include "RecordingWindow.h"

#include <MwTestSupport.h>
#include <ObjectActionEnablers.h>
#include <TravlenMainWindowForm.h>

#include <QAction>
#include <QtTest>

using TypeList = QList<ObjectType_t>;
// QTest::addColumn and QFETCH can carry the type list only once it is a declared metatype.
Q_DECLARE_METATYPE(TypeList)

namespace
{
// The actions the enabler rules drive, in rule order.
const char* const kRuleActions[] = {
    "actionCut", "actionCopy", "action_Play", "actionExportMovie", "actionExportMovieGPS", "actionGet_Info",
    "actionListMovieTracks", "action_Move_To_Trash", "actionShareToYouTube", "actionMerge_Events",
    "actionImportGPS", "actionAlignGPS", "actionDeleteGPS", "actionNew_Event_From_Selection",
    "actionNew_Event_From_Flagged_Movies", "action_Select_All", "actionShowTitles", "actionSelect_None",
    "actionTestAddInsetToMovie",
};

// Short aliases so the data rows stay readable.
const ObjectType_t kMovie = kObjectType_Movie;
const ObjectType_t kEvent = kObjectType_Event;
const ObjectType_t kAny = kObjectType_Any;

// Returns every rule action except the excluded ones, in kRuleActions order, so the result
// compares element by element with enabledRuleActions. Excluded names that are not rule actions
// have no effect.
QStringList allBut(const QStringList& excluded)
{
    QStringList names;
    // Walking kRuleActions rather than the excluded list keeps the rule order.
    for (const char* name : kRuleActions) {
        if (!excluded.contains(QLatin1String(name)))
            names << QLatin1String(name);
    }
    return names;
}
} // namespace

class TestObjectActionEnablers : public QObject
{
    Q_OBJECT

    QStringList enabledRuleActions(QMainWindow& window)
    {
        QStringList names;
        // Walks the actions in rule order, so the result lines up with the order of the expected
        // lists.
        for (const char* name : kRuleActions) {
            auto* action = window.findChild<QAction*>(QLatin1String(name));
            // A missing action makes the whole result a single "missing <name>" entry, so the
            // comparison fails and names that action instead of silently skipping it.
            if (!action)
                return {QStringLiteral("missing ") + QLatin1String(name)};
            if (action->isEnabled())
                names << QLatin1String(name);
        }
        return names;
    }

private slots:
    // The view column is stored as an int and cast back to MainViewType_t in the test. The enabled
    // column lists the actions expected on, in rule order.
    void selectionDecidesEnabledActions_data()
    {
        QTest::addColumn<TypeList>("types");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("flagged");
        QTest::addColumn<QStringList>("enabled");

        // A report of nothing selected in the Movies view leaves only Select All and Show Titles
        // on.
        QTest::newRow("opened Movies view reports nothing selected")
            << TypeList{kAny} << int(MainViewMovies) << 0 << 0
            << QStringList{"action_Select_All", "actionShowTitles"};
        // MainViewNone still enables every type- and count-based action for one movie; only Merge
        // Events and the flagged-movies event action stay off.
        QTest::newRow("one movie, no view: view rules still apply types and counts")
            << TypeList{kMovie} << int(MainViewNone) << 1 << 0
            << allBut({"actionMerge_Events", "actionNew_Event_From_Flagged_Movies"});
        // Cut and Copy act in the movie grids only (never enabled where they
        // would do nothing).
        QTest::newRow("one movie in Places: view-restricted actions off")
            << TypeList{kMovie} << int(MainViewPlaces) << 1 << 0
            << allBut({"actionCut", "actionCopy", "actionMerge_Events", "actionNew_Event_From_Flagged_Movies",
                       "actionNew_Event_From_Selection", "action_Select_All", "actionShowTitles", "actionSelect_None"});
        // With two movies selected, the actions that act on exactly one movie (export, share, GPS
        // import, test inset) go off.
        QTest::newRow("two movies: single-movie actions off")
            << TypeList{kMovie} << int(MainViewMovies) << 2 << 0
            << allBut({"actionMerge_Events", "actionNew_Event_From_Flagged_Movies", "actionExportMovie",
                       "actionExportMovieGPS", "actionShareToYouTube", "actionImportGPS", "actionTestAddInsetToMovie"});
        // With no object type at all, every type rule fails. Show Titles is the one action still
        // enabled in the Movies view.
        QTest::newRow("empty type list enables only Show Titles")
            << TypeList{} << int(MainViewMovies) << 1 << 1 << QStringList{"actionShowTitles"};
        // In the Events view, even Show Titles is off, so the expected list is empty.
        QTest::newRow("empty type list outside Show Titles' views") << TypeList{} << int(MainViewEvents) << 0 << 0
                                                                   << QStringList{};
        QTest::newRow("one event: no merge")
            << TypeList{kEvent} << int(MainViewEvents) << 1 << 0
            << QStringList{"action_Select_All", "actionSelect_None"};
        // Merge Events needs at least two events; the row above with one event leaves it off.
        QTest::newRow("two events: merge")
            << TypeList{kEvent} << int(MainViewEvents) << 2 << 0
            << QStringList{"actionMerge_Events", "action_Select_All", "actionSelect_None"};
        // The flagged count alone, with zero selected, enables the flagged-movies event action in
        // the Flagged view.
        QTest::newRow("flagged movies, none selected")
            << TypeList{kMovie} << int(MainViewFlagged) << 0 << 2
            << QStringList{"actionNew_Event_From_Flagged_Movies", "action_Select_All", "actionShowTitles"};
        QTest::newRow("selected movies, none flagged")
            << TypeList{kMovie} << int(MainViewLastDate) << 3 << 0
            << allBut({"actionMerge_Events", "actionNew_Event_From_Flagged_Movies", "actionExportMovie",
                       "actionExportMovieGPS", "actionShareToYouTube", "actionImportGPS", "actionTestAddInsetToMovie"});
        // In the Trash view, the grid-only actions and the test inset action are off, even though
        // one movie is selected and one is flagged.
        QTest::newRow("test inset needs no flagged movie")
            << TypeList{kMovie} << int(MainViewTrash) << 1 << 1
            << allBut({"actionCut", "actionCopy", "actionMerge_Events", "actionNew_Event_From_Selection", "actionNew_Event_From_Flagged_Movies",
                       "action_Select_All", "actionSelect_None", "actionTestAddInsetToMovie"});
        // A report with both event and movie types in the EventMovies view enables the movie
        // actions, except the event-creating ones and Merge Events.
        QTest::newRow("movie or event in EventMovies")
            << TypeList{kEvent, kMovie} << int(MainViewEventMovies) << 1 << 0
            << allBut({"actionMerge_Events", "actionNew_Event_From_Selection", "actionNew_Event_From_Flagged_Movies"});
    }

    void selectionDecidesEnabledActions()
    {
        QFETCH(TypeList, types);
        QFETCH(int, view);
        QFETCH(int, selected);
        QFETCH(int, flagged);
        QFETCH(QStringList, enabled);

        // A fresh window per row, so no rule or action state is carried over from other rows.
        RecordingWindow window;
        Ui_Travlen_MainWindow ui;
        ui.setupUi(&window);
        // AllRows registers both the form rows and the test row, so all nineteen rule actions take
        // part.
        ObjectActionEnablers::registerOn(&window, ui, ObjectActionEnablers::AllRows);
        // A different earlier report must not leak into this one.
        window.enableObjectAction(kMovie, MainViewMovies, 5, 0, 5);
        // The selected-and-flagged count takes no part.
        window.enableObjectAction(types, MainViewType_t(view), selected, 99, flagged);
        // Both lists are in rule order, so QCOMPARE also catches ordering differences.
        QCOMPARE(enabledRuleActions(window), enabled);
    }

    void testRowRegisteredApart()
    {
        RecordingWindow window;
        Ui_Travlen_MainWindow ui;
        ui.setupUi(&window);
        // FormRows alone leaves actionTestAddInsetToMovie out of the rules: it stays off below
        // even though a single movie is selected.
        ObjectActionEnablers::registerOn(&window, ui, ObjectActionEnablers::FormRows);
        ui.actionTestAddInsetToMovie->setEnabled(false);
        window.enableObjectAction(kMovie, MainViewMovies, 1, 0, 0);
        QVERIFY(ui.action_Play->isEnabled());
        QVERIFY(!ui.actionTestAddInsetToMovie->isEnabled());

        // Registering TestRow on top adds its rule. The form rows stay registered: the
        // zero-selection report below turns off both Play and the test action.
        ObjectActionEnablers::registerOn(&window, ui, ObjectActionEnablers::TestRow);
        window.enableObjectAction(kMovie, MainViewMovies, 1, 0, 0);
        QVERIFY(ui.actionTestAddInsetToMovie->isEnabled());
        window.enableObjectAction(kMovie, MainViewMovies, 0, 0, 0);
        QVERIFY(!ui.actionTestAddInsetToMovie->isEnabled());
        QVERIFY(!ui.action_Play->isEnabled());
    }

    void enablerWithSeveralRules()
    {
        // One enabler object, registered, changed and registered again as a
        // further rule: the later rule decides for its own action only.
        RecordingWindow window;
        QAction first(&window);
        QAction second(&window);
        // One movie type with the trailing -1 arguments; the only field changed later is
        // mMinSelected.
        VApplicationWindow::VObjectActionEnabler enabler(&first, kMovie, 1, -1, -1, -1);
        enabler.addMainViewType(MainViewMovies);
        window.addObjectActionEnabler(enabler);
        enabler.mAction = &second;
        enabler.mObjectTypes = {kEvent};
        enabler.mMinSelected = 2;
        // The second registration drives `second`, needs events and at least two selected, and
        // keeps the Movies view added before the first registration.
        window.addObjectActionEnabler(enabler);

        window.enableObjectAction(kMovie, MainViewMovies, 1, 0, 0);
        QVERIFY(first.isEnabled());
        QVERIFY(!second.isEnabled());
        // Events in the Movies view fail the first rule's movie type but meet the second rule's
        // type and count.
        window.enableObjectAction(kEvent, MainViewMovies, 2, 0, 0);
        QVERIFY(!first.isEnabled());
        QVERIFY(second.isEnabled());
        // The Events view is not among the views of the second rule, so it goes off despite the
        // matching type and count.
        window.enableObjectAction(kEvent, MainViewEvents, 2, 0, 0);
        QVERIFY(!second.isEnabled());
    }
};

MW_TEST_MAIN(TestObjectActionEnablers)
#include "tst_objectactionenablers.moc"
