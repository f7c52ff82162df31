#include "ImportTask.h"

#include "VApplication.h"

#include <FileCopyWithProgress.h>
#include <MediaModule.h>
#include <MovieMedia.h>
#include <QsLog.h>
#include <VFileUtils.h>
#include <VMemory.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectStore.h>
#include <VObjectMetadataGps.h>
#include <VObjectStoreModule.h>
#include <VStagedFile.h>
#include <VStringUtils.h>
#include <VWorkerThreads.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <functional>
#include <future>
#include <memory>

namespace
{
// Import progress counts in units of this many bytes.
const qint64 kProgressUnitBytes = 1000;

// Whether the movie media layer can read the file as a movie.
// The movie's length in milliseconds, or -1 when the file does not open as a movie.
qint64 readableMovieLength(const QString& path)
{
    std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    if (!media || !media->open(path, false))
        return -1;
    const qint64 length = qMax<qint64>(0, media->length());
    media->close();
    return length;
}

QString signatureOf(const QString& path)
{
    return VFileUtils::createMD5Signature(path, true, VFileUtils::kSignatureBytes);
}

// The signature of a file to import (on a card that may have slowed down):
// its read ends, empty, once the import or the calling thread is asked to
// stop.
QString signatureOfOriginal(const QString& path, const QThread* import)
{
    return VFileUtils::createMD5Signature(path, true, VFileUtils::kSignatureBytes, [import]() {
        return VWorkerThreads::stopAsked(import) || VWorkerThreads::stopAsked();
    });
}

// Takes the signature of the next file on a thread of its own while the
// current one is copied and registered. A signature depends on the file's
// bytes alone, so taking it earlier gives the same answer unless the file
// changes meanwhile, which the check of the copy finds; the duplicate
// look-up with it still happens in turn.
class SignatureAhead
{
public:
    explicit SignatureAhead(const QThread* import) : mImport(import) {}

    // The signature of path: the one taken ahead when it was for path.
    // Empty when the import was asked to stop meanwhile.
    QString take(const QString& path)
    {
        if (mAhead.valid() && mPath == path) {
            mPath.clear();
            return mAhead.get();
        }
        return signatureOfOriginal(path, mImport);
    }

    void prepare(const QString& path)
    {
        mPath = path;
        const QThread* import = mImport;
        mAhead = VWorkerThreads::async<QString>(QStringLiteral("import signature"),
                                                [path, import]() { return signatureOfOriginal(path, import); });
    }

private:
    const QThread* mImport;
    QString mPath;
    // Its destructor waits for a signature still being taken.
    VWorkerThreads::Job<QString> mAhead;
};

// Removes a copy that the library does not keep, with every side file made
// for it, so that the folder sync never adds it later.
void discardCopy(VMovie* movie, const QString& copy)
{
    // A movie that never loaded has made no side file.
    if (!movie->metadataDir().isEmpty())
        movie->instantiateMetadata(true);
    movie->deleteAllObjectFiles();
    QFile::remove(copy);
}

// Which names of the library folder a new copy may take: not one that a
// listed movie holds (one in the trash whose file went missing) or whose
// metadata files are there: the new movie would load that movie's details,
// and the trash would lose it. Called on the copy thread.
std::function<bool(const QString&)> freeLibraryName(const QString& libraryFolder, VMovieList* movies)
{
    const QString dataFolder = QDir(libraryFolder).absoluteFilePath(VObjectStore::dataFolderName());
    return [movies, dataFolder](const QString& path) {
        return movies ? movies->isFileNameFree(path) : VMovie::metadataNamesAreFree(path, dataFolder);
    };
}

// Whether a copy failed on the side of the file it read.
bool isSourceFailure(int result)
{
    return result == FileCopyWithProgress::ResultSourceNotReadable || result == FileCopyWithProgress::ResultShortRead;
}

// Why a file did not load as a movie, in the user's words.
QString unreadableMovieReason(const QString& original)
{
    if (QFileInfo(original).size() == 0)
        return ImportTask::tr("the file is empty");
    return ImportTask::tr("the movie is damaged or incomplete");
}
} // namespace

