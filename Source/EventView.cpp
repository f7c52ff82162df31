/*
 * Lays out the events grid above a bottom bar with trash, info and merge buttons. Selection
 * changes turn those buttons on or off. Each button passes the grid's current selection and an
 * operation code through handle() to the application window's handleObjects.
 */
#include "EventView.h"

#include "EventListView.h"
#include "MoviesViewDelegate.h"
#include "ToolBar.h"
#include "VApplication.h"
#include "VApplicationWindow.h"

#include <QToolButton>
#include <QVBoxLayout>

EventView::EventView(QWidget* parent) : VMainView(MainViewEvents, parent)
{
    mwInitLibraryGridResources();
    setObjectName(widgetName());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mGrid = new EventListView(this);
    layout->addWidget(mGrid);
    mBottomBar = new ToolBar(this);
    mTrashButton = mBottomBar->makeToolButton(QStringLiteral("myTrashButton"),
                                              tr("Delete this event", "tool tip text"), QString(), false);
    connect(mTrashButton, &QToolButton::clicked, this, &EventView::onTrashClicked);
    mBottomBar->addWidget(mTrashButton);
    mInfoButton = mBottomBar->makeToolButton(QStringLiteral("myInfoButton"), tr("Tell Your Story", "tool tip text"),
                                             QString(), false);
    connect(mInfoButton, &QToolButton::clicked, this, &EventView::onInformationClicked);
    mBottomBar->addWidget(mInfoButton);
    mMergeButton = mBottomBar->makeToolButton(QStringLiteral("mMergeButton"),
                                              tr("Merge Selected Events", "merge button tool tip"), QString(), false);
    connect(mMergeButton, &QToolButton::clicked, this, &EventView::onMergeEventsClicked);
    mBottomBar->addWidget(mMergeButton);
    // This expanding widget is added last, so it takes the spare width and keeps the buttons
    // packed at the left.
    auto* fill = new QWidget(mBottomBar);
    fill->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mBottomBar->addWidget(fill);
    layout->addWidget(mBottomBar);
}

void EventView::selectedObjects(QList<VObject*>& out, ObjectType_t type)
{
    // Only event selections are contributed. The list is appended to and not cleared, so a caller
    // can gather selections from several views.
    if (type == kObjectType_Event || type == kObjectType_Any)
        out += mGrid->selectedObjects();
}

void EventView::selectAll(bool select)
{
    if (select)
        mGrid->selectAll();
    else
        mGrid->clearSelection();
}

void EventView::load(bool flag)
{
    mGrid->load(flag);
}

void EventView::opened()
{
    VMainView::opened();
    mGrid->opened();
}

void EventView::onObjectSelectionChanged(ObjectType_t, int selectedCount, int, int)
{
    QList<QWidget*> buttons;
    mBottomBar->getChildren(buttons);
    // Every tool button in the bar is enabled once anything is selected.
    for (QWidget* button : buttons) {
        if (qobject_cast<QToolButton*>(button))
            button->setEnabled(selectedCount > 0);
    }
    // This runs after the loop so that merge needs two events. With one selected, trash and info
    // are on and merge is off.
    mMergeButton->setEnabled(selectedCount > 1);
}

void EventView::handle(int operation)
{
    // The selection is read when the button is clicked. If mainWidget is not a VApplicationWindow,
    // including when it is null, the click does nothing.
    QList<VObject*> objects = mGrid->selectedObjects();
    if (auto* window = qobject_cast<VApplicationWindow*>(mainWidget))
        window->handleObjects(objects, HandleObjectType_t(operation), nullptr, QString());
}

void EventView::onInformationClicked()
{
    handle(HandleObjectInfo);
}

void EventView::onMergeEventsClicked()
{
    handle(HandleObjectMerge);
}

void EventView::onTrashClicked()
{
    handle(HandleObjectTrash);
}
