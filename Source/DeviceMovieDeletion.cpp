#include "DeviceMovieDeletion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QPointer>

#include <VModalResponder.h>

namespace
{
// Movies named in a message at most; a line tells how many more there are.
const int kMaxListedMovies = 12;

QString translated(const char* text)
{
    return QCoreApplication::translate("DeviceMovieView", text);
}

void tell(const char* title, const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::Information, translated(title), text, QMessageBox::Ok, parent);
    // File names may hold any character.
    box.setTextFormat(Qt::PlainText);
    VModalResponder::exec(box);
}

// The movies as the user knows them: their file names, with the folder on
// the card where two of them share a name.
QHash<QString, QString> shownNames(const QList<DeviceMovieFile>& movies)
{
    QHash<QString, int> uses;
    for (const DeviceMovieFile& movie : movies)
        ++uses[QFileInfo(movie.path).fileName()];
    QHash<QString, QString> names;
    for (const DeviceMovieFile& movie : movies) {
        const QFileInfo file(movie.path);
        names.insert(movie.path, uses.value(file.fileName()) > 1
                                     ? file.absoluteDir().dirName() + QLatin1Char('/') + file.fileName()
                                     : file.fileName());
    }
    return names;
}

// One name a line, cut after kMaxListedMovies.
QString listed(const QStringList& names)
{
    QStringList lines = names.mid(0, kMaxListedMovies);
    if (names.size() > kMaxListedMovies)
        lines << translated(QT_TRANSLATE_NOOP("DeviceMovieView", "and %1 more")).arg(names.size() - kMaxListedMovies);
    return lines.join(QLatin1Char('\n'));
}

// The message for the movies that stayed on the card for one reason. With
// movies deleted besides them, it names both: what was deleted (once, in
// the first message that is shown) and what was left.
QString withLists(const QString& reason, const char* leftHeading, const QStringList& left,
                  QStringList* deletedToTell)
{
    QString text = reason;
    if (!deletedToTell->isEmpty()) {
        text += QStringLiteral("\n\n") + translated(QT_TRANSLATE_NOOP("DeviceMovieView", "Deleted from the camera:"))
                + QLatin1Char('\n') + listed(*deletedToTell);
        deletedToTell->clear();
    }
    if (!left.isEmpty())
        text += QStringLiteral("\n\n") + translated(leftHeading) + QLatin1Char('\n') + listed(left);
    return text;
}
} // namespace

QStringList deleteDeviceMoviesWithMessage(const QList<DeviceMovieFile>& movies, DeviceMovieDeletionOrigin_t origin,
                                          QWidget* parent)
{
    // The parent (a camera's view) may go with its camera while a message
    // is open; the messages after it stand on their own.
    const QPointer<QWidget> messageParent(parent);
    const QHash<QString, QString> names = shownNames(movies);
    QStringList handled;
    // Movies whose files were on the card and are gone now.
    QStringList deleted;
    // Movies left on the card: the camera is gone, another file is at their
    // path, a file could not be removed.
    QStringList unreachable;
    QStringList others;
    QStringList notRemoved;
    // A file beside a deleted movie (its THM file, a side-car) stayed.
    bool sideFileLeft = false;
    for (const DeviceMovieFile& movie : movies) {
        const QFileInfo file(movie.path);
        const bool wasThere = file.exists() || file.isSymLink();
        const QString name = names.value(movie.path);
        switch (DeviceMovie::deleteFromCard(movie)) {
        case DeviceMovie::CardGone:
            unreachable << name;
            continue;
        case DeviceMovie::CardChanged:
            others << name;
            continue;
        case DeviceMovie::CardNotDeleted:
            if (wasThere && !QFileInfo(movie.path).exists() && !QFileInfo(movie.path).isSymLink()) {
                deleted << name;
                sideFileLeft = true;
            } else {
                notRemoved << name;
            }
            break;
        case DeviceMovie::CardDeleted:
            // A movie already gone from the card took only its THM file and side-cars.
            if (wasThere)
                deleted << name;
            break;
        }
        handled << movie.path;
    }

    // Each message names its movies only when others were deleted: when none
    // was, the reason says it of all of them.
    const bool someDeleted = !deleted.isEmpty();
    QStringList deletedToTell = deleted;
    if (!unreachable.isEmpty()) {
        tell(QT_TRANSLATE_NOOP("DeviceMovieView", "Camera not connected"),
             someDeleted ? withLists(translated(QT_TRANSLATE_NOOP(
                                         "DeviceMovieView",
                                         "The camera is no longer connected, so not all of its movies were deleted. "
                                         "Connect the camera again to delete the others.")),
                                     QT_TRANSLATE_NOOP("DeviceMovieView", "Not deleted:"), unreachable,
                                     &deletedToTell)
                         : translated(QT_TRANSLATE_NOOP("DeviceMovieView",
                                                        "The camera is no longer connected, so its movies were not "
                                                        "deleted. Connect the camera again to delete them.")),
             messageParent.data());
    }
    if (!others.isEmpty()) {
        const bool imported = origin == DeletingImportedOriginals;
        QString text;
        if (!someDeleted) {
            text = imported ? translated(QT_TRANSLATE_NOOP("DeviceMovieView",
                                                           "The movies on the camera are not the ones that were "
                                                           "imported, so they were not deleted. Was another memory "
                                                           "card put in the camera?"))
                            : translated(QT_TRANSLATE_NOOP("DeviceMovieView",
                                                           "The movies on the camera are not the ones shown, so they "
                                                           "were not deleted. Was another memory card put in the "
                                                           "camera?"));
        } else {
            text = withLists(imported ? translated(QT_TRANSLATE_NOOP("DeviceMovieView",
                                                                     "Some of the movies on the camera are not the "
                                                                     "ones that were imported, so they were not "
                                                                     "deleted. Was another memory card put in the "
                                                                     "camera?"))
                                      : translated(QT_TRANSLATE_NOOP("DeviceMovieView",
                                                                     "Some of the movies on the camera are not the "
                                                                     "ones shown, so they were not deleted. Was "
                                                                     "another memory card put in the camera?")),
                             QT_TRANSLATE_NOOP("DeviceMovieView", "Left on the camera:"), others, &deletedToTell);
        }
        tell(QT_TRANSLATE_NOOP("DeviceMovieView", "Other movies on the camera"), text, messageParent.data());
    }
    if (!notRemoved.isEmpty() || sideFileLeft) {
        const QString reason = translated(
            QT_TRANSLATE_NOOP("DeviceMovieView", "Cannot delete the file(s). Is the memory card write-protected?"));
        tell(QT_TRANSLATE_NOOP("DeviceMovieView", "Error deleting file(s)"),
             someDeleted ? withLists(reason, QT_TRANSLATE_NOOP("DeviceMovieView", "Not deleted:"), notRemoved,
                                     &deletedToTell)
                         : reason,
             messageParent.data());
    }
    return handled;
}