ImportTask::ImportTask(QObject* parent) : Task(parent)
{
    setObjectStoreModule(app ? app->objectStoreModule() : nullptr);
}

ImportTask::~ImportTask()
{
    stopThread();
}

void ImportTask::setObjectStoreModule(VObjectStoreModule* module)
{
    if (mStoreConnection)
        disconnect(mStoreConnection);
    mObjectStore = module;
    if (module)
        // Called on this task's thread: the movie's files are written here and
        // only its listing waits for the GUI thread.
        mStoreConnection = connect(this, &ImportTask::addObject, module, &VObjectStoreModule::addObjectFromWorker,
                                   Qt::DirectConnection);
}

VObjectStoreModule* ImportTask::objectStoreModule() const
{
    return mObjectStore.data();
}

QList<DeviceMovieFile> ImportTask::importedOriginals() const
{
    QMutexLocker locker(&mOriginalsLock);
    return mImportedOriginals;
}

void ImportTask::startWithFilePaths(const QStringList& paths)
{
    QList<DeviceMovieFile> files;
    for (const QString& path : paths) {
        DeviceMovieFile file;
        file.path = path;
        files << file;
    }
    startWithFiles(files);
}

void ImportTask::startWithFiles(const QList<DeviceMovieFile>& files)
{
    QStringList paths;
    mQueuedFiles.clear();
    for (const DeviceMovieFile& file : files) {
        paths << file.path;
        mQueuedFiles << (file.wasSeen() ? file : DeviceMovieFile::of(file.path));
    }
    mFilePaths = paths;
    setMaximumProgressValue(int(VFileUtils::totalFileSizeOfFiles(paths) / kProgressUnitBytes));
    if (paths.size() == 1) {
        const QFileInfo file(paths.first());
        if (file.exists())
            setTitle(file.fileName());
    } else {
        setTitle(tr("%1 movie files").arg(paths.size()));
    }
}

void ImportTask::onBytesWritten(qint64 bytesWritten, qint64 bytesWrittenTotal)
{
    mLastTotal.store(bytesWrittenTotal);
    addBytesDone(bytesWritten);
    emit updateImportProgress();
}

void ImportTask::addBytesDone(qint64 bytes)
{
    const qint64 done = mBytesDone.fetch_add(bytes) + bytes;
    setProgressValue(int(done / kProgressUnitBytes));
}

void ImportTask::finish(const QString& text, const QStringList& uids, const QStringList& importedPaths,
                        bool allImported)
{
    setProgressText(text);
    setTaskStarted(false);
    emit updateImportProgress();
    emit importCompleted(uids, isMassStorageDevice(), importedPaths, allImported, failureTexts());
}

TaskFailure ImportTask::sourceFailure(const QString& original, bool* endsImport) const
{
    const QFileInfo file(original);
    const bool gone = !file.exists() && !file.isSymLink();
    *endsImport = false;
    if (isMassStorageDevice()) {
        // The folder that held the file goes with the card; the files after
        // it are on the same card.
        if (!file.absoluteDir().exists()) {
            *endsImport = true;
            return {file.fileName(), tr("the file could not be read from the camera; was the camera disconnected?")};
        }
        if (gone)
            return {file.fileName(), tr("the file is no longer on the camera")};
        return {file.fileName(), tr("the file could not be read from the camera")};
    }
    if (gone)
        return {file.fileName(), tr("the file is no longer there")};
    return {file.fileName(), tr("the file could not be read")};
}

bool ImportTask::importedMeanwhile(int index, VMovieList* movies) const
{
    const DeviceMovieFile queued = mQueuedFiles.value(index);
    if (!movies || !queued.wasSeen())
        return false;
    for (VObject* object : movies->filter(QStringLiteral("movie_original_path"), mFilePaths.value(index))) {
        const QFileInfo copy(object->path());
        if (copy.isFile() && copy.size() == queued.size)
            return true;
    }
    return false;
}

