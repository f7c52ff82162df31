#include "AutoSessionTaskGpsOperations.h"

#include <MediaModule.h>
#include <MovieMedia.h>
#include <QsLog.h>
#include <VApplication.h>
#include <VFileUtils.h>
#include <VGpsTrack.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectStoreModule.h>

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace
{
const QStringList kExportFormats = {QStringLiteral("gpx"), QStringLiteral("nmea"), QStringLiteral("nmea-raw"),
                                    QStringLiteral("csv"), QStringLiteral("txt")};

void logError(const QString& text)
{
    QLOG_ERROR() << qPrintable(text);
}

void logInfo(const QString& text)
{
    QLOG_INFO() << qPrintable(text);
}

// The open library's movie of the file, however the session names it
// (through a link, with ".."), or null.
VMovie* listedMovie(const QString& path)
{
    VObjectStoreModule* store = app ? app->objectStoreModule() : nullptr;
    VMovieList* movies = store ? store->movies() : nullptr;
    return movies ? qobject_cast<VMovie*>(movies->objectByFile(path)) : nullptr;
}
} // namespace

bool AutoSessionTaskGpsOperations::exec()
{
    if (type().compare(QLatin1String("ImportGpsTrack"), Qt::CaseInsensitive) == 0)
        return importGpsTrack();
    if (type().compare(QLatin1String("ExportGpsTrack"), Qt::CaseInsensitive) == 0)
        return exportGpsTrack();
    if (type().compare(QLatin1String("DeleteGpsTrack"), Qt::CaseInsensitive) == 0)
        return deleteGpsTrack();
    return finishWith(false);
}

VMovie* AutoSessionTaskGpsOperations::movieForFile(const QString& path, bool* owned)
{
    if (VMovie* movie = listedMovie(path)) {
        *owned = false;
        return movie;
    }
    // Bound to the file as the library binds its movies: the side-car folder
    // beside the file, and a side-car already there read first, so saving
    // the track keeps what it holds. A file that is not there only gets
    // its path.
    auto* movie = new VMovie();
    if (!movie->load(path))
        movie->setPath(path, false);
    *owned = true;
    return movie;
}

bool AutoSessionTaskGpsOperations::importGpsTrack()
{
    if (showGui()) {
        // The main window opens its GPS editor for the task's "movie"; the
        // task is over once the editor is open. A movie the library does not
        // hold (or none named) opens nothing, and nothing is imported.
        auto* window = qobject_cast<VApplicationWindow*>(mainWidget);
        if (!window) {
            logError(QStringLiteral("Error finding the main window"));
            return finishWith(false);
        }
        if (!window->onImportGPS()) {
            logError(QStringLiteral("AutoSessionTaskGpsOperations::importGpsTrack(): no GPS editor was opened for the "
                                    "movie \"%1\": the library holds no such movie; nothing was imported.")
                         .arg(parameterPath(QStringLiteral("movie"), nullptr)));
            return finishWith(false);
        }
        return finishWith(true);
    }

    const QList<QFileInfo> movies =
        parameterFileInfoList(QStringLiteral("movie-path"), VFileUtils::movieFileFilter(true), nullptr);
    const QString gpsPath = parameterPath(QStringLiteral("gps-track"), nullptr);
    const qint64 offsetMs = parameterValueLong(QStringLiteral("offset-milliseconds"), 0, nullptr);

    VGpsTrack track;
    setCaption(QStringLiteral("Loading GPS track %1").arg(gpsPath));
    // The file is always read as GPX.
    const bool loaded = track.load(gpsPath, QStringLiteral("gpx")) && track.count() > 0;
    setSubTaskOk(loaded, QStringLiteral("VGpsTrack::load()"));

    QStringList failedMovies;
    if (loaded && movies.isEmpty()) {
        // A folder without a movie: the track went nowhere.
        logError(QStringLiteral("AutoSessionTaskGpsOperations::importGpsTrack(): no movie to import the GPS track into."));
        setSubTaskOk(false, QString());
    }
    if (loaded) {
        for (const QFileInfo& file : movies) {
            setSubTaskOk(true, QString());
            setCaption(QStringLiteral("Import GPS into movie %1").arg(file.fileName()));
            const QString path = VFileUtils::writtenFilePath(file.filePath());
            // The movie object (and with it a side-car) only for a file that
            // opens as a movie.
            bool owned = false;
            VMovie* movie = nullptr;
            bool ok = false;
            {
                std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
                ok = media->open(path, false);
                setSubTaskOk(ok, QStringLiteral("MovieMedia::open()"));
                if (ok) {
                    movie = movieForFile(path, &owned);
                    movie->setLength(media->length(), true);
                    ok = media->close();
                    setSubTaskOk(ok, QStringLiteral("MovieMedia::close()"));
                }
            }
            if (ok) {
                track.setMediaTimeOffset(offsetMs);
                // A track that leaves fewer than two fixes for the movie, or
                // fewer than two real positions, is not written: the movie
                // keeps its track, and the task says why.
                ok = movie->setGpsTrack(track, true);
                if (!ok) {
                    logError(QStringLiteral("AutoSessionTaskGpsOperations::importGpsTrack(): the GPS track %1 was "
                                            "not imported into %2: %3")
                                 .arg(gpsPath, file.fileName(), movie->latestError()));
                    setSubTaskOk(false, QStringLiteral("VMovie::setGpsTrack()"));
                }
            }
            if (ok) {
                ok = movie->saveMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
                setSubTaskOk(ok, QStringLiteral("VMovie::saveMetadata(kMetadataType_Gps, kMetadataLocation_Embedded)"));
            }
            logFinishedSubTask();
            if (!ok)
                failedMovies.append(file.fileName());
            if (owned)
                delete movie;
        }
    }
    // The finish line names the movies that failed, not merely the last one.
    if (!failedMovies.isEmpty())
        setCaption(QStringLiteral("Import GPS into movie %1").arg(failedMovies.join(QStringLiteral(", "))));
    finish();
    return taskResult();
}

