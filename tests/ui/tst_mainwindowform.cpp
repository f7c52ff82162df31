/*
 * Checks that the generated main-window form builds the expected menu bar, menus, actions and
 * window properties, and that it retranslates. Each test builds a fresh QMainWindow and calls
 * setupUi on it, so tests share no widgets, and then finds objects by object name. entriesOf
 * flattens one menu into a list of names, and actions_data holds one row per named action, which
 * everyActionIsTabled ties to a fixed count. Adding, removing or renaming an action in the form
 * therefore means updating the menu rows, the actions table and that count together.
 */
#include <MwTestSupport.h>
#include <TravlenMainWindowForm.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTranslator>
#include <QtTest>

namespace
{
// Lists a menu's entries as names: "-" for a separator, the submenu's object name for a submenu
// entry, and otherwise the action's object name. Texts are left out, so translation does not
// change the result.
QStringList entriesOf(const QMenu* menu)
{
    QStringList entries;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            entries << QStringLiteral("-");
        else if (action->menu())
            entries << action->menu()->objectName();
        else
            entries << action->objectName();
    }
    return entries;
}
} // namespace

// A window with a slot named after a form action.
class NamedSlotWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Counts calls so the test can see that the slot ran exactly once.
    int quits = 0;

public slots:
    // The name follows the on_<object name>_<signal> pattern that QMetaObject::connectSlotsByName
    // matches.
    void on_actionQuit_triggered() { ++quits; }
};

