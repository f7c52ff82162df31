/*
 * Builds the main window's menus in code. setupUi creates every action and menu with an object
 * name, nests the menus under the menu bar, then sets all visible texts through retranslateUi and
 * last connects the window's slots by name. The object names matter because connectSlotsByName
 * matches slots named on_<objectName>_<signal> against them, so renaming an object silently drops
 * its connection. Texts are set only in retranslateUi, so a language change can be applied by
 * calling it alone. setupUi must run first, because retranslateUi dereferences every member
 * pointer.
 */
#include "TravlenMainWindowForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QWidget>

namespace
{
// The window is the parent of each action, so every action is freed with the window. The object
// name set here is what window slots are matched against.
QAction* makeAction(QMainWindow* window, const char* name)
{
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Each menu is owned by the widget passed in: the menu bar for top-level menus, and menuFile for
// the two submenus.
QMenu* makeMenu(QWidget* parent, const char* name)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}
} // namespace

void Ui_Travlen_MainWindow::setupUi(QMainWindow* window)
{
    // A name the window already has is kept; only an unnamed window gets the form's name.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("Travlen_MainWindow"));
    // The size is also the minimum, so the window opens at its smallest allowed size of 1010 by
    // 672 pixels.
    window->resize(1010, 672);
    window->setMinimumSize(QSize(1010, 672));

    action_Play = makeAction(window, "action_Play");
    actionGet_Info = makeAction(window, "actionGet_Info");
    actionExportVivazov = makeAction(window, "actionExportVivazov");
    // This action is created both disabled and hidden, so it stays out of sight in the File menu
    // until other code changes both flags.
    actionExportVivazov->setEnabled(false);
    actionExportVivazov->setVisible(false);
    actionShareToYouTube = makeAction(window, "actionShareToYouTube");
    actionLogoutFromYouTube = makeAction(window, "actionLogoutFromYouTube");
    actionSignOutFromFacebook = makeAction(window, "actionSignOutFromFacebook");
    actionEmpty_Trash = makeAction(window, "actionEmpty_Trash");
    actionQuit = makeAction(window, "actionQuit");
    actionAdd_to_library = makeAction(window, "actionAdd_to_library");
    actionImportGPS = makeAction(window, "actionImportGPS");
    // GPS import, both exports, align and delete GPS, camera configuration and camera time all
    // start disabled; nothing in this form enables them.
    actionImportGPS->setEnabled(false);
    actionExportMovie = makeAction(window, "actionExportMovie");
    actionExportMovie->setEnabled(false);
    actionExportMovieGPS = makeAction(window, "actionExportMovieGPS");
    actionExportMovieGPS->setEnabled(false);
    actionCut = makeAction(window, "actionCut");
    actionCopy = makeAction(window, "actionCopy");
    actionPaste = makeAction(window, "actionPaste");
    action_Move_To_Trash = makeAction(window, "action_Move_To_Trash");
    action_Select_All = makeAction(window, "action_Select_All");
    actionSelect_None = makeAction(window, "actionSelect_None");
    actionAlignGPS = makeAction(window, "actionAlignGPS");
    actionAlignGPS->setEnabled(false);
    actionDeleteGPS = makeAction(window, "actionDeleteGPS");
    actionDeleteGPS->setEnabled(false);
    actionShowTitles = makeAction(window, "actionShowTitles");
    // This is the only checkable action in the form; its checked state starts false.
    actionShowTitles->setCheckable(true);
    actionShowUploadWnd = makeAction(window, "actionShowUploadWnd");
    actionListMovieTracks = makeAction(window, "actionListMovieTracks");
    actionNew_Event_From_Selection = makeAction(window, "actionNew_Event_From_Selection");
    actionNew_Event_From_Flagged_Movies = makeAction(window, "actionNew_Event_From_Flagged_Movies");
    actionMerge_Events = makeAction(window, "actionMerge_Events");
    actionConfigure_Camera = makeAction(window, "actionConfigure_Camera");
    actionConfigure_Camera->setEnabled(false);
    // NoRole keeps Qt's text heuristic on macOS from taking this item for an application-menu
    // entry such as Preferences and moving it out of the Tools menu.
    actionConfigure_Camera->setMenuRole(QAction::NoRole);
    actionSetCameraTime = makeAction(window, "actionSetCameraTime");
    actionSetCameraTime->setEnabled(false);
    actionSetCameraTime->setMenuRole(QAction::NoRole);
    actionRegisterCamera = makeAction(window, "actionRegisterCamera");
    actionPreferences = makeAction(window, "actionPreferences");
    // PreferencesRole and AboutRole let Qt place these items in the application menu on macOS,
    // whatever their translated texts are.
    actionPreferences->setMenuRole(QAction::PreferencesRole);
    actionAbout = makeAction(window, "actionAbout");
    actionAbout->setMenuRole(QAction::AboutRole);
    actionOnlineSupport = makeAction(window, "actionOnlineSupport");
    actionOnlineSupport->setMenuRole(QAction::NoRole);
    actionContact_Support = makeAction(window, "actionContact_Support");
    actionSendSupportInfo = makeAction(window, "actionSendSupportInfo");
    actionCheckForUpdates = makeAction(window, "actionCheckForUpdates");
    actionTestAddInsetToMovie = makeAction(window, "actionTestAddInsetToMovie");
    actionTestRegisterCameraCUID = makeAction(window, "actionTestRegisterCameraCUID");
    actionTestRebootCamera = makeAction(window, "actionTestRebootCamera");

    // The form gives the central widget no layout and no children; the window takes ownership of
    // it through setCentralWidget.
    mCentralwidget = new QWidget(window);
    mCentralwidget->setObjectName(QStringLiteral("mCentralwidget"));
    window->setCentralWidget(mCentralwidget);

    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    // The geometry only sets a starting size; QMainWindow lays out its menu bar itself once
    // setMenuBar takes it.
    menubar->setGeometry(QRect(0, 0, 1010, 26));
    menuFile = makeMenu(menubar, "menuFile");
    // The Import and Export submenus take menuFile as their parent, unlike the top-level menus.
    menuImport_To_Library = makeMenu(menuFile, "menuImport_To_Library");
    menuExport = makeMenu(menuFile, "menuExport");
    menuEdit = makeMenu(menubar, "menuEdit");
    menuEvent = makeMenu(menubar, "menuEvent");
    menuTools = makeMenu(menubar, "menuTools");
    menuAbout = makeMenu(menubar, "menuAbout");
    menuView = makeMenu(menubar, "menuView");
    menuTest = makeMenu(menubar, "menuTest");
    window->setMenuBar(menubar);

    // Top-level order is set here, not by creation order: View is added before Event although it
    // is created after it, and Test comes last.
    menubar->addAction(menuFile->menuAction());
    menubar->addAction(menuEdit->menuAction());
    menubar->addAction(menuView->menuAction());
    menubar->addAction(menuEvent->menuAction());
    menubar->addAction(menuTools->menuAction());
    menubar->addAction(menuAbout->menuAction());
    menubar->addAction(menuTest->menuAction());

    menuFile->addAction(action_Play);
    menuFile->addAction(actionGet_Info);
    menuFile->addSeparator();
    menuFile->addAction(actionExportVivazov);
    // A submenu enters its parent through its menuAction, which also carries the submenu's title
    // into the parent menu.
    menuFile->addAction(menuImport_To_Library->menuAction());
    menuFile->addAction(menuExport->menuAction());
    menuFile->addSeparator();
    menuFile->addAction(actionShareToYouTube);
    menuFile->addAction(actionLogoutFromYouTube);
    menuFile->addSeparator();
    menuFile->addAction(actionSignOutFromFacebook);
    menuFile->addSeparator();
    menuFile->addAction(actionEmpty_Trash);
    menuFile->addSeparator();
    menuFile->addAction(actionQuit);
    // Both import actions and both export actions exist only inside these submenus, not directly
    // in File.
    menuImport_To_Library->addAction(actionAdd_to_library);
    menuImport_To_Library->addAction(actionImportGPS);
    menuExport->addAction(actionExportMovie);
    menuExport->addAction(actionExportMovieGPS);

    menuEdit->addAction(actionCut);
    menuEdit->addAction(actionCopy);
    menuEdit->addAction(actionPaste);
    menuEdit->addAction(action_Move_To_Trash);
    menuEdit->addSeparator();
    menuEdit->addAction(action_Select_All);
    menuEdit->addAction(actionSelect_None);
    menuEdit->addSeparator();
    menuEdit->addAction(actionAlignGPS);
    menuEdit->addAction(actionDeleteGPS);

    // View holds the checkable titles toggle and two plain actions, with no separators.
    menuView->addAction(actionShowTitles);
    menuView->addAction(actionShowUploadWnd);
    menuView->addAction(actionListMovieTracks);

    menuEvent->addAction(actionNew_Event_From_Selection);
    menuEvent->addAction(actionNew_Event_From_Flagged_Movies);
    menuEvent->addSeparator();
    menuEvent->addAction(actionMerge_Events);

    // The camera entries are grouped above a separator, and Preferences sits below it.
    menuTools->addAction(actionConfigure_Camera);
    menuTools->addAction(actionSetCameraTime);
    menuTools->addAction(actionRegisterCamera);
    menuTools->addSeparator();
    menuTools->addAction(actionPreferences);

    menuAbout->addAction(actionAbout);
    menuAbout->addSeparator();
    menuAbout->addSeparator();
    menuAbout->addAction(actionOnlineSupport);
    menuAbout->addAction(actionContact_Support);
    menuAbout->addAction(actionSendSupportInfo);
    menuAbout->addSeparator();
    menuAbout->addAction(actionCheckForUpdates);

    // The test actions are added like any other, and nothing in the form hides or disables the
    // Test menu.
    menuTest->addAction(actionTestAddInsetToMovie);
    menuTest->addAction(actionTestRegisterCameraCUID);
    menuTest->addAction(actionTestRebootCamera);

    // Texts are set only after every action and menu exists, since retranslateUi touches all of
    // them.
    retranslateUi(window);
    // This comes last so every named child exists when slots are matched; a slot named on_... with
    // no matching object only causes a warning at run time.
    QMetaObject::connectSlotsByName(window);
}