bool AutoSessionTaskGpsOperations::exportGpsTrack()
{
    const QString moviePath = parameterPath(QStringLiteral("movie-path"), nullptr);
    const QString outPath = parameterPath(QStringLiteral("gps-track"), nullptr);
    const QString format = parameterValue(QStringLiteral("format"), nullptr);

    const QFileInfo movieInfo(moviePath);
    const QList<QFileInfo> movies = movieInfo.isDir()
        ? QDir(moviePath).entryInfoList(VFileUtils::movieFileFilter(true), QDir::Files, QDir::Name)
        : QList<QFileInfo>{movieInfo};

    const bool insetPictures = format == QLatin1String("svg");
    if (!kExportFormats.contains(format)) {
        // Not a track file format. The writer renders inset pictures for
        // "svg"; any other format it does not know, and nothing is written.
        logError(QStringLiteral("AutoSessionTaskGpsOperations: invalid export format: \"%1\"").arg(format));
        if (!insetPictures) {
            setSubTaskOk(false, QString());
            finish();
            return false;
        }
    }

    // Writing the track over a movie it is read from would destroy it,
    // however the session names the file; so would writing over any file
    // the library holds (another movie, a side-car in its data folder).
    // Every movie is looked at before anything is written: in a folder, an
    // earlier movie's track would otherwise already have replaced a later
    // movie's file. It is looked at again before each write.
    QStringList movieFiles;
    if (!insetPictures) {
        for (const QFileInfo& file : movies)
            movieFiles << VFileUtils::writtenFilePath(file.filePath());
    }
    const auto refusesTarget = [&]() {
        const VObjectStoreModule* library = app ? app->objectStoreModule() : nullptr;
        QString refusal;
        if (VObjectStoreModule::isHeldFile(nullptr, outPath, movieFiles))
            refusal = QStringLiteral("AutoSessionTaskGpsOperations::exportGpsTrack(): \"%1\" is the movie's own "
                                     "file; it is not written over.");
        else if (VObjectStoreModule::isHeldFile(library, outPath))
            refusal = QStringLiteral("AutoSessionTaskGpsOperations::exportGpsTrack(): \"%1\" is a file of the movie "
                                     "library; it is not written over.");
        if (refusal.isEmpty())
            return false;
        logError(refusal.arg(outPath));
        setSubTaskOk(false, QString());
        finish();
        return true;
    };
    if (refusesTarget())
        return false;

    VGpsTrack track;
    bool written = false;
    for (const QFileInfo& file : movies) {
        // Stopped while an earlier movie's pictures were drawn (they let
        // the program's events run): no further movie is written.
        if (isStopAsked())
            return finishWith(false);
        const QString path = VFileUtils::writtenFilePath(file.filePath());
        {
            std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
            if (!media->open(path, false)) {
                logError(QStringLiteral("AutoSessionTaskGpsOperations::exportGpsTrack(): MovieMedia::open() returned false."));
                continue;
            }
            if (!media->loadGpsTrack(&track)) {
                logError(QStringLiteral(
                    "AutoSessionTaskGpsOperations::exportGpsTrack(): MovieMedia::loadGpsTrack() returned false."));
                media->close();
                continue;
            }
            if (!media->close()) {
                logError(QStringLiteral("AutoSessionTaskGpsOperations::exportGpsTrack(): MovieMedia::close() returned false."));
                continue;
            }
        }
        logInfo(QStringLiteral("Successfully loaded GPS track from movie \"%1\"").arg(path));
        // A file without a single fix would read as an empty track: a
        // movie whose track has nothing to write in the format is passed by.
        if (!insetPictures && !track.hasRecordsFor(format, false)) {
            logError(QStringLiteral("AutoSessionTaskGpsOperations::exportGpsTrack(): the GPS track of movie \"%1\" "
                                    "has no fix to write as %2.")
                         .arg(path, format));
            continue;
        }
        if (refusesTarget())
            return false;
        // The pictures' writer makes its folder itself.
        if (!insetPictures)
            makeFolderFor(outPath);
        if (!track.save(outPath, file.fileName(), format, false, false, true, 1.0, false, true, true, true, true,
                        QStringLiteral("png"))) {
            logError(QStringLiteral("AutoSessionTaskGpsOperations::exportGpsTrack(): VGpsTrack::save() returned false.)"));
            setSubTaskOk(false, QString());
            finish();
            return false;
        }
        written = true;
    }
    if (!written) {
        logError(QStringLiteral("AutoSessionTaskGpsOperations::exportGpsTrack(): no movie gave a GPS track to write."));
        setSubTaskOk(false, QString());
        finish();
        return false;
    }
    logInfo(QStringLiteral("AutoSessionTaskGpsOperations::exportGpsTrack() succeeded."));
    finish();
    return true;
}

