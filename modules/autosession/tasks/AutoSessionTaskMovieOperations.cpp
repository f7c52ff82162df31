#include "AutoSessionTaskMovieOperations.h"

#include <MediaModule.h>
#include <MovieMedia.h>
#include <MovieTrack.h>
#include <QsLog.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VMessageBox.h>
#include <VMovie.h>

#include <QFileInfo>

#include <memory>

namespace
{
const char kRuleLine[] = "========================================================================";
const char kTrackSeparator[] = ". . . . . . . . . . . . . . . . . . . .";

VApplicationWindow* mainWindow()
{
    auto* window = qobject_cast<VApplicationWindow*>(mainWidget);
    if (!window) {
        QLOG_ERROR() << "Error finding the main window";
    }
    return window;
}

void logMissingMovie(const QString& path)
{
    QLOG_ERROR() << qPrintable(QStringLiteral("Unable to find movie \"%1\"").arg(path));
}

// The file opens as a movie.
bool opensAsMovie(const QString& path)
{
    std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    if (!media || !media->open(path, false))
        return false;
    media->close();
    return true;
}
} // namespace

bool AutoSessionTaskMovieOperations::exec()
{
    const auto is = [this](const char* name) { return type().compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("ImportMovie"))
        return importMovie();
    bool result = false;
    if (is("UploadMovie"))
        result = uploadMovie();
    else if (is("ReportMovieTracks"))
        result = reportMovieTracks();
    else if (is("DeleteMovie"))
        result = deleteMovie();
    else if (is("UndeleteMovie"))
        result = undeleteMovie();
    else if (is("SwitchToStorageLocation"))
        result = switchToStoreLocation();
    // An operation that did not do its work fails the task.
    return finishWith(result);
}

bool AutoSessionTaskMovieOperations::importMovie()
{
    const bool fromCamera = parameterValueBoolean(QStringLiteral("from-camera"), false, nullptr);
    const QString path = absolutePath(parameterValue(QStringLiteral("movie-path"), nullptr));
    VApplicationWindow* window = mainWindow();
    if (!window)
        return finishWith(false);
    bool ok = true;
    if (!QFileInfo::exists(path)) {
        logMissingMovie(path);
        ok = false;
    } else if (!opensAsMovie(path)) {
        QLOG_ERROR() << qPrintable(QStringLiteral("Error loading movie \"%1\"").arg(path));
        ok = false;
    }
    // Queued in either case; the import runs later on the window's queue and
    // tells there what it could not import. The task ends with it.
    disconnect(mImportConnection);
    mImportFileOk = ok;
    mImport = window->importMovies(QStringList{path}, fromCamera);
    if (!mImport) {
        QLOG_ERROR() << qPrintable(QStringLiteral("AutoSessionTaskMovieOperations::importMovie(): no import of \"%1\" "
                                                  "was queued.")
                                       .arg(path));
        return finishWith(false);
    }
    mImportConnection =
        connect(window, &VApplicationWindow::importEnded, this, &AutoSessionTaskMovieOperations::onImportEnded);
    QLOG_INFO() << qPrintable(QStringLiteral("Waiting for the import of \"%1\" to end.").arg(path));
    return ok;
}

void AutoSessionTaskMovieOperations::onImportEnded(QObject* import, bool allImported)
{
    if (!mImport || import != mImport)
        return;
    disconnect(mImportConnection);
    mImport = nullptr;
    if (!allImported) {
        QLOG_ERROR() << "AutoSessionTaskMovieOperations::importMovie(): the import ended with movies that were not "
                        "imported.";
    }
    finishWith(mImportFileOk && allImported);
}

bool AutoSessionTaskMovieOperations::uploadMovie()
{
    const QString path = absolutePath(parameterValue(QStringLiteral("movie-path"), nullptr));
    if (path.isEmpty()) {
        // Nothing to share: nothing is shown, and nothing was shared.
        QLOG_ERROR() << "AutoSessionTaskMovieOperations::uploadMovie(): no movie-path given.";
        return false;
    }
    const QString name = parameterValue(QStringLiteral("movie-name"), nullptr);
    const bool clipOnly = parameterValueBoolean(QStringLiteral("upload-clip"), false, nullptr);
    const QString tags = parameterValue(QStringLiteral("tags"), nullptr);
    const QString location = parameterValue(QStringLiteral("location"), nullptr);
    const QString story = parameterValue(QStringLiteral("story"), nullptr);

    VApplicationWindow* window = mainWindow();
    if (!window)
        return false;
    if (!QFileInfo::exists(path)) {
        logMissingMovie(path);
        return false;
    }
    VMovie* movie = VMovie::fromFilePath(path, false);
    if (!movie) {
        QLOG_ERROR() << qPrintable(QStringLiteral("Error loading movie \"%1\"").arg(path));
        return false;
    }
    QLOG_INFO() << qPrintable(QStringLiteral("Successfully loaded movie \"%1\"").arg(path));
    movie->setName(name);
    movie->setUploadSegmentOnly(clipOnly);
    movie->setTags(tags);
    movie->setLocation(location);
    movie->setDescription(story);
    // The share road and the upload queue keep using the movie after this.
    // Without the user interface its questions and its wizard are refused,
    // and nothing is shared.
    QList<VObject*> objects{movie};
    if (!window->handleObjects(objects, HandleObjectShare, nullptr, QString())) {
        QLOG_ERROR() << qPrintable(QStringLiteral("AutoSessionTaskMovieOperations::uploadMovie(): the movie \"%1\" "
                                                  "was not shared.")
                                       .arg(path));
        return false;
    }
    return true;
}

