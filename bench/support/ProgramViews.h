#pragma once

// What a benchmark that drives the real program sees of its window: the
// visible view of a kind, and how many movies of the library's grid or of a
// camera's list show their picture.

#include <DeviceMovie.h>
#include <DeviceMovieListView.h>
#include <DevicesModel.h>
#include <LeftMenuWidget.h>
#include <MovieListView.h>
#include <VMovie.h>

#include <QApplication>
#include <QTreeWidgetItem>

namespace BenchSupport
{
template <typename View>
View* visibleView()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* view = qobject_cast<View*>(widget); view && view->isVisible())
            return view;
    }
    return nullptr;
}

inline VMovie* gridMovie(const MovieListView* grid, int row)
{
    return qobject_cast<VMovie*>(grid->model()->index(row, 0).data().value<VObject*>());
}

// The number of the grid's movies that have their picture; -1 while the
// grid does not list them all.
inline int libraryShown(int count)
{
    auto* grid = visibleView<MovieListView>();
    if (!grid || !grid->model() || grid->model()->rowCount() != count)
        return -1;
    int shown = 0;
    for (int row = 0; row < count; ++row) {
        VMovie* movie = gridMovie(grid, row);
        if (movie && !movie->frame().isNull())
            ++shown;
    }
    return shown;
}

// The same for the first camera under DEVICES, which is opened as a click on
// its row does.
inline int cameraShown(int count)
{
    auto* grid = visibleView<DeviceMovieListView>();
    if (!grid) {
        if (auto* menu = visibleView<LeftMenuWidget>()) {
            QTreeWidgetItem* devices = menu->devicesItem();
            if (devices && devices->childCount() > 0)
                menu->onItemClicked(devices->child(0), 0);
        }
        return -1;
    }
    if (!grid->model() || grid->model()->rowCount() != count)
        return -1;
    int shown = 0;
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = grid->model()->index(row, 0);
        auto* movie = index.data(Qt::DisplayRole).value<DeviceMovie*>();
        if (movie && index.data(DevicesModel::ThumbnailReadyRole).toBool() && !movie->frame().isNull())
            ++shown;
    }
    return shown;
}
} // namespace BenchSupport