QString ImportTask::cardFileRefusal(const DeviceMovieFile& queued, bool* cameraWent) const
{
    *cameraWent = false;
    if (!isMassStorageDevice() || !queued.wasSeen() || queued.isStillThere())
        return QString();
    // Nothing at the path: the camera went (or the file did), which says
    // nothing of another card.
    const QFileInfo file(queued.path);
    if (!file.exists() && !file.isSymLink()) {
        QLOG_WARN() << "ImportTask:" << queued.path << "is gone from the camera; it is not imported";
        return sourceFailure(queued.path, cameraWent).reason;
    }
    // The same file of the same card, grown or rewritten since the card
    // was listed: what was chosen is no longer there either, and the
    // camera's view lists the card anew.
    const bool changed = queued.hasChangedOnSameCard();
    QLOG_WARN() << "ImportTask:" << queued.path
                << (changed ? "changed since it was listed" : "is not the file that was chosen")
                << "; it is not imported";
    return changed ? tr("the file on the camera changed after the camera's movies were listed; they are listed "
                        "again, import it once more")
                   : tr("the file on the camera is not the one that was chosen; was another memory card put in?");
}

QString ImportTask::copyFailureReason(int result, const QString& original) const
{
    bool endsImport = false;
    switch (result) {
    case FileCopyWithProgress::ResultSourceNotReadable:
    case FileCopyWithProgress::ResultShortRead:
        return sourceFailure(original, &endsImport).reason;
    case FileCopyWithProgress::ResultDestinationNotWritable:
    case FileCopyWithProgress::ResultShortWrite:
        return tr("it could not be written to the library; is the disk full?");
    case FileCopyWithProgress::ResultAborted:
        return tr("the copy was stopped");
    default:
        return tr("the library folder has no free file name for it");
    }
}

