#pragma once

#include "VObjectListModel.h"
#include "VObjectListView.h"

class VEventList;

// The rows of the Events grid: selectable, without drag and drop.
class EventsModel : public VObjectListModel
{
    Q_OBJECT

public:
    EventsModel(VEventList* list, VObjectListView* view);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

// The grid of the Events view. A double-click opens the EventMovies view of
// the first selected event; the grid never keeps the keyboard focus.
class EventListView : public VObjectListView
{
    Q_OBJECT

public:
    explicit EventListView(VMainView* parentView);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
