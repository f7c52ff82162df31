/*
 * Declares the form as plain pointers that stay null until setupUi fills them. Forward
 * declarations are enough because only pointers are held. The form owns nothing itself: each
 * object it creates belongs to the window or to a menu, so destroying a form object leaves the
 * widgets alone.
 */
#pragma once

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

// The main window's form: its actions, menus, menu bar and central widget.
// setupUi builds them on the window, retranslateUi sets every text in the
// translation context "Travlen_MainWindow". The form connects nothing but
// the window's slots by name.
class Ui_Travlen_MainWindow
{
public:
    // Calling retranslateUi while these are still null would dereference null pointers.
    QAction* action_Play = nullptr;
    QAction* actionGet_Info = nullptr;
    QAction* actionExportVivazov = nullptr;
    QAction* actionShareToYouTube = nullptr;
    QAction* actionLogoutFromYouTube = nullptr;
    QAction* actionSignOutFromFacebook = nullptr;
    QAction* actionEmpty_Trash = nullptr;
    QAction* actionQuit = nullptr;
    QAction* actionAdd_to_library = nullptr;
    QAction* actionImportGPS = nullptr;
    QAction* actionExportMovie = nullptr;
    QAction* actionExportMovieGPS = nullptr;
    QAction* actionCut = nullptr;
    QAction* actionCopy = nullptr;
    QAction* actionPaste = nullptr;
    QAction* action_Move_To_Trash = nullptr;
    QAction* action_Select_All = nullptr;
    QAction* actionSelect_None = nullptr;
    QAction* actionAlignGPS = nullptr;
    QAction* actionDeleteGPS = nullptr;
    QAction* actionShowTitles = nullptr;
    QAction* actionShowUploadWnd = nullptr;
    QAction* actionListMovieTracks = nullptr;
    QAction* actionNew_Event_From_Selection = nullptr;
    QAction* actionNew_Event_From_Flagged_Movies = nullptr;
    QAction* actionMerge_Events = nullptr;
    QAction* actionConfigure_Camera = nullptr;
    QAction* actionSetCameraTime = nullptr;
    QAction* actionRegisterCamera = nullptr;
    QAction* actionPreferences = nullptr;
    QAction* actionAbout = nullptr;
    QAction* actionOnlineSupport = nullptr;
    QAction* actionContact_Support = nullptr;
    QAction* actionSendSupportInfo = nullptr;
    QAction* actionCheckForUpdates = nullptr;
    QAction* actionTestAddInsetToMovie = nullptr;
    QAction* actionTestRegisterCameraCUID = nullptr;
    QAction* actionTestRebootCamera = nullptr;
    // Once setCentralWidget takes it, the window owns this widget.
    QWidget* mCentralwidget = nullptr;
    // The window owns the menu bar after setMenuBar, and the menu bar or menuFile owns each menu.
    QMenuBar* menubar = nullptr;
    QMenu* menuFile = nullptr;
    QMenu* menuImport_To_Library = nullptr;
    QMenu* menuExport = nullptr;
    QMenu* menuEdit = nullptr;
    QMenu* menuEvent = nullptr;
    QMenu* menuTools = nullptr;
    QMenu* menuAbout = nullptr;
    QMenu* menuView = nullptr;
    QMenu* menuTest = nullptr;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};

namespace Ui
{
// An empty subclass that makes the form reachable as Ui::Travlen_MainWindow and adds nothing.
class Travlen_MainWindow : public Ui_Travlen_MainWindow
{
};
} // namespace Ui
