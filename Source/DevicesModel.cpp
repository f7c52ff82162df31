#include "DevicesModel.h"

#include "DeviceMovie.h"

DevicesModel::DevicesModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void DevicesModel::appendDeviceMovies(DeviceMovie* movie)
{
    if (!movie)
        return;
    emit layoutAboutToBeChanged();
    movie->setParent(this);
    mMovies.append(movie);
    emit layoutChanged();
}

void DevicesModel::updateDeviceMovies(DeviceMovie* movie)
{
    emit layoutAboutToBeChanged();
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
    mMovies.clear();
    emit layoutChanged();
}

QStringList DevicesModel::selectedUriList(const QList<QModelIndex>& indexes, bool all) const
{
    QStringList paths;
    if (all) {
        for (const DeviceMovie* movie : mMovies) {
            if (movie)
                paths << movie->path();
        }
        return paths;
    }
    for (const QModelIndex& index : indexes) {
        const DeviceMovie* movie = mMovies.value(index.row(), nullptr);
        if (movie)
            paths << movie->path();
    }
    return paths;
}

int DevicesModel::rowCount(const QModelIndex& parent) const
{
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