class TestMainWindowForm : public QObject
{
    Q_OBJECT

private slots:
    void menuBarInOrder()
    {
        QMainWindow window;
        Ui_Travlen_MainWindow ui;
        ui.setupUi(&window);
        QStringList titles;
        for (QAction* action : window.menuBar()->actions())
            titles << action->text();
        // Titles are read here, not object names, so these are the untranslated source texts;
        // their order is the menu bar order.
        QCOMPARE(titles, (QStringList{"File", "Edit", "View", "Event", "Tools", "Help", "Test"}));
        QCOMPARE(window.objectName(), QStringLiteral("Travlen_MainWindow"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Travlen Mirrowscape"));
        QCOMPARE(window.size(), QSize(1010, 672));
        // The minimum size equals the initial size, so the window cannot be made smaller than the
        // form was laid out for.
        QCOMPARE(window.minimumSize(), QSize(1010, 672));
        QCOMPARE(window.centralWidget(), ui.mCentralwidget);
        QCOMPARE(window.menuBar(), ui.menubar);
        // Import and Export are submenus of File and are owned by it, not by the window.
        QCOMPARE(ui.menuImport_To_Library->parent(), static_cast<QObject*>(ui.menuFile));
        QCOMPARE(ui.menuExport->parent(), static_cast<QObject*>(ui.menuFile));
        // Each pointer kept in the Ui struct must be the object that findChild reaches by its
        // name. An earlier object with the same name would be found instead and fail the check,
        // and the failure message names the member.
        for (QObject* member : std::initializer_list<QObject*>{ui.mCentralwidget, ui.menubar, ui.menuFile, ui.menuImport_To_Library,
                                                                ui.menuExport, ui.menuEdit, ui.menuEvent, ui.menuTools,
                                                                ui.menuAbout, ui.menuView, ui.menuTest})
            QVERIFY2(window.findChild<QObject*>(member->objectName()) == member, qPrintable(member->objectName()));
    }

    void menuEntries_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("File") << "menuFile"
                              << QStringList{"action_Play", "actionGet_Info", "-", "actionExportVivazov",
                                             "menuImport_To_Library", "menuExport", "-", "actionShareToYouTube",
                                             "actionLogoutFromYouTube", "-", "actionSignOutFromFacebook", "-",
                                             "actionEmpty_Trash", "-", "actionQuit"};
        QTest::newRow("Import") << "menuImport_To_Library" << QStringList{"actionAdd_to_library", "actionImportGPS"};
        QTest::newRow("Export") << "menuExport" << QStringList{"actionExportMovie", "actionExportMovieGPS"};
        QTest::newRow("Edit") << "menuEdit"
                              << QStringList{"actionCut", "actionCopy", "actionPaste", "action_Move_To_Trash", "-",
                                             "action_Select_All", "actionSelect_None", "-", "actionAlignGPS",
                                             "actionDeleteGPS"};
        QTest::newRow("View") << "menuView"
                              << QStringList{"actionShowTitles", "actionShowUploadWnd", "actionListMovieTracks"};
        QTest::newRow("Event") << "menuEvent"
                               << QStringList{"actionNew_Event_From_Selection", "actionNew_Event_From_Flagged_Movies",
                                              "-", "actionMerge_Events"};
        QTest::newRow("Tools") << "menuTools"
                               << QStringList{"actionConfigure_Camera", "actionSetCameraTime", "actionRegisterCamera",
                                              "-", "actionPreferences"};
        // The Help menu starts with two separators in a row, and entriesOf keeps both.
        QTest::newRow("Help") << "menuAbout"
                              << QStringList{"actionAbout", "-", "-", "actionOnlineSupport", "actionContact_Support",
                                             "actionSendSupportInfo", "-", "actionCheckForUpdates"};
        QTest::newRow("Test") << "menuTest"
                              << QStringList{"actionTestAddInsetToMovie", "actionTestRegisterCameraCUID",
                                             "actionTestRebootCamera"};
    }

    void menuEntries()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, entries);
        QMainWindow window;
        Ui_Travlen_MainWindow ui;
        ui.setupUi(&window);
        auto* found = window.findChild<QMenu*>(menu);
        QVERIFY(found);
        QCOMPARE(entriesOf(found), entries);
    }

    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("toolTip");  // empty: the text stands in
        QTest::addColumn<QString>("state");    // d disabled, h hidden, c checkable
        QTest::addColumn<int>("role");

        // TextHeuristicRole is QAction's default menu role, which lets Qt move actions by their
        // text on platforms with an application menu. NoRole keeps an action where the form puts
        // it.
        const int plain = QAction::TextHeuristicRole;
        // Each row is named after its action, so a failure names the action that differs.
        auto row = [](const char* name, const char* text, const char* shortcut, const char* toolTip,
                      const char* state, int role) {
            QTest::newRow(name) << name << text << shortcut << toolTip << state << role;
        };
        row("action_Play", "Play", "", "", "", plain);
        row("actionGet_Info", "Get Info", "", "", "", plain);
        // "dh" means disabled and hidden, so the entry is listed in the File menu but not shown.
        row("actionExportVivazov", "Export Vivazov...", "", "", "dh", plain);
        row("actionShareToYouTube", "Share to YouTube...", "", "", "", plain);
        row("actionLogoutFromYouTube", "Sign Out from YouTube", "", "", "", plain);
        row("actionSignOutFromFacebook", "Sign Out from Facebook", "", "", "", plain);
        row("actionEmpty_Trash", "Empty Trash", "", "", "", plain);
        row("actionQuit", "Quit", "", "", "", plain);
        row("actionAdd_to_library", "Import Movie...", "Ctrl+I", "", "", plain);
        row("actionImportGPS", "Import GPS Data...", "", "", "d", plain);
        row("actionExportMovie", "Export Movie...", "", "", "d", plain);
        // This is the only action with a tool tip of its own; for the others actions() does not
        // compare the tool tip.
        row("actionExportMovieGPS", "Export GPS Data...", "", "Export GPS from the selected movie to a file", "d",
            plain);
        row("actionCut", "Cut", "Ctrl+X", "", "", plain);
        row("actionCopy", "Copy", "Ctrl+C", "", "", plain);
        row("actionPaste", "Paste", "Ctrl+V", "", "", plain);
        row("action_Move_To_Trash", "Delete", "", "", "", plain);
        row("action_Select_All", "Select All", "Ctrl+A", "", "", plain);
        row("actionSelect_None", "Select None", "", "", "", plain);
        row("actionAlignGPS", "Align GPS Data...", "", "", "d", plain);
        row("actionDeleteGPS", "Delete GPS Track...", "", "", "d", plain);
        row("actionShowTitles", "Show Titles", "", "", "c", plain);
        row("actionShowUploadWnd", "Upload Window", "", "", "", plain);
        row("actionListMovieTracks", "List Movie Tracks", "", "", "", plain);
        row("actionNew_Event_From_Selection", "New Event From Selection", "", "", "", plain);
        row("actionNew_Event_From_Flagged_Movies", "New Event From Flagged Movies", "", "", "", plain);
        row("actionMerge_Events", "Merge Events", "", "", "", plain);
        // These camera actions start disabled; the state column checks only the form's initial
        // state.
        row("actionConfigure_Camera", "Configure Camera...", "", "", "d", QAction::NoRole);
        row("actionSetCameraTime", "Set Camera Time...", "", "", "d", QAction::NoRole);
        row("actionRegisterCamera", "Register Camera...", "", "", "", plain);
        row("actionPreferences", "Preferences...", "", "", "", QAction::PreferencesRole);
        row("actionAbout", "About Mirrowscape", "", "", "", QAction::AboutRole);
        row("actionOnlineSupport", "Online Help", "", "", "", QAction::NoRole);
        row("actionContact_Support", "Contact Support", "", "", "", plain);
        row("actionSendSupportInfo", "Send Support Info", "", "", "", plain);
        row("actionCheckForUpdates", "Check for Updates", "", "", "", plain);
        row("actionTestAddInsetToMovie", "Add Test Inset to Movie", "", "", "", plain);
        row("actionTestRegisterCameraCUID", "Register Camera CUID", "", "", "", plain);
        row("actionTestRebootCamera", "Reboot Camera", "", "", "", plain);
    }

    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        QFETCH(QString, toolTip);
        QFETCH(QString, state);
        QFETCH(int, role);

        QMainWindow window;
        Ui_Travlen_MainWindow ui;
        ui.setupUi(&window);
        auto* action = window.findChild<QAction*>(name);
        QVERIFY(action);
        // Actions are owned by the window, not by the menus that list them, which is why findChild
        // on the window finds them.
        QCOMPARE(action->parent(), static_cast<QObject*>(&window));
        QCOMPARE(action->text(), text);
        // An empty shortcut string builds an empty key sequence, so rows with no shortcut check
        // that none is set.
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
        if (!toolTip.isEmpty())
            QCOMPARE(action->toolTip(), toolTip);
        // Each flag is checked both ways: a letter missing from state means the opposite must
        // hold, so with no "d" the action must be enabled.
        QCOMPARE(action->isEnabled(), !state.contains(QLatin1Char('d')));
        QCOMPARE(action->isVisible(), !state.contains(QLatin1Char('h')));
        QCOMPARE(action->isCheckable(), state.contains(QLatin1Char('c')));
        // No action starts checked, not even the checkable one.
        QVERIFY(!action->isChecked());
        QCOMPARE(int(action->menuRole()), role);
    }

    void everyActionIsTabled()
    {
        QMainWindow window;
        Ui_Travlen_MainWindow ui;
        ui.setupUi(&window);
        int count = 0;
        // Only direct children of the window that have a name are counted; unnamed ones are left
        // out.
        for (QAction* action : window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!action->objectName().isEmpty())
                ++count;
        }
        // 38 is the number of rows in actions_data, so a new action needs a row there and a raised
        // count here.
        QCOMPARE(count, 38);
    }

    void namedWindowKeepsItsName()
    {
        QMainWindow window;
        window.setObjectName(QStringLiteral("AlreadyNamed"));
        Ui_Travlen_MainWindow ui;
        // setupUi names the window only when it has no name yet, so a name set earlier is kept.
        ui.setupUi(&window);
        QCOMPARE(window.objectName(), QStringLiteral("AlreadyNamed"));
    }

    void slotsConnectedByName()
    {
        NamedSlotWindow window;
        Ui_Travlen_MainWindow ui;
        // setupUi connects slots by name, so NamedSlotWindow's slot runs when actionQuit is
        // triggered, with no explicit connect.
        ui.setupUi(&window);
        ui.actionQuit->trigger();
        QCOMPARE(window.quits, 1);
    }

    void retranslatedByTheMockLanguage()
    {
        QMainWindow window;
        Ui_Travlen_MainWindow ui;
        ui.setupUi(&window);
        QTranslator mock;
        // The compiled translation is looked up in the directory named by the MW_TEST_QM_DIR
        // environment variable; if it cannot be loaded the test stops here.
        QVERIFY(mock.load(QStringLiteral("mainwindow.mock.qm"), QString::fromLocal8Bit(qgetenv("MW_TEST_QM_DIR"))));
        QCoreApplication::installTranslator(&mock);
        // retranslateUi sets every translatable text again through the installed translators,
        // including shortcuts and tool tips.
        ui.retranslateUi(&window);
        // The translator is removed before the comparisons so a failed check cannot leave it
        // installed for other tests; texts already set keep their translated values.
        QCoreApplication::removeTranslator(&mock);
        QCOMPARE(window.windowTitle(), QStringLiteral("Travlen Spiegelbild"));
        QCOMPARE(ui.menuFile->title(), QStringLiteral("Datei"));
        QCOMPARE(ui.action_Play->text(), QStringLiteral("Abspielen"));
        QCOMPARE(ui.actionAdd_to_library->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
        QCOMPARE(ui.actionExportMovieGPS->toolTip(), QStringLiteral("GPS des Films exportieren"));
        // Untranslated texts stay as they are.
        QCOMPARE(ui.actionQuit->text(), QStringLiteral("Quit"));

        // Retranslating with no translator installed restores the source texts, including the
        // source shortcut Ctrl+I.
        ui.retranslateUi(&window);
        QCOMPARE(ui.menuFile->title(), QStringLiteral("File"));
        QCOMPARE(ui.actionAdd_to_library->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    }
};

// The moc output is included below because this class also declares Q_OBJECT in a .cpp file.
MW_TEST_MAIN(TestMainWindowForm)
#include "tst_mainwindowform.moc"
