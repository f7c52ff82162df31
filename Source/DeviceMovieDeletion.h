#pragma once

#include <QStringList>

class QWidget;

// Deletes movies from a camera's card, each with its own THM file and its
// side-cars in the data folder beside it. When any file could not be
// removed, tells the user once (a write-protected card, most likely).
// Answers whether every deletion succeeded.
bool deleteDeviceMoviesWithMessage(const QStringList& paths, QWidget* messageParent);