bool AutoSessionTaskGpsOperations::deleteGpsTrack()
{
    const QList<QFileInfo> movies =
        parameterFileInfoList(QStringLiteral("movie-path"), VFileUtils::movieFileFilter(true), nullptr);
    bool allOk = true;
    for (const QFileInfo& file : movies) {
        const QString path = VFileUtils::writtenFilePath(file.filePath());
        // A movie of the open library loses its track in its file and its
        // side-cars together, or keeps it in all of them (the movie reports
        // which).
        if (VMovie* listed = listedMovie(path)) {
            if (!listed->deleteGpsTrack())
                allOk = false;
            continue;
        }
        bool ok = true;
        {
            std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
            if (!media->open(path, true)) {
                logError(QStringLiteral("AutoSessionTaskGpsOperations::deleteGpsTrack(): MovieMedia::open() returned false."));
                ok = false;
            } else {
                if (!media->deleteTextTrack(TextTrackTypeNmea, 100)) {
                    logError(QStringLiteral("AutoSessionTaskGpsOperations::deleteGpsTrack(): removing the GPS text "
                                            "track failed."));
                    ok = false;
                }
                if (!media->close()) {
                    logError(QStringLiteral(
                        "AutoSessionTaskGpsOperations::deleteGpsTrack(): MovieMedia::close() returned false."));
                    ok = false;
                }
            }
        }
        if (ok) {
            logInfo(QStringLiteral("Successfully deleted the GPS track from movie \"%1\"").arg(path));
        } else {
            logInfo(QStringLiteral("Deleted the GPS track from movie \"%1\", but an error was reported.").arg(path));
            allOk = false;
        }
    }
    if (movies.isEmpty()) {
        logError(QStringLiteral("AutoSessionTaskGpsOperations::deleteGpsTrack(): no movie to delete the GPS track from."));
        allOk = false;
    }
    logInfo(allOk ? QStringLiteral("AutoSessionTaskGpsOperations::deleteGpsTrack() succeeded.")
                  : QStringLiteral("AutoSessionTaskGpsOperations::deleteGpsTrack() finished with error(s)."));
    // A movie whose track could not be removed fails the task.
    return finishWith(allOk);
}