bool AutoSessionTaskMovieOperations::reportMovieTracks()
{
    const QString path = parameterPath(QStringLiteral("movie-path"), nullptr);
    if (VAppSettings::applicationValue(QStringLiteral("UseIntegratedQTEditing"), true).toBool()) {
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
        if (!media->open(path, true)) {
            QLOG_ERROR() << "AutoSessionTaskMovieOperations::reportMovieTracks(): MovieMedia::open() returned false.";
            return false;
        }
        QLOG_INFO() << kRuleLine;
        QLOG_INFO() << qPrintable(QStringLiteral("Reporting tracks for movie \"%1\"").arg(path));
        const QList<MovieTrack> tracks = media->tracks();
        for (int i = 0; i < tracks.size(); ++i) {
            const MovieTrack& track = tracks.at(i);
            QString line = QStringLiteral("Track #%1: type=%2").arg(i).arg(MovieTrack::trackTypeToString(track.type()));
            if (track.type() == TrackTypeText)
                line += QStringLiteral(", text track content=%1").arg(MovieTrack::textTrackTypeToString(track.textTrackType()));
            QLOG_INFO() << kTrackSeparator;
            QLOG_INFO() << qPrintable(line);
        }
        QLOG_INFO() << kRuleLine;
        if (!media->close()) {
            QLOG_ERROR() << "AutoSessionTaskMovieOperations::reportMovieTracks(): MovieMedia::close() returned false.";
            return false;
        }
        return true;
    }

    std::unique_ptr<VMovie> movie(VMovie::fromFilePath(path, false));
    if (!movie) {
        QLOG_ERROR() << qPrintable(QStringLiteral("Error loading movie \"%1\"").arg(path));
        return false;
    }
    QLOG_INFO() << qPrintable(QStringLiteral("Successfully loaded movie \"%1\"").arg(path));
    if (!movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString())) {
        QLOG_ERROR() << qPrintable(
            QStringLiteral("AutoSessionTaskMovieOperations::reportMovieTracks(): loading the GPS track of movie \"%1\" "
                           "failed.")
                .arg(path));
        return false;
    }
    return true;
}

VObject* AutoSessionTaskMovieOperations::namedLibraryMovie()
{
    const QString name = parameterValue(QStringLiteral("movie-name"), nullptr);
    VObject* movie = libraryMovie(name);
    if (!movie) {
        const QString text = tr("Movie \"%1\" not found.").arg(name);
        QLOG_ERROR() << qPrintable(text);
        // Told in a box only where someone is there to close it.
        if (showGui())
            VMessageBox::showMessageBox(text, VMessageBox::StopIcon, false, false);
    }
    return movie;
}

bool AutoSessionTaskMovieOperations::deleteMovie()
{
    VObject* movie = namedLibraryMovie();
    if (!movie)
        return false;
    const QDateTime kept = movie->timeStamp(kTimestampField_Deleted);
    movie->markDeleted(false, true);
    // The trash is kept in the movie's side-car: one the library cannot
    // write is taken back and fails the task. That file alone is written.
    if (movie->saveXmp())
        return true;
    keepTrashState(movie, kept);
    return false;
}

bool AutoSessionTaskMovieOperations::undeleteMovie()
{
    VObject* movie = namedLibraryMovie();
    if (!movie)
        return false;
    const QDateTime trashed = movie->timeStamp(kTimestampField_Deleted);
    if (movie->unDelete(true))
        return true;
    // Still in the trash after a restart: shown there now too.
    keepTrashState(movie, trashed);
    return false;
}

void AutoSessionTaskMovieOperations::keepTrashState(VObject* movie, const QDateTime& kept)
{
    QLOG_ERROR() << "AutoSessionTaskMovieOperations: the trash state of" << movie->path()
                 << "could not be saved; it stays as the library keeps it.";
    movie->setTimeStamp(kept, kTimestampField_Deleted);
    movie->fireUpdateSignal(kept.isValid() ? kObjectListUpdate_Deleted : kObjectListUpdate_Undeleted);
    // Told in a box only where someone is there to close it.
    if (showGui())
        VMessageBox::changesNotSaved(QList<const VObject*>{movie});
}

bool AutoSessionTaskMovieOperations::switchToStoreLocation()
{
    // The named library or none: the next tasks never work on another one
    // as if it were the named one, so without it the session stops here.
    // An import or export still at work (one the user queued) copies into,
    // and lists in, the open library: that library is not closed under it.
    const auto* window = qobject_cast<const VApplicationWindow*>(mainWidget);
    if (window && window->isImporting()) {
        QLOG_ERROR() << "AutoSessionTaskMovieOperations::switchToStoreLocation(): movies are being imported or "
                        "exported; the library is not switched.";
        setStopsSession(true);
        return false;
    }
    const bool opened = app && app->openNamedObjectStore(parameterValue(QStringLiteral("dir"), nullptr));
    setStopsSession(!opened);
    return opened;
}
