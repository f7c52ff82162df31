#pragma once

#include "DeviceMovie.h"

#include <QList>
#include <QStringList>

class QWidget;

// What the movies to delete were: the originals of an import, or the
// movies a camera's view shows. It names them when the card holds others.
enum DeviceMovieDeletionOrigin_t
{
    DeletingImportedOriginals,
    DeletingShownMovies
};

// Deletes movies from a camera's card, each with its own THM file and its
// side-cars in the data folder beside it, when the file at its path is still
// the one seen. When any file could not be removed, tells the user once (a
// write-protected card, most likely); when the camera is no longer connected,
// or its movies are not the ones seen (another card), tells that and touches
// nothing of those movies. When some movies were deleted and others left,
// the message names the movies deleted and those left. Answers the paths it
// handled: every movie still the one seen, also those whose files could not
// be removed.
QStringList deleteDeviceMoviesWithMessage(const QList<DeviceMovieFile>& movies, DeviceMovieDeletionOrigin_t origin,
                                          QWidget* messageParent);