void ImportTask::run()
{
    setTaskStarted(true);
    const QString libraryFolder = mObjectStore ? mObjectStore->activeObjectStoreLocation() : QString();
    VMovieList* libraryMovies = mObjectStore ? mObjectStore->movies() : nullptr;
    const QDateTime importTime = QDateTime::currentDateTime();
    QStringList uids;
    QStringList importedPaths;
    QList<DeviceMovieFile> importedFiles;
    bool importAlreadyExisting = true;
    bool applyToAll = false;
    int declined = 0;
    // Files imported by another task while this one waited, gone since.
    int importedBefore = 0;
    // The index of the file whose copy failed, which ends the import.
    int stoppedAt = -1;
    bool stop = libraryFolder.isEmpty();
    if (stop && !mFilePaths.isEmpty()) {
        QLOG_ERROR() << "ImportTask: no library is open; nothing is imported";
    }
    // What an import killed while it copied left behind.
    if (!stop)
        VStagedFile::removeLeftovers(libraryFolder);

    SignatureAhead signatures(this);
    for (int index = 0; index < mFilePaths.size(); ++index) {
        if (stop || VWorkerThreads::stopAsked(this))
            break;
        const QString& original = mFilePaths.at(index);
        const QFileInfo originalInfo(original);
        const QString fileName = originalInfo.fileName();

        const QString signature = signatures.take(original);
        // A stop heard while the signature was read: the file is not taken.
        if (VWorkerThreads::stopAsked(this))
            break;
        if (index + 1 < mFilePaths.size())
            signatures.prepare(mFilePaths.at(index + 1));
        // An unreadable file has no signature; it matches nothing and its copy fails below.
        const QList<VObject*> duplicates = (libraryMovies && !signature.isEmpty())
                                               ? libraryMovies->filter(QStringLiteral("movie_signature"), signature)
                                               : QList<VObject*>();
        const bool sameFolder =
            VFileUtils::cleanPath(originalInfo.absolutePath()) == VFileUtils::cleanPath(libraryFolder);

        setProgressText(tr("Importing %1", "importing file name").arg(fileName));
        emit updateImportProgress();

        if (!originalInfo.exists() && !originalInfo.isSymLink()) {
            if (importedMeanwhile(index, libraryMovies)) {
                // Its movie is in the library; its original was deleted after that import.
                QLOG_INFO() << "ImportTask:" << original << "was imported while the task waited and is gone since";
                ++importedBefore;
                addBytesDone(qMax<qint64>(0, mQueuedFiles.value(index).size));
                emit updateImportProgress();
                continue;
            }
            bool endsImport = false;
            addFailure(sourceFailure(original, &endsImport));
            emit updateImportProgress();
            if (endsImport) {
                stop = true;
                stoppedAt = index;
            }
            continue;
        }

        // A card swapped at the same place while the task waited holds
        // other movies under the same names: only what was chosen is taken.
        const DeviceMovieFile queued = mQueuedFiles.value(index);
        bool cameraWent = false;
        const QString notAsChosen = cardFileRefusal(queued, &cameraWent);
        if (!notAsChosen.isEmpty()) {
            addFailure({fileName, notAsChosen});
            emit updateImportProgress();
            if (cameraWent) {
                stop = true;
                stoppedAt = index;
            }
            continue;
        }

        if (!duplicates.isEmpty()) {
            VMovie* existing = qobject_cast<VMovie*>(duplicates.first());
            if (!applyToAll && !VWorkerThreads::stopAsked(this))
                emit duplicateMovie(existing, &importAlreadyExisting, &applyToAll, isMassStorageDevice());
            if (!importAlreadyExisting) {
                if (mFilePaths.size() > 1) {
                    int remaining = mFilePaths.size() - declined - 1;
                    if (remaining <= 0)
                        remaining = mFilePaths.size();
                    setTitle(tr("%1 movie files", "import multiple files").arg(remaining));
                }
                ++declined;
                emit updateImportProgress();
                continue;
            }
        }

        // Its times as chosen: a card may go once its bytes are copied.
        const QDateTime createdOn = VFileUtils::fileCreationTime(original);
        const QDateTime updatedOn = originalInfo.lastModified();
        QString destination;
        bool copied = false;
        // Whether the copy read the file chosen, whole and unchanged: its
        // bytes are the ones chosen, whatever became of the card since.
        bool readChosen = false;
        // The original as it is copied: deleting it later from a card
        // compares the card's file with this.
        DeviceMovieFile originalFile;
        if (duplicates.isEmpty() && sameFolder) {
            // Already in the library folder: registered where it lies.
            destination = original;
            originalFile = DeviceMovieFile::of(originalInfo);
            addBytesDone(originalInfo.size());
            emit updateImportProgress();
        } else {
            // Named, with the first free name, only once the copy is whole: a
            // failed copy, or a kill, leaves no file the folder sync takes.
            originalFile = DeviceMovieFile::of(original);
            const auto progress = [this](qint64 bytes, qint64 total) { onBytesWritten(bytes, total); };
            std::function<bool()> isChosen;
            if (isMassStorageDevice() && queued.wasSeen())
                isChosen = [queued] { return queued.isStillThere(); };
            const int result = copyFileIntoFolder(original, libraryFolder, originalInfo.completeBaseName(),
                                                  originalInfo.suffix(), progress, &destination,
                                                  freeLibraryName(libraryFolder, libraryMovies), isChosen,
                                                  &readChosen);
            if (result != FileCopyWithProgress::ResultCopied) {
                // One file that cannot be read says nothing of the others
                // while its card or disk is there; a camera that went, or a
                // library disk that takes nothing more, ends the import.
                bool endsImport = true;
                if (isSourceFailure(result))
                    addFailure(sourceFailure(original, &endsImport));
                else
                    addFailure({fileName, copyFailureReason(result, original)});
                emit updateImportProgress();
                if (!endsImport)
                    continue;
                stop = true;
                stoppedAt = index;
                continue;
            }
            VFileUtils::syncFilesTimes(original, destination);
            copied = true;
        }

        // The file may have changed since its signature was taken and the
        // duplicate question asked (a card swapped or a file rewritten
        // meanwhile): the movie records the signature of the bytes it holds,
        // and bytes other than those asked about are not taken. A copy read
        // from the file chosen is that file's, also when its card went or
        // was swapped right after.
        QString refusal = readChosen ? QString() : cardFileRefusal(queued, &cameraWent);
        const QString registeredSignature = refusal.isEmpty() ? signatureOf(destination) : QString();
        if (refusal.isEmpty() && registeredSignature.isEmpty())
            refusal = tr("the copy in the library could not be read");
        else if (refusal.isEmpty() && registeredSignature != signature)
            refusal = tr("the file changed while it was being imported; import it once more");
        if (!refusal.isEmpty()) {
            QLOG_WARN() << "ImportTask:" << original << "is not imported:" << refusal;
            // Nothing was made for it yet but the copy.
            if (copied)
                QFile::remove(destination);
            addFailure({fileName, refusal});
            emit updateImportProgress();
            if (cameraWent) {
                stop = true;
                stoppedAt = index;
            }
            continue;
        }

        // The task's own movie goes at the end of its turn: the library
        // keeps a copy of it, and an import of hundreds of movies holds none
        // of them (nor their pictures and tracks) until the task is deleted.
        std::unique_ptr<VMovie> made = std::make_unique<VMovie>();
        VMovie* movie = made.get();
        // The signature of the file registered: the load need not read the
        // file for it again.
        movie->setMd5(registeredSignature);
        const qint64 length = readableMovieLength(destination);
        if (length < 0 || !movie->load(destination)) {
            QLOG_ERROR() << "ImportTask: cannot load" << destination << "as a movie";
            if (copied)
                discardCopy(movie, destination);
            // Left out; the movies after it are still imported.
            addFailure({fileName, unreadableMovieReason(original)});
            emit updateImportProgress();
            continue;
        }
        movie->setOriginalPath(original);
        movie->setUid(VStringUtils::stripBracketsFromUuid(QUuid::createUuid().toString()));
        // A side-car beside a file registered in place may name another.
        movie->setMd5(registeredSignature);
        movie->setName(QFileInfo(movie->path()).completeBaseName());
        movie->setCreatedOn(createdOn);
        movie->setUpdatedOn(updatedOn);
        movie->setImportedOn(importTime);
        // The side-car carries the length: the grid's caption reads it.
        if (movie->lengthInMilliSeconds() <= 0 && length > 0)
            movie->setLength(length, false);
        movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
        // A GPS track the movie file holds but that cannot be read stays in
        // the file; the import's summary says why it is not shown.
        const QString unreadTrack = movie->unreadGpsTrackReason();
        // The thumbnail is made here, off the GUI thread; the store's copy
        // takes it over instead of decoding the movie while the window waits.
        movie->frame(true);

        const bool saved = !VWorkerThreads::stopAsked(this) && emit addObject(movie, true);
        // The library's copy holds the track now: this one lets it go
        // rather than keep every imported movie's track until the end.
        if (auto* item = qobject_cast<VObjectMetadataGps*>(movie->metadata(kMetadataType_Gps)))
            item->clear();
        if (saved) {
            uids << movie->uid();
            importedPaths << original;
            importedFiles << originalFile;
            if (!unreadTrack.isEmpty())
                addNote({fileName, tr("its GPS track cannot be shown: %1 The movie file keeps it.").arg(unreadTrack)});
        } else {
            // Not in the library: no copy of it stays in the library folder,
            // and its original is not offered for deletion.
            QLOG_ERROR() << "ImportTask: the library did not save the movie imported from" << original;
            if (copied)
                discardCopy(movie, destination);
            addFailure({fileName, tr("the library could not save it")});
            emit updateImportProgress();
        }
    }

    const int untried = stoppedAt < 0 ? 0 : mFilePaths.size() - stoppedAt - 1;
    if (untried > 0)
        addFailure({QString(), untried == 1
                                   ? tr("The file after it was not imported: the import stopped there.")
                                   : tr("The %1 files after it were not imported: the import stopped there.")
                                         .arg(untried)});
    {
        QMutexLocker locker(&mOriginalsLock);
        mImportedOriginals = importedFiles;
    }
    // What the copies, signatures and pictures of the movies took on this
    // thread and its helpers is given back before the end is shown.
    VMemory::giveBackFreed();
    const bool failed = hasFailures();
    // Files imported meanwhile by another task count as imported: their
    // movies are in the library.
    const bool allImported = uids.size() + importedBefore == mFilePaths.size();
    if (!uids.isEmpty())
        finish(failed ? tr("Import incomplete: not all movies were imported.") : tr("Import completed."), uids,
               importedPaths, allImported);
    else if (!failed && importedBefore > 0 && allImported)
        finish(tr("Import completed."), QStringList(), importedPaths, true);
    else
        finish(failed ? tr("Import failed") : tr("Import canceled"), QStringList(), importedPaths, false);
}
