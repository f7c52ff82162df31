/*
 * Keeps one camera card's movies as the rows of a flat list model, with a set of the movies whose
 * thumbnail the scan has reported. Every change is wrapped in layoutAboutToBeChanged and
 * layoutChanged instead of row insert or remove signals, so attached views read all rows again.
 * The selection helpers turn view indexes, or the whole list, into movies, paths or scanned files,
 * all through selectedMovies. Movies are let go through DevicesTask::releaseMovie, both on clear
 * and in the destructor.
 */
#include "DevicesModel.h"

#include "DeviceMovie.h"
#include "DevicesTask.h"

DevicesModel::DevicesModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

DevicesModel::~DevicesModel()
{
    // Listed or taken out of the list, every movie still held goes the way
    // a cleared one goes.
    for (DeviceMovie* movie : findChildren<DeviceMovie*>(QString(), Qt::FindDirectChildrenOnly))
        DevicesTask::releaseMovie(movie);
}

void DevicesModel::appendDeviceMovies(DeviceMovie* movie)
{
    if (!movie)
        return;
    emit layoutAboutToBeChanged();
    // Becoming a child is what lets the destructor find the movie, also after removeDeviceMovies
    // has taken it out of the list.
    movie->setParent(this);
    mMovies.append(movie);
    emit layoutChanged();
}

void DevicesModel::updateDeviceMovies(DeviceMovie* movie)
{
    emit layoutAboutToBeChanged();
    // Only a listed movie is marked ready, so a report that arrives after a clear marks nothing.
    if (movie && mMovies.contains(movie))
        mReady.insert(movie);
    emit layoutChanged();
}

void DevicesModel::removeDeviceMovies(const QStringList& paths)
{
    emit layoutAboutToBeChanged();
    for (const QString& path : paths) {
        for (int row = 0; row < mMovies.size(); ++row) {
            if (mMovies.at(row) && mMovies.at(row)->path() == path) {
                // Only the first match per path leaves, so a path given twice removes two movies
                // with that path, one for each time it is given.
                mMovies.removeAt(row);
                break;
            }
        }
    }
    emit layoutChanged();
}

void DevicesModel::clearDeviceMovies()
{
    emit layoutAboutToBeChanged();
    // The list is copied and emptied before the release, so views no longer reach the movies once
    // they are handed back or deleted.
    const QList<DeviceMovie*> movies = mMovies;
    mMovies.clear();
    mReady.clear();
    emit layoutChanged();
    for (DeviceMovie* movie : movies) {
        // A movie no longer parented to the model, such as one already handed back to its scan, is
        // skipped.
        if (movie && movie->parent() == this)
            DevicesTask::releaseMovie(movie);
    }
}

bool DevicesModel::hasFilesChangedOnCard() const
{
    for (const DeviceMovie* movie : mMovies) {
        if (movie && movie->scannedFile().hasChangedOnSameCard())
            return true;
    }
    return false;
}

QList<const DeviceMovie*> DevicesModel::selectedMovies(const QList<QModelIndex>& indexes, bool all) const
{
    QList<const DeviceMovie*> movies;
    if (all) {
        for (const DeviceMovie* movie : mMovies) {
            if (movie)
                movies << movie;
        }
        return movies;
    }
    for (const QModelIndex& index : indexes) {
        // value() gives null for a row outside the list, so a stale index adds nothing.
        if (const DeviceMovie* movie = mMovies.value(index.row(), nullptr))
            movies << movie;
    }
    return movies;
}

QStringList DevicesModel::selectedUriList(const QList<QModelIndex>& indexes, bool all) const
{
    QStringList paths;
    for (const DeviceMovie* movie : selectedMovies(indexes, all))
        paths << movie->path();
    return paths;
}

QList<DeviceMovieFile> DevicesModel::selectedMovieFiles(const QList<QModelIndex>& indexes, bool all) const
{
    QList<DeviceMovieFile> files;
    for (const DeviceMovie* movie : selectedMovies(indexes, all)) {
        DeviceMovieFile file = movie->scannedFile();
        // The path the view shows, also for a movie the scan did not see.
        file.path = movie->path();
        files << file;
    }
    return files;
}

int DevicesModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent index has no child rows.
    return parent.isValid() ? 0 : mMovies.size();
}

QVariant DevicesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= mMovies.size())
        return QVariant();
    DeviceMovie* movie = mMovies.at(index.row());
    if (role == Qt::DisplayRole)
        return QVariant::fromValue(movie);
    if (role == ThumbnailReadyRole)
        return mReady.contains(movie);
    return QVariant();
}
