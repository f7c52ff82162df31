/*
 * Keeps the library's list of movies on top of VObjectList and links it to the event list that
 * groups them. Loading clears staging leftovers, then scans a folder for movie files, and newly
 * found movies go into today's import event. Trashing a movie first has its events release it, and
 * asks them to take it back when the trash mark is not kept. Filtering and counting answer the
 * movie keys through matches() under the list mutex, and hand every other key to the base with an
 * empty value.
 */
#include "VMovieList.h"

#include <QDir>
#include <QFileInfo>

#include <QsLog.h>
#include <VFileUtils.h>
#include <VStagedFile.h>

#include "VEvent.h"
#include "VEventList.h"
#include "VGpsTrack.h"
#include "VMovie.h"
#include "VObjectStore.h"
#include "VObjectStoreModule.h"

VMovieList::VMovieList(QObject* parent) : VObjectList(parent) {}

VEventList* VMovieList::eventList() const
{
    // A list set through setEventList wins over the owning store module's list. With neither, the
    // result is null and callers skip event handling.
    if (mEventList)
        return mEventList;
    if (auto* module = qobject_cast<VObjectStoreModule*>(parent()))
        return module->events();
    return nullptr;
}

int VMovieList::load(const QString& folder, bool clearFirst)
{
    // What a program killed while it copied a movie here, or while it kept
    // room for side-cars beside them, left behind.
    VStagedFile::removeLeftovers(folder);
    VStagedFile::removeLeftovers(QDir(folder).absoluteFilePath(VObjectStore::dataFolderName()));
    const QFileInfoList entries =
        QDir(folder).entryInfoList(VFileUtils::movieFileFilter(true), QDir::Files, QDir::NoSort);
    // File syncing is switched on only once the list holds what the folder held.
    const int taken = loadFromFileInfoList(entries, clearFirst, false, nullptr);
    setSyncWithFilesActive(true);
    return taken;
}

bool VMovieList::dataCleanup(bool)
{
    // Movies need no data cleanup here, so success is reported for either reload flag.
    return true;
}

bool VMovieList::markObjectDeleted(VObject* object, bool removeForGood, bool announce)
{
    auto* movie = qobject_cast<VMovie*>(object);
    // Only a movie with an event list takes the release path below. Other objects, or a list
    // without events, go straight to the base.
    VEventList* events = movie ? eventList() : nullptr;
    // Removing for good skips the release: the base removes the movie, and only on success is it
    // dropped from every event.
    if (!events || removeForGood) {
        const bool result = VObjectList::markObjectDeleted(object, removeForGood, announce);
        // A trash the library could not keep leaves the movie in its events.
        if (result && events)
            events->removeMovieFromAllEvents(movie->uid());
        return result;
    }
    // A movie goes to the trash only once its events let it go (else it
    // would stay listed in one): an event that cannot be written keeps the
    // movie where it is, and says which file kept it.
    // The trash mark lives in the movie's side-car XML: one that cannot be
    // written keeps the movie, and its events are not touched.
    const auto writes = VObject::fileChanges(movie->filesWrittenBySideCarSave(kMetadataType_Xmp, QString()),
                                             VFileUtils::FileReplaced);
    // This is checked before any event is touched, so a refused side-car leaves both the movie and
    // its events unchanged.
    if (!movie->canChangeFiles(writes))
        return false;
    VEventList::Release release;
    // Even a failed release is handed to takeBack, so whatever part of it went through is undone.
    if (!events->canReleaseMovies(QList<VObject*>{movie}) || !events->releaseMovies({movie->uid()}, &release)) {
        for (VObject* holder : events->eventListToMovie(movie->uid())) {
            // Only the first holder that names a file keeping the change is reported on the movie.
            if (!holder->fileThatKeptChange().isEmpty()) {
                movie->noteChangeKeptBy(*holder);
                break;
            }
        }
        // An event that let the movie go and cannot list it again says so.
        const QList<VEvent*> notBack = events->takeBack(release);
        if (!notBack.isEmpty())
            movie->noteChangeKeptBy(*notBack.first());
        return false;
    }
    // The trash mark is written only after every event let go. When it fails, the events are
    // rolled back the same way.
    if (!VObjectList::markObjectDeleted(object, false, announce)) {
        QLOG_ERROR() << "VMovieList::markObjectDeleted(): the movie" << movie->path() << "cannot be trashed:"
                     << movie->latestError();
        const QList<VEvent*> notBack = events->takeBack(release);
        if (!notBack.isEmpty())
            movie->noteChangeKeptBy(*notBack.first());
        return false;
    }
    // The release becomes final only once both steps have succeeded.
    events->finishRelease(release);
    return true;
}

