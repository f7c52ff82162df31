/*
 * Shows a card's movies in a wrapping left-to-right grid backed by a DevicesModel it owns, with a
 * wait animation painted over the viewport. While the card is listed anew, the paths selected
 * beforehand sit in mKeptSelection and are selected again as addDeviceMovie appends matching
 * movies. mSelectingKept marks selection changes made by the view itself, so only the user's own
 * changes drop the kept set. The view also filters its own events to refuse keyboard focus.
 */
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
    // The view filters its own events so eventFilter sees its FocusIn.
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
    // Outside relisting, only the first movie appended triggers the automatic selection.
    mModel.appendDeviceMovies(movie);
    if (!mRelisting) {
        if (mModel.deviceMoviesCount() == 1)
            selectDeviceMovie();
        return;
    }
    if (movie && mKeptSelection.contains(movie->path())) {
        mSelectingKept = true;
        // The movie just appended is the last row, count - 1.
        selectionModel()->select(mModel.index(mModel.deviceMoviesCount() - 1, 0), QItemSelectionModel::Select);
        mSelectingKept = false;
    }
}

void DeviceMovieListView::startRelisting()
{
    // A new listing while the last one still runs keeps what that one
    // has given back and what it was still to give back.
    const QStringList selected = selectedUriList(false);
    // On a repeated relisting the set grows. For example, kept {A, B} with only A already selected
    // again gives {A} ∪ {A, B} = {A, B}.
    if (!mRelisting)
        mKeptSelection.clear();
    mKeptSelection.unite(QSet<QString>(selected.cbegin(), selected.cend()));
    mRelisting = true;
    // clearDeviceMovies clears the selection, which would otherwise empty the kept set through
    // movieSelectionChanged.
    mSelectingKept = true;
    clearDeviceMovies();
    mSelectingKept = false;
}

void DeviceMovieListView::endRelisting()
{
    mRelisting = false;
    mKeptSelection.clear();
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
    // Rows follow the left-to-right wrapping flow, so row order is grid order.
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
    if (mRelisting || !selectedIndexes().isEmpty())
        return;
    // Selecting everything, reading the indexes and clearing again finds the first selectable
    // index. Making it current with ClearAndSelect then selects it alone.
    selectAll();
    const QModelIndexList indexes = selectedIndexes();
    clearSelection();
    if (indexes.isEmpty())
        return;
    selectionModel()->setCurrentIndex(indexes.first(), QItemSelectionModel::ClearAndSelect);
}

void DeviceMovieListView::movieSelectionChanged(const QItemSelection&, const QItemSelection&)
{
    // Chosen anew by the user while the card is listed again.
    if (!mSelectingKept)
        mKeptSelection.clear();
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
        // Focus is dropped and the event swallowed, so the grid never keeps keyboard focus.
        clearFocus();
        return true;
    }
    return QListView::eventFilter(watched, event);
}