// Sets only texts, shortcuts and one tooltip and creates nothing, so it can be called again after
// a new translator is installed.
void Ui_Travlen_MainWindow::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(QCoreApplication::translate("Travlen_MainWindow", "Travlen Mirrowscape"));
    action_Play->setText(QCoreApplication::translate("Travlen_MainWindow", "Play"));
    actionGet_Info->setText(QCoreApplication::translate("Travlen_MainWindow", "Get Info"));
    actionExportVivazov->setText(QCoreApplication::translate("Travlen_MainWindow", "Export Vivazov..."));
    actionShareToYouTube->setText(QCoreApplication::translate("Travlen_MainWindow", "Share to YouTube..."));
    actionLogoutFromYouTube->setText(QCoreApplication::translate("Travlen_MainWindow", "Sign Out from YouTube"));
    actionSignOutFromFacebook->setText(QCoreApplication::translate("Travlen_MainWindow", "Sign Out from Facebook"));
    actionEmpty_Trash->setText(QCoreApplication::translate("Travlen_MainWindow", "Empty Trash"));
    actionQuit->setText(QCoreApplication::translate("Travlen_MainWindow", "Quit"));
    actionAdd_to_library->setText(QCoreApplication::translate("Travlen_MainWindow", "Import Movie..."));
    // Shortcuts pass through translation too, because QKeySequence parses the translated text; a
    // translation can bind a different key this way.
    actionAdd_to_library->setShortcut(QKeySequence(QCoreApplication::translate("Travlen_MainWindow", "Ctrl+I")));
    actionImportGPS->setText(QCoreApplication::translate("Travlen_MainWindow", "Import GPS Data..."));
    actionExportMovie->setText(QCoreApplication::translate("Travlen_MainWindow", "Export Movie..."));
    actionExportMovieGPS->setText(QCoreApplication::translate("Travlen_MainWindow", "Export GPS Data..."));
    // This is the only tooltip the form sets; the other actions show their text alone.
    actionExportMovieGPS->setToolTip(QCoreApplication::translate("Travlen_MainWindow", "Export GPS from the selected movie to a file"));
    actionCut->setText(QCoreApplication::translate("Travlen_MainWindow", "Cut"));
    actionCut->setShortcut(QKeySequence(QCoreApplication::translate("Travlen_MainWindow", "Ctrl+X")));
    actionCopy->setText(QCoreApplication::translate("Travlen_MainWindow", "Copy"));
    actionCopy->setShortcut(QKeySequence(QCoreApplication::translate("Travlen_MainWindow", "Ctrl+C")));
    actionPaste->setText(QCoreApplication::translate("Travlen_MainWindow", "Paste"));
    actionPaste->setShortcut(QKeySequence(QCoreApplication::translate("Travlen_MainWindow", "Ctrl+V")));
    // The action named for the trash is shown to the user as Delete.
    action_Move_To_Trash->setText(QCoreApplication::translate("Travlen_MainWindow", "Delete"));
    action_Select_All->setText(QCoreApplication::translate("Travlen_MainWindow", "Select All"));
    action_Select_All->setShortcut(QKeySequence(QCoreApplication::translate("Travlen_MainWindow", "Ctrl+A")));
    actionSelect_None->setText(QCoreApplication::translate("Travlen_MainWindow", "Select None"));
    actionAlignGPS->setText(QCoreApplication::translate("Travlen_MainWindow", "Align GPS Data..."));
    actionDeleteGPS->setText(QCoreApplication::translate("Travlen_MainWindow", "Delete GPS Track..."));
    actionShowTitles->setText(QCoreApplication::translate("Travlen_MainWindow", "Show Titles"));
    actionShowUploadWnd->setText(QCoreApplication::translate("Travlen_MainWindow", "Upload Window"));
    actionListMovieTracks->setText(QCoreApplication::translate("Travlen_MainWindow", "List Movie Tracks"));
    actionNew_Event_From_Selection->setText(QCoreApplication::translate("Travlen_MainWindow", "New Event From Selection"));
    actionNew_Event_From_Flagged_Movies->setText(QCoreApplication::translate("Travlen_MainWindow", "New Event From Flagged Movies"));
    actionMerge_Events->setText(QCoreApplication::translate("Travlen_MainWindow", "Merge Events"));
    actionConfigure_Camera->setText(QCoreApplication::translate("Travlen_MainWindow", "Configure Camera..."));
    actionSetCameraTime->setText(QCoreApplication::translate("Travlen_MainWindow", "Set Camera Time..."));
    actionRegisterCamera->setText(QCoreApplication::translate("Travlen_MainWindow", "Register Camera..."));
    actionPreferences->setText(QCoreApplication::translate("Travlen_MainWindow", "Preferences..."));
    actionAbout->setText(QCoreApplication::translate("Travlen_MainWindow", "About Mirrowscape"));
    actionOnlineSupport->setText(QCoreApplication::translate("Travlen_MainWindow", "Online Help"));
    actionContact_Support->setText(QCoreApplication::translate("Travlen_MainWindow", "Contact Support"));
    actionSendSupportInfo->setText(QCoreApplication::translate("Travlen_MainWindow", "Send Support Info"));
    actionCheckForUpdates->setText(QCoreApplication::translate("Travlen_MainWindow", "Check for Updates"));
    actionTestAddInsetToMovie->setText(QCoreApplication::translate("Travlen_MainWindow", "Add Test Inset to Movie"));
    actionTestRegisterCameraCUID->setText(QCoreApplication::translate("Travlen_MainWindow", "Register Camera CUID"));
    actionTestRebootCamera->setText(QCoreApplication::translate("Travlen_MainWindow", "Reboot Camera"));
    menuFile->setTitle(QCoreApplication::translate("Travlen_MainWindow", "File"));
    menuImport_To_Library->setTitle(QCoreApplication::translate("Travlen_MainWindow", "Import"));
    menuExport->setTitle(QCoreApplication::translate("Travlen_MainWindow", "Export"));
    menuEdit->setTitle(QCoreApplication::translate("Travlen_MainWindow", "Edit"));
    menuEvent->setTitle(QCoreApplication::translate("Travlen_MainWindow", "Event"));
    menuTools->setTitle(QCoreApplication::translate("Travlen_MainWindow", "Tools"));
    // menuAbout carries the title Help, while actionAbout keeps the about text.
    menuAbout->setTitle(QCoreApplication::translate("Travlen_MainWindow", "Help"));
    menuView->setTitle(QCoreApplication::translate("Travlen_MainWindow", "View"));
    menuTest->setTitle(QCoreApplication::translate("Travlen_MainWindow", "Test"));
}
