#pragma once

#include "VMainView.h"

#include <VLibraryTypes.h>
#include <VSubView.h>

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAction;
class VObject;

// A change of the main window's state that the application passes on.
enum MainWindowStateChange_t
{
    MainWindowStateNone = 0,
    MainWindowStateActivated = 1,
    MainWindowStateMinimized = 2,
    MainWindowStateRestored = 3
};

// The operation handleObjects is asked to perform on a list of library
// objects. The numbers are fixed; 2, 3 and 5 name nothing.
enum HandleObjectType_t
{
    HandleObjectOpen = 0,
    HandleObjectPause = 1,
    HandleObjectShare = 4,
    HandleObjectInfo = 6,
    HandleObjectTrash = 7,
    HandleObjectRestore = 8,
    HandleObjectEmptyTrash = 9,
    HandleObjectMerge = 10,
    HandleObjectNewEvent = 11,
    HandleObjectShowFile = 12
};

Q_DECLARE_METATYPE(HandleObjectType_t)
Q_DECLARE_METATYPE(SubViewType_t)

// The base of the program's main window. It keeps at most one sub view
// (dialog or pane) per kind, enables the object actions of its menus from the
// selection through a list of rules, reports minimising and restoring, and
// declares what views and dialogs ask of the concrete window.
class VApplicationWindow : public QMainWindow
{
    Q_OBJECT

public:
    // One rule enabling an action from the selection: the kinds of object it
    // accepts (any alone accepts every kind), the main views it may be enabled
    // in (none listed: every view) and bounds on the selected and flagged
    // counts (-1: no bound).
    class VObjectActionEnabler
    {
    public:
        VObjectActionEnabler(QAction* action, ObjectType_t type, int minSelected, int minFlagged, int maxSelected,
                             int maxFlagged);

        void addMainViewType(MainViewType_t type);
        // Enables or disables the action for a selection of these kinds in
        // that view.
        void enable(const QList<ObjectType_t>& types, MainViewType_t view, int selectedCount, int flaggedCount);

        QAction* mAction;
        QList<ObjectType_t> mObjectTypes;
        QList<MainViewType_t> mMainViewTypes;
        int mMinSelected;
        int mMinFlagged;
        int mMaxSelected;
        int mMaxFlagged;
    };

    explicit VApplicationWindow(QWidget* parent = nullptr);
    ~VApplicationWindow() override;

    virtual void openMainView(MainViewType_t type, VObject* object, VMainView* view) = 0;
    // Shows (or closes) the sub view of a kind; here nothing, null.
    virtual VSubView* showSubView(SubViewType_t type, bool show, VObject* object, VMainView* view);
    virtual bool handleObjects(QList<VObject*>& objects, HandleObjectType_t operation,
                               const QMap<QString, QVariant>* parameters, const QString& name) = 0;
    virtual void setAppWindowTitle();
    // The registered sub view of a kind; the concrete window makes a missing
    // one when create is set, this one never does.
    virtual VSubView* subView(SubViewType_t type, bool create, const QString& name, VObject* object);
    // Whether an import or export of the window's queue is working on the
    // open library; here never.
    virtual bool isImporting() const;

    // The sub-view registry. The window owns no entry; an entry leaves the
    // registry when its widget is destroyed.
    void addSubView(VSubView* view);
    void removeSubView(VSubView* view, bool deleteLater);
    void removeSubView(SubViewType_t type, bool deleteLater);
    bool haveSubView(SubViewType_t type) const;
    VSubView* subView(SubViewType_t type) const;
    bool isSubViewVisible(SubViewType_t type) const;
    // With show: makes the view visible (normal when minimised) and raises it.
    // Without: closes and unregisters it, deleting it later with destroy.
    VSubView* handleSubView(VSubView* view, bool show, bool destroy);

    void addObjectActionEnabler(QAction* action, ObjectType_t type, int minSelected, int minFlagged,
                                int maxSelected, int maxFlagged);
    void addObjectActionEnabler(const VObjectActionEnabler& enabler);
    void enableObjectAction(ObjectType_t type, MainViewType_t view, int selectedCount, int selectedFlaggedCount,
                            int flaggedCount);
    void enableObjectAction(const QList<ObjectType_t>& types, MainViewType_t view, int selectedCount,
                            int selectedFlaggedCount, int flaggedCount);

public slots:
    // Asks the modules whether they can shut down; quits the event loop and
    // returns true when none refuses.
    virtual bool quitApplication();
    // The program ends as on a quit that nobody is asked about and nothing
    // holds back (a running import, a module): what the system asks when
    // it sends the program a signal to end. The session is stopped and the
    // event loop, with every loop nested in it, quits.
    virtual void quitWithoutAsking();
    virtual void onObjectSelectionChanged(ObjectType_t objectType, int selectedCount, int selectedFlaggedCount,
                                          int flaggedCount) = 0;
    // A main view has just become current.
    virtual void onOpenedMainView(MainViewType_t type) = 0;
    // One object became the selected one; emits objectSelected.
    virtual void onObjectSelected(VObject* object);
    // Queues one import of the movie files (from a camera card with
    // fromCamera) and returns at once: the queued import, whose end
    // importEnded tells; null when nothing was queued (here always).
    virtual QObject* importMovies(QStringList paths, bool fromCamera);
    // Opens the GPS editor to import a track into the running session's
    // movie, or into the selected one: false when there is no such movie
    // (nothing is opened); here nothing, false.
    virtual bool onImportGPS();
    // Runs the preferences dialog modally at the named page ("general",
    // "extended", "privacy"; any other name: the General page): false when
    // it was not shown (an import at work); here nothing, false.
    virtual bool showPreferences(QString page);

signals:
    void stateChanged(MainWindowStateChange_t change);
    void objectSelected(VObject* object);
    // An import that importMovies queued has ended and the window has taken
    // its movies in; allImported is false when any of its files was not.
    void importEnded(QObject* import, bool allImported);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    // The widget of a registered sub view is being destroyed: only its
    // address is used.
    void onSubViewDeleted(QObject* view);

private:
    struct Registered
    {
        VSubView* view;
        QObject* widget;  // identity only once destruction has begun
    };

    QList<VObjectActionEnabler> mObjectActionEnablers;
    QMap<SubViewType_t, Registered> mSubViews;
    // Every widget whose destruction the window listens to, registered or
    // replaced since.
    QSet<QObject*> mWatchedWidgets;
};
