/*
 * Declares the Events main view, which reports kObjectType_Event as its content, forwards
 * selection and loading to its grid, and maps its bottom-bar buttons to object operations.
 */
#pragma once

#include "VMainView.h"

class EventListView;
class QToolButton;
class ToolBar;

// The main view with the grid of events and a bar of actions below it.
class EventView : public VMainView
{
    Q_OBJECT

public:
    explicit EventView(QWidget* parent);

    ObjectType_t contentObjectType() const override { return kObjectType_Event; }
    void selectedObjects(QList<VObject*>& out, ObjectType_t type) override;
    void selectAll(bool select) override;
    void load(bool flag) override;
    void opened() override;

    // Exposes the grid and bar built in the constructor; both are null until it runs.
    EventListView* grid() const { return mGrid; }
    ToolBar* bottomBar() const { return mBottomBar; }

public slots:
    void onObjectSelectionChanged(ObjectType_t objectType, int selectedCount, int selectedFlaggedCount,
                                  int flaggedCount) override;
    void onInformationClicked();
    void onMergeEventsClicked();
    void onTrashClicked();

private:
    // Takes a plain int that is cast to HandleObjectType_t before it goes to the window.
    void handle(int operation);

    ToolBar* mBottomBar = nullptr;
    EventListView* mGrid = nullptr;
    // Kept apart from the other buttons because merge has its own enabling rule of more than one
    // selected event.
    QToolButton* mMergeButton = nullptr;
    QToolButton* mInfoButton = nullptr;
    QToolButton* mTrashButton = nullptr;
};
