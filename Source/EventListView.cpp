/*
 * Builds the Events grid over the library's event list, with an EventsViewDelegate painting its
 * cells. An event filter refuses focus first and routes double-clicks to onOpenSelectedObject.
 */
#include "EventListView.h"

#include "EventsViewDelegate.h"
#include "LibraryLists.h"

#include <VEventList.h>

EventsModel::EventsModel(VEventList* list, VObjectListView* view) : VObjectListModel(list, view, true) {}

Qt::ItemFlags EventsModel::flags(const QModelIndex& index) const
{
    // Rows are only selectable and enabled, with no drag, drop or edit flags, and only for valid
    // indexes of this model.
    return index.isValid() && index.model() == this ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

EventListView::EventListView(VMainView* parentView) : VObjectListView(parentView, LibraryLists::events())
{
    auto* model = new EventsModel(LibraryLists::events(), this);
    setItemDelegate(new EventsViewDelegate(this));
    setObjectModel(model);
}

bool EventListView::eventFilter(QObject* watched, QEvent* event)
{
    if (refuseFocus(watched, event))
        return true;
    // The cast gives the member pointer the base-class type that watchDoubleClick takes. Its
    // result is ignored, and the event still reaches the base filter.
    watchDoubleClick(watched, event, true, static_cast<void (VObjectListView::*)()>(&EventListView::onOpenSelectedObject));
    return VObjectListView::eventFilter(watched, event);
}
