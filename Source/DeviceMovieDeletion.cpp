#include "DeviceMovieDeletion.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <VModalResponder.h>

#include "DeviceMovie.h"

namespace
{
void tell(const char* title, const char* text, QWidget* parent)
{
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("DeviceMovieView", title),
                    QCoreApplication::translate("DeviceMovieView", text), QMessageBox::Ok, parent);
    VModalResponder::exec(box);
}
} // namespace

QStringList deleteDeviceMoviesWithMessage(const QStringList& paths, QWidget* messageParent)
{
    QStringList handled;
    bool allDeleted = true;
    bool cameraGone = false;
    for (const QString& path : paths) {
        switch (DeviceMovie::deleteFromCard(path)) {
        case DeviceMovie::CardGone:
            cameraGone = true;
            continue;
        case DeviceMovie::CardNotDeleted:
            allDeleted = false;
            break;
        case DeviceMovie::CardDeleted:
            break;
        }
        handled << path;
    }
    if (cameraGone) {
        tell(QT_TRANSLATE_NOOP("DeviceMovieView", "Camera not connected"),
             QT_TRANSLATE_NOOP("DeviceMovieView",
                               "The camera is no longer connected, so its movies were not deleted. Connect the "
                               "camera again to delete them."),
             messageParent);
    }
    if (!allDeleted) {
        tell(QT_TRANSLATE_NOOP("DeviceMovieView", "Error deleting file(s)"),
             QT_TRANSLATE_NOOP("DeviceMovieView", "Cannot delete the file(s). Is the memory card write-protected?"),
             messageParent);
    }
    return handled;
}
