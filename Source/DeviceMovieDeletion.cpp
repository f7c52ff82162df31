#include "DeviceMovieDeletion.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <VModalResponder.h>

namespace
{
void tell(const char* title, const char* text, QWidget* parent)
{
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("DeviceMovieView", title),
                    QCoreApplication::translate("DeviceMovieView", text), QMessageBox::Ok, parent);
    VModalResponder::exec(box);
}
} // namespace

QStringList deleteDeviceMoviesWithMessage(const QList<DeviceMovieFile>& movies, DeviceMovieDeletionOrigin_t origin,
                                          QWidget* messageParent)
{
    QStringList handled;
    bool allDeleted = true;
    bool cameraGone = false;
    bool otherMovies = false;
    for (const DeviceMovieFile& movie : movies) {
        switch (DeviceMovie::deleteFromCard(movie)) {
        case DeviceMovie::CardGone:
            cameraGone = true;
            continue;
        case DeviceMovie::CardChanged:
            otherMovies = true;
            continue;
        case DeviceMovie::CardNotDeleted:
            allDeleted = false;
            break;
        case DeviceMovie::CardDeleted:
            break;
        }
        handled << movie.path;
    }
    if (cameraGone) {
        tell(QT_TRANSLATE_NOOP("DeviceMovieView", "Camera not connected"),
             QT_TRANSLATE_NOOP("DeviceMovieView",
                               "The camera is no longer connected, so its movies were not deleted. Connect the "
                               "camera again to delete them."),
             messageParent);
    }
    if (otherMovies) {
        tell(QT_TRANSLATE_NOOP("DeviceMovieView", "Other movies on the camera"),
             origin == DeletingImportedOriginals
                 ? QT_TRANSLATE_NOOP("DeviceMovieView",
                                     "The movies on the camera are not the ones that were imported, so they were "
                                     "not deleted. Was another memory card put in the camera?")
                 : QT_TRANSLATE_NOOP("DeviceMovieView",
                                     "The movies on the camera are not the ones shown, so they were not deleted. "
                                     "Was another memory card put in the camera?"),
             messageParent);
    }
    if (!allDeleted) {
        tell(QT_TRANSLATE_NOOP("DeviceMovieView", "Error deleting file(s)"),
             QT_TRANSLATE_NOOP("DeviceMovieView", "Cannot delete the file(s). Is the memory card write-protected?"),
             messageParent);
    }
    return handled;
}
