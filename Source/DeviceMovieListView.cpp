#include "DeviceMovieListView.h"

#include <QEvent>

#include <algorithm>

#include <VApplication.h>

#include "DeviceMovie.h"
#include "DevicesViewDelegate.h"

DeviceMovieListView::DeviceMovieListView(QWidget* parent)
    : QListView(parent), ProgressIndicator(viewport())
{
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setItemDelegate(new DevicesViewDelegate(this));
    setModel(&mModel);
    installEventFilter(this);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DeviceMovieListView::movieSelectionChanged);
    connect(this, &QListView::doubleClicked, this, &DeviceMovieListView::doubleClicked);

    // The main window stops the benchmark when the scan has ended.
    if (app)
        app->startBenchmark(QStringLiteral("ShowCameraMovies"));
    // The animation lives in the application base's resources.
    Q_INIT_RESOURCE(appbase_resources);
    setAnimation(QStringLiteral(":Images/ic_load.gif"));
    setProgressMessage(tr("HANG ON A SEC, WE ARE CONNECTING YOUR DEVICE",
                          "wait message while thumbnails of movies on a camera are being generated"),
                       Qt::black);
}

void DeviceMovieListView::addDeviceMovie(DeviceMovie* movie)
{
    mModel.appendDeviceMovies(movie);
    if (mModel.deviceMoviesCount() == 1)
        selectDeviceMovie();
}

void DeviceMovieListView::updateDeviceMovie(DeviceMovie* movie)
{
    mModel.updateDeviceMovies(movie);
}

void DeviceMovieListView::removeDeviceMovies(const QStringList& paths)
{
    mModel.removeDeviceMovies(paths);
    clearSelection();
}

void DeviceMovieListView::clearDeviceMovies()
{
    mModel.clearDeviceMovies();
    clearSelection();
}

QModelIndexList DeviceMovieListView::selectedInGridOrder() const
{
    // In grid order, however the cells were picked.
    QModelIndexList indexes = selectedIndexes();
    std::sort(indexes.begin(), indexes.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return indexes;
}

QStringList DeviceMovieListView::selectedUriList(bool all) const
{
    return mModel.selectedUriList(selectedInGridOrder(), all);
}

QList<DeviceMovieFile> DeviceMovieListView::selectedMovieFiles(bool all) const
{
    return mModel.selectedMovieFiles(selectedInGridOrder(), all);
}

void DeviceMovieListView::selectDeviceMovie()
{
    if (!selectedIndexes().isEmpty())
        return;
    selectAll();
    const QModelIndexList indexes = selectedIndexes();
    clearSelection();
    if (indexes.isEmpty())
        return;
    selectionModel()->setCurrentIndex(indexes.first(), QItemSelectionModel::ClearAndSelect);
}

void DeviceMovieListView::movieSelectionChanged(const QItemSelection&, const QItemSelection&)
{
    emit moviesSelectionChanged(!selectedIndexes().isEmpty());
}

void DeviceMovieListView::doubleClicked(const QModelIndex&)
{
}

void DeviceMovieListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    paintAnimation(event);
}

bool DeviceMovieListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::FocusIn) {
        clearFocus();
        return true;
    }
    return QListView::eventFilter(watched, event);
}
