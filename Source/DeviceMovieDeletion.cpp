#include "DeviceMovieDeletion.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <VModalResponder.h>

#include "DeviceMovie.h"

bool deleteDeviceMoviesWithMessage(const QStringList& paths, QWidget* messageParent)
{
    bool allDeleted = true;
    for (const QString& path : paths) {
        if (!DeviceMovie::deleteFromCard(path))
            allDeleted = false;
    }
    if (!allDeleted) {
        QMessageBox box(QMessageBox::Information,
                        QCoreApplication::translate("DeviceMovieView", "Error deleting file(s)"),
                        QCoreApplication::translate("DeviceMovieView",
                                                    "Cannot delete the file(s). Is the memory card write-protected?"),
                        QMessageBox::Ok, messageParent);
        VModalResponder::exec(box);
    }
    return allDeleted;
}
