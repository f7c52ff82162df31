#pragma once

#include <VLibraryTypes.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class VObject;

// The kinds of main view. The numbers are stored and passed between parts of
// the program; 12 is unused.
enum MainViewType_t
{
    MainViewDevices = 0,
    MainViewEvents = 1,
    MainViewEventMovies = 2,
    MainViewFlagged = 3,
    MainViewLast12Months = 4,
    MainViewLatestImport = 5,
    MainViewLastDate = 6,
    MainViewMovies = 7,
    MainViewPlayer = 8,
    MainViewPlaces = 9,
    MainViewTrash = 10,
    MainViewConfigureCamera = 11,
    MainViewNone = 13
};
Q_DECLARE_METATYPE(MainViewType_t)

// Base of the views shown one at a time on the right of the main window.
// A view knows its kind; its widget name (the Qt object name the main view
// stack finds it by) follows from the kind.
class VMainView : public QWidget
{
    Q_OBJECT

public:
    VMainView(MainViewType_t type, QWidget* parent);

    MainViewType_t type() const { return mType; }
    QString widgetName() const;

    // The widget name of a kind; empty for a kind without one (12, 13, ...).
    static QString widgetName(MainViewType_t type);
    // The kind with exactly that widget name (case-sensitive); MainViewNone
    // when none has it.
    static MainViewType_t typeFromWidgetName(const QString& name);

    virtual ObjectType_t contentObjectType() const = 0;
    virtual void selectedObjects(QList<VObject*>& out, ObjectType_t type);
    virtual VObject* currentObject(ObjectType_t type);
    virtual void showCaptions(bool show);
    virtual void selectAll(bool select);
    virtual void addObjects(const QList<VObject*>& objects);
    virtual void load(bool flag) = 0;
    virtual void clear();
    // The view has just become the current one: tells the main window that
    // nothing is selected, then loads the view. Overrides call this first.
    virtual void opened();
    virtual void aboutToClose();

public slots:
    virtual void onObjectSelectionChanged(ObjectType_t objectType, int selectedCount, int selectedFlaggedCount,
                                          int flaggedCount);

private:
    const MainViewType_t mType;
};

// The back stack of main views: the current view and the views shown before
// it, oldest first, at most a given number of them. The views are not owned;
// a view deleted while it is in the stack reads as gone and is never handed
// back. The null entry stored by the first setCurrentView is kept apart from
// such gone views: going back to it gives null, as for no view.
class VMainViewHistory
{
public:
    explicit VMainViewHistory(int maximum);

    VMainView* currentView() const { return mCurrent.view; }
    void setCurrentView(VMainView* view);
    // Makes the last earlier view current and returns it; without earlier
    // views returns the current view and changes nothing.
    VMainView* goBack();
    // The earlier views still stored, oldest first (deleted ones included, as null).
    int earlierViewCount() const { return int(mEarlier.size()); }

private:
    struct Entry
    {
        QPointer<VMainView> view;
        bool wasNull = true;  // stored as null, not deleted since

        bool gone() const { return !wasNull && view.isNull(); }
    };
    static Entry entryFor(VMainView* view);

    Entry mCurrent;
    std::vector<Entry> mEarlier;
    int mMaximum;
};
