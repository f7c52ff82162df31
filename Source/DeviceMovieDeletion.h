#pragma once

#include <QStringList>

class QWidget;

// Deletes movies from a camera's card, each with its own THM file and its
// side-cars in the data folder beside it. When any file could not be
// removed, tells the user once (a write-protected card, most likely); when
// the camera is no longer connected, tells that and touches nothing at the
// card's path. Answers the paths it handled: every path on a card that was
// there, also those whose files could not be removed.
QStringList deleteDeviceMoviesWithMessage(const QStringList& paths, QWidget* messageParent);