VObject* VMovieList::instantiateObject() const
{
    return new VMovie();
}

bool VMovieList::isFileNameFree(const QString& path)
{
    if (objectByPath(path))
        return false;
    const QString dataFolder =
        QDir(QFileInfo(path).absolutePath()).absoluteFilePath(VObjectStore::dataFolderName());
    return VMovie::metadataNamesAreFree(path, dataFolder);
}

void VMovieList::append(VObject* object, bool announce)
{
    // Null, or a path already listed, is dropped silently, so each path is held by one movie at
    // most.
    if (!object || objectByPath(object->path()))
        return;
    VObjectList::append(object, announce);
}

bool VMovieList::isMovieKey(const QString& key)
{
    return key == QLatin1String("flagged") || key == QLatin1String("gps") || key == QLatin1String("valid_gps")
           || key == QLatin1String("geolocation") || key == QLatin1String("movie_signature")
           || key == QLatin1String("movie_path") || key == QLatin1String("movie_original_path");
}

bool VMovieList::matches(const VObject* object, const QString& key, const QString& value) const
{
    const auto* movie = qobject_cast<const VMovie*>(object);
    if (!movie)
        return false;
    if (key == QLatin1String("flagged"))
        return movie->flagged();
    if (key == QLatin1String("gps"))
        return movie->gpsTrack() != nullptr;
    if (key == QLatin1String("valid_gps")) {
        // Counted without reading again the fixes of a track let go.
        const VGpsTrack* track = movie->gpsTrack();
        return track && track->calculateValidDataCount(ForExport) > 0;
    }
    if (key == QLatin1String("geolocation"))
        return movie->haveValidGeoLocation();
    if (key == QLatin1String("movie_signature"))
        return movie->md5() == value;
    if (key == QLatin1String("movie_path"))
        return movie->path() == value;
    // An empty value matches nothing. cleanPath makes a/./b.mov equal a/b.mov.
    if (key == QLatin1String("movie_original_path"))
        return !value.isEmpty() && QDir::cleanPath(movie->originalPath()) == QDir::cleanPath(value);
    return false;
}

QList<VObject*> VMovieList::filter(const QString& key, const QString& value)
{
    if (!isMovieKey(key))
        return VObjectList::filter(key, QString());
    QList<VObject*> found;
    std::lock_guard<std::mutex> lock(mMutex);
    for (VObject* object : objects()) {
        if (matches(object, key, value))
            found << object;
    }
    return found;
}

int VMovieList::count(const QString& key, const QString& value)
{
    if (!isMovieKey(key))
        return VObjectList::count(key, QString());
    // For the signature and path keys only presence matters: counting stops at the first match and
    // returns 1, so three movies with one signature count as 1.
    const bool any = key == QLatin1String("movie_signature") || key == QLatin1String("movie_path")
                     || key == QLatin1String("movie_original_path");
    int counted = 0;
    std::lock_guard<std::mutex> lock(mMutex);
    for (VObject* object : objects()) {
        // Trashed movies are not counted as flagged, although filter still returns them.
        if (key == QLatin1String("flagged") && object->isDeleted())
            continue;
        if (matches(object, key, value)) {
            ++counted;
            if (any)
                return 1;
        }
    }
    return counted;
}

void VMovieList::onNewObjectsFound(const QList<VObject*>& objects)
{
    addToImportEvent(objects);
}

void VMovieList::addToImportEvent(const QList<VObject*>& movies)
{
    VEventList* events = eventList();
    if (!events || movies.isEmpty())
        return;
    VEvent* event = events->todaysImportEvent();
    // With no import event today, one is made from the whole batch at once.
    if (!event) {
        events->createEventFromMovies(movies, kEventOrigin_Import);
        return;
    }
    for (VObject* object : movies) {
        if (auto* movie = qobject_cast<VMovie*>(object)) {
            // Objects that are not movies are skipped, and the event is saved after each movie is
            // added.
            event->addMovie(movie, false);
            event->save();
        }
    }
}
