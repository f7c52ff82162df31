// The main window's import and export queue: the tasks it creates, the one
// task it runs at a time, their completions in the library, the camera-scan
// reports it passes to the device views, and the export commands.

#include "ApplicationWindow.h"

#include "DuplicateMovieWindow.h"
#include "ExportTask.h"
#include "ImportCompleteWindow.h"
#include "ImportTask.h"
#include "ImportTaskView.h"
#include "LibraryLists.h"
#include "MainStackedWidget.h"
#include "VApplication.h"
#include "VMessageBox.h"

#include <Camera.h>
#include <CameraList.h>
#include <QsLog.h>
#include <UiStrings.h>
#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VFileUtils.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectStoreModule.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace
{
const char* const kDefaultDirKey = "DEFAULT_DIR";

void raiseQueueWindow(QWidget* window)
{
    if (window->isHidden())
        window->show();
    else if (window->isMinimized())
        window->showNormal();
    window->raise();
}

void setMovieSync(bool active)
{
    if (VMovieList* movies = LibraryLists::movies())
        movies->setSyncWithFilesActive(active);
}

// The originals of the paths as the import task saw them when it copied
// them; a path it did not record stays unseen, and so is never deleted.
QList<DeviceMovieFile> importedOriginals(const ImportTask* task, const QStringList& paths)
{
    const QList<DeviceMovieFile> recorded = task ? task->importedOriginals() : QList<DeviceMovieFile>();
    QList<DeviceMovieFile> originals;
    for (const QString& path : paths) {
        DeviceMovieFile original;
        original.path = path;
        for (const DeviceMovieFile& file : recorded) {
            if (file.path == QFileInfo(path).absoluteFilePath()) {
                original.size = file.size;
                original.modified = file.modified;
                break;
            }
        }
        originals << original;
    }
    return originals;
}

// The box text that refuses path as an export target of movie: its own
// file, or another file the library holds; empty when path may be written.
QString heldFileMessage(const QString& path, const VMovie* movie)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (movie && VObjectStoreModule::isHeldFile(nullptr, path, {movie->path()}))
        return ApplicationWindow::tr("\"%1\" is the movie's own file in the library. A movie cannot be exported "
                                     "onto itself; please choose another name or folder.")
            .arg(shown);
    if (VObjectStoreModule::isHeldFile(app ? app->objectStoreModule() : nullptr, path,
                                       movie ? movie->resourcePaths() : QStringList()))
        return ApplicationWindow::tr("\"%1\" is a file of the movie library. Exporting there would replace it; "
                                     "please choose another name or folder.")
            .arg(shown);
    return QString();
}

// Whether path lies in folder or is folder, compared by whole components.
bool isInFolder(const QString& path, const QString& folder)
{
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanFolder.isEmpty())
        return false;
    if (cleanPath == cleanFolder)
        return true;
    const QString prefix = cleanFolder.endsWith(QLatin1Char('/')) ? cleanFolder : cleanFolder + QLatin1Char('/');
    return cleanPath.startsWith(prefix);
}
} // namespace

bool ApplicationWindow::isImporting() const
{
    return mBusyTask || mClipExporting;
}

void ApplicationWindow::addMovieFilesIntoLibrary()
{
    VObjectStoreModule* store = app ? app->objectStoreModule() : nullptr;
    if (!store || !store->isLocationAvailable(QString())) {
        const QString location = store ? store->defaultObjectStoreLocation() : QString();
        // Without an open library there is no location to name.
        VMessageBox::showMessageBox(
            location.isEmpty()
                ? tr("No movie library is open.  Choose a library location in the Preferences window.")
                : tr("The movie storage location (%1) is no longer available.").arg(location),
            VMessageBox::StopIcon, false, true);
        return;
    }
    const QString key = QString::fromLatin1(kDefaultDirKey);
    const QString startPath = VAppSettings::userGroupValue(key, key).toString();
    const QStringList paths = VModalResponder::getOpenFileNames(
        this, UiStrings::getUiStrings()->chooseMovieFiles, startPath,
        VFileUtils::fileDialogFileFilter(VFileUtils::MovieFileFilter));
    if (paths.isEmpty())
        return;
    VAppSettings::setUserGroupValue(key, key, QFileInfo(paths.first()).absoluteFilePath());
    VEventTracker::instance()->incrementCounter(QStringLiteral("MoviesImported"), 1);
    importMovies(paths, false);
}

QObject* ApplicationWindow::importMovies(QStringList inSelectedMoviePaths, bool inMassStorageDevice)
{
    if (inSelectedMoviePaths.isEmpty() || !mImportTaskView)
        return nullptr;
    auto* task = new ImportTask(this);
    task->startWithFilePaths(inSelectedMoviePaths);
    queueImport(task, inMassStorageDevice);
    return task;
}

void ApplicationWindow::importCameraMovies(const QList<DeviceMovieFile>& shownMovies)
{
    if (shownMovies.isEmpty() || !mImportTaskView)
        return;
    auto* task = new ImportTask(this);
    task->startWithFiles(shownMovies);
    queueImport(task, true);
}

void ApplicationWindow::queueImport(ImportTask* task, bool inMassStorageDevice)
{
    if (inMassStorageDevice && app)
        app->startBenchmark(QStringLiteral("ImportMovieFromCamera"));
    setMovieSync(false);
    task->setMassStorageDevice(inMassStorageDevice);
    task->setRunsUnattended(VModalResponder::isUnattended());
    mImportTaskView->addTasks(task);
    raiseQueueWindow(mImportTaskView);
    if (!mBusyTask)
        runImportOrExportTask();
}

void ApplicationWindow::exportMovies(const QList<VObject*>& movies, const QString& exportPath,
                                     const QString& serviceName)
{
    if (movies.isEmpty() || !mImportTaskView)
        return;
    auto* task = new ExportTask(this);
    task->setExportPath(exportPath);
    task->setUploadServiceName(serviceName);
    task->startWithMovies(movies);
    mImportTaskView->addTasks(task);
    raiseQueueWindow(mImportTaskView);
    if (!mBusyTask)
        runImportOrExportTask();
}

bool ApplicationWindow::resumeMovieSync()
{
    // Not while a queued import copies: the sync would list its copy before
    // the import does, and the import's movie would not be listed. The same
    // for a clip being written into the folder.
    if (qobject_cast<ImportTask*>(mBusyTask) || mClipIntoLibrary)
        return false;
    setMovieSync(true);
    return true;
}

Task* ApplicationWindow::runImportOrExportTask()
{
    if (!mImportTaskView || mBusyTask)
        return nullptr;
    // The program ends: no queued task starts any more.
    if ((app && app->endRequested()) || VWorkerThreads::stopRequested())
        return nullptr;
    Task* last = mImportTaskView->runningTask();
    Task* next = mImportTaskView->takeFirstTask(last);
    if (!next) {
        // A task that ended with failures keeps its row in sight until the
        // user has read it, also when later tasks of the queue went well.
        if (mImportTaskView->isVisible() && !mQueueRunFailed)
            mImportTaskView->close();
        mQueueRunFailed = false;
        return nullptr;
    }
    mImportTaskView->setRunningTask(next);
    mBusyTask = next;
    if (auto* import = qobject_cast<ImportTask*>(next)) {
        // The folder's sync waits while an import copies into the library
        // (also one that follows an export): the import registers its own
        // movies.
        setMovieSync(false);
        connect(import, &ImportTask::importCompleted, this, &ApplicationWindow::importCompleted, Qt::UniqueConnection);
        connect(import, &ImportTask::duplicateMovie, this, &ApplicationWindow::duplicateMovie,
                Qt::BlockingQueuedConnection);
        connect(import, &ImportTask::updateImportProgress, this, &ApplicationWindow::updateImportTaskStatus,
                Qt::QueuedConnection);
    } else if (auto* exportTask = qobject_cast<ExportTask*>(next)) {
        connect(exportTask, &ExportTask::exportShareCompleted, this, &ApplicationWindow::onShareMovie);
        connect(exportTask, &ExportTask::exportCompleted, this, &ApplicationWindow::exportCompleted);
        connect(exportTask, &ExportTask::updateImportProgress, this, &ApplicationWindow::updateImportTaskStatus,
                Qt::QueuedConnection);
    }
    connect(next, &QThread::started, this, &ApplicationWindow::updateImportTaskStatus, Qt::QueuedConnection);
    VWorkerThreads::start(next, QThread::NormalPriority);
    return next;
}

void ApplicationWindow::updateImportTaskStatus()
{
    if (mImportTaskView)
        mImportTaskView->updateImportTaskStatus();
}

void ApplicationWindow::duplicateMovie(VMovie* inMovie, bool* importAlreadyExisting, bool* outApplyAllFlag,
                                       bool inMassStorageDevice)
{
    // The question of an import queued unattended is answered so.
    const auto* from = qobject_cast<const Task*>(sender());
    if (!from)
        from = mBusyTask;
    VModalResponder::UnattendedWork unattended(from && from->runsUnattended());
    auto* window = new DuplicateMovieWindow(this);
    window->setThumbnailImages(inMovie ? inMovie->frame(true) : QImage(), inMassStorageDevice);
    QPointer<DuplicateMovieWindow> guarded(window);
    VModalResponder::exec(*window);
    const bool import = guarded && guarded->status();
    if (importAlreadyExisting)
        *importAlreadyExisting = import;
    if (outApplyAllFlag)
        *outApplyAllFlag = guarded && guarded->isApplyToAll();
    if (import && mImportTaskView && mImportTaskView->isMinimized()) {
        mImportTaskView->showNormal();
        mImportTaskView->raise();
    }
}

void ApplicationWindow::importCompleted(QStringList movieUids, bool inMassStorageDevice, QStringList inImportedPaths,
                                        bool allImported, QStringList inFailures)
{
    // The queue's task, or an import made beside the queue (the clip of
    // "Export Vivazov..."), which only adds its movies to the library.
    Task* from = qobject_cast<Task*>(sender());
    const bool queued = from && from == mBusyTask;

    QList<VObject*> found;
    if (VMovieList* movies = LibraryLists::movies()) {
        for (const QString& uid : movieUids) {
            if (VObject* movie = movies->objectByUid(uid))
                found.append(movie);
        }
        if (!found.isEmpty())
            movies->addToImportEvent(found);
    }
    if (!found.isEmpty()) {
        if (inMassStorageDevice && !inImportedPaths.isEmpty()) {
            if (app)
                app->stopBenchmark(QStringLiteral("ImportMovieFromCamera"));
            auto* window = new ImportCompleteWindow(
                this, importedOriginals(qobject_cast<ImportTask*>(from), inImportedPaths),
                allImported && inFailures.isEmpty(), inFailures, from ? from->noteTexts() : QStringList());
            connect(window, &ImportCompleteWindow::deleteOriginals, this, &ApplicationWindow::deleteOriginals);
            VModalResponder::UnattendedWork unattended(from && from->runsUnattended());
            VModalResponder::exec(*window);
        }
        if (myMainStackedWidget && myMainStackedWidget->currentViewType() != MainViewPlayer)
            onOpenedMainView(MainViewLatestImport);
    }
    // A movie that changed on the card since its camera's view listed it
    // (grown, rewritten) was not imported: the view lists the card anew, so
    // the next import takes the file as it is now.
    if (inMassStorageDevice) {
        for (const Camera* camera : CameraList::getCameraList()->mCameras) {
            if (camera)
                relistChangedCamera(camera->mRootPath);
        }
    }

    if (!queued)
        return;
    // The row names the files that failed, and the movies that cannot be
    // shown whole: in sight, also when the window was closed while the
    // import ran.
    if ((!inFailures.isEmpty() || (from && !from->notes().isEmpty())) && mImportTaskView) {
        mQueueRunFailed = true;
        raiseQueueWindow(mImportTaskView);
    }
    updateImportTaskStatus();
    if (mImportTaskView)
        mImportTaskView->appendCurrentTask(from);
    mBusyTask = nullptr;
    runImportOrExportTask();
    resumeMovieSync();
    // Whoever queued this import (a session's task) learns how it ended.
    emit importEnded(from, allImported && inFailures.isEmpty());
    quitIfImportsDone();
}

void ApplicationWindow::exportCompleted()
{
    Task* from = qobject_cast<Task*>(sender());
    if (!from || from != mBusyTask)
        return;
    // The row says what failed and why: in sight, also when the window was
    // closed while the export ran.
    if (from->hasFailures() && mImportTaskView) {
        mQueueRunFailed = true;
        raiseQueueWindow(mImportTaskView);
    }
    updateImportTaskStatus();
    if (mImportTaskView)
        mImportTaskView->appendCurrentTask(from);
    mBusyTask = nullptr;
    runImportOrExportTask();
    quitIfImportsDone();
}

void ApplicationWindow::deleteOriginals(QStringList outDeletedPaths)
{
    if (outDeletedPaths.isEmpty() || !myMainStackedWidget)
        return;
    // The camera whose volume holds the files; its root path names its view.
    QString rootPath;
    for (const Camera* camera : CameraList::getCameraList()->mCameras) {
        if (camera && isInFolder(outDeletedPaths.first(), camera->mRootPath)) {
            rootPath = camera->mRootPath;
            break;
        }
    }
    if (rootPath.isEmpty()) {
        QLOG_WARN() << "Deleted originals on no connected camera:" << outDeletedPaths.first();
        return;
    }
    myMainStackedWidget->removeDeviceMovies(rootPath, outDeletedPaths);
}

void ApplicationWindow::onMovieOnCameraFound(DeviceMovie* outImportMovie, QString outDeviceInstance)
{
    if (myMainStackedWidget)
        myMainStackedWidget->addDeviceMovie(outImportMovie, outDeviceInstance);
}

void ApplicationWindow::onImportMovieFromCameraFinished(DeviceMovie* outImportMovie, QString outDeviceInstance)
{
    if (myMainStackedWidget)
        myMainStackedWidget->updateDeviceMovie(outImportMovie, outDeviceInstance);
}

void ApplicationWindow::onImportFromCameraFinished(QString outDeviceInstance)
{
    if (app)
        app->stopBenchmark(QStringLiteral("ShowCameraMovies"));
    if (myMainStackedWidget)
        myMainStackedWidget->hideProgressIndicator(outDeviceInstance);
}

void ApplicationWindow::exportMovie()
{
    QList<VObject*> objects;
    if (myMainStackedWidget)
        myMainStackedWidget->selectedObjects(objects, kObjectType_Movie);
    auto* movie = objects.isEmpty() ? nullptr : qobject_cast<VMovie*>(objects.first());
    if (!movie || movie->path().isEmpty())
        return;
    const QFileInfo file(movie->path());
    const QString filter = tr("Movies (*.%1)").arg(file.completeSuffix());
    // The movie's name in a folder that is there.
    const QString proposal = VFileUtils::desktopOrHomePath() + QLatin1Char('/') + file.fileName();
    QString path;
    for (;;) {
        path = VModalResponder::getSaveFileName(this, tr("Export Movie"), proposal, filter);
        if (path.isEmpty())
            return;
        // The movie's own file or another file the library holds, however
        // the path reaches it (a link, "..", another hard link): writing there
        // would destroy what the library keeps.
        const QString refusal = heldFileMessage(path, movie);
        if (refusal.isEmpty())
            break;
        QLOG_WARN() << "ApplicationWindow::exportMovie(): refused to export" << movie->path() << "onto" << path;
        QMessageBox box(QMessageBox::Information, tr("Export Movie"), refusal, QMessageBox::Ok, this);
        // Plain text: the path may hold any character.
        box.setTextFormat(Qt::PlainText);
        VModalResponder::exec(box);
    }
    exportMovies({movie}, path, QString());
    VEventTracker::instance()->incrementCounter(QStringLiteral("MoviesExported"), 1);
}

void ApplicationWindow::onExportVivazov()
{
    pauseMovie();
    QList<VObject*> objects;
    if (myMainStackedWidget)
        myMainStackedWidget->selectedObjects(objects, kObjectType_Movie);
    auto* movie = objects.isEmpty() ? nullptr : qobject_cast<VMovie*>(objects.first());
    if (!movie)
        return;
    const QFileInfo file(movie->path());
    const QString folder = file.absolutePath();
    // The proposal is a free name that is reserved by an empty file: taking
    // it overwrites only that reservation; any other outcome gives it back.
    // In the library folder it is no name that a movie of the library still
    // holds (one in the trash whose file went missing): the clip imported
    // there would take over that movie's details.
    const QPointer<VMovieList> libraryMovies = LibraryLists::movies();
    const auto nameIsFree = [&libraryMovies](const QString& candidate) {
        return !libraryMovies || libraryMovies->isFileNameFree(candidate);
    };
    const QString proposal = VFileUtils::freeFilePath(folder, file.completeBaseName(), file.suffix(), nameIsFree);
    auto releaseProposal = [&proposal]() {
        if (!proposal.isEmpty() && QFileInfo(proposal).size() == 0)
            QFile::remove(proposal);
    };
    const QString filter = tr("Movies (*.%1)").arg(file.completeSuffix());
    QString path;
    for (;;) {
        path = VModalResponder::getSaveFileName(this, tr("Export Vivazov As"), proposal, filter, nullptr,
                                                QFileDialog::DontConfirmOverwrite);
        if (path.isEmpty()) {
            releaseProposal();
            return;
        }
        const bool isProposal = path == proposal && QFileInfo(path).size() == 0;
        if (!isProposal && !QFileInfo::exists(path) && !nameIsFree(path)) {
            QMessageBox box(QMessageBox::Information, tr("Existing File"),
                            tr("A movie of the library still uses this name.  Please select a different "
                               "filename."),
                            QMessageBox::Ok, this);
            VModalResponder::exec(box);
            continue;
        }
        if (!QFileInfo::exists(path) || isProposal) {
            // A new name in the library's data folder, or one that a link
            // gives to a file the library holds.
            const QString refusal = heldFileMessage(path, movie);
            if (refusal.isEmpty())
                break;
            QLOG_WARN() << "ApplicationWindow::onExportVivazov(): refused to export onto" << path;
            QMessageBox box(QMessageBox::Information, tr("Existing File"), refusal, QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            VModalResponder::exec(box);
            continue;
        }
        QMessageBox box(QMessageBox::Information, tr("Existing File"),
                        tr("You can not overwrite an existing file.  Please select a different location or "
                           "filename."),
                        QMessageBox::Ok, this);
        VModalResponder::exec(box);
    }

    if (path != proposal)
        releaseProposal();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    mClipExporting = true;
    QStringList failures;
    QStringList notAdded;
    // A clip written into the library folder is registered by its own
    // import below, which tells what it could not save. The folder's sync
    // waits meanwhile, so it does not list the clip first and leave the
    // import nothing to do; it looks at the folder once the clip is in.
    const bool intoLibraryFolder = QFileInfo(path).absolutePath() == QFileInfo(folder).absoluteFilePath();
    if (intoLibraryFolder) {
        mClipIntoLibrary = true;
        setMovieSync(false);
    }
    bool written = false;
    {
        // Waits in a local event loop, so the GUI thread keeps serving the
        // running tasks' blocking calls.
        ExportTask exporter(this);
        if (!exporter.exportMovieSync(movie, path))
            failures = exporter.failureTexts();
        written = exporter.writtenPaths().contains(path);
    }
    // A clip that was not written gives its reserved name back.
    if (!written && path == proposal)
        releaseProposal();
    if (intoLibraryFolder && written) {
        auto* import = new ImportTask(this);
        import->startWithFilePaths({path});
        connect(import, &ImportTask::importCompleted, this, &ApplicationWindow::importCompleted);
        QEventLoop loop;
        connect(import, &QThread::finished, &loop, &QEventLoop::quit);
        VWorkerThreads::start(import, QThread::NormalPriority);
        if (!import->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The completion was posted before the thread ended; handle it now.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        // Its row is in no queue: what the library could not do is told here.
        notAdded = import->failureTexts();
        delete import;
    }
    if (intoLibraryFolder) {
        mClipIntoLibrary = false;
        const QPointer<VMovieList> movieList = LibraryLists::movies();
        if (resumeMovieSync() && movieList)
            movieList->syncWithDirectory(folder);
    }
    mClipExporting = false;
    QApplication::restoreOverrideCursor();
    if (!failures.isEmpty() || !notAdded.isEmpty()) {
        QStringList texts;
        if (!failures.isEmpty())
            texts << (written ? tr("The clip was exported, but not whole:\n%1")
                              : tr("The clip could not be exported:\n%1"))
                         .arg(failures.join(QLatin1Char('\n')));
        if (!notAdded.isEmpty())
            texts << tr("The clip was written to %1, but the library could not save its details:\n%2")
                         .arg(QDir::toNativeSeparators(path), notAdded.join(QLatin1Char('\n')));
        // Plain text: the reasons name folders, which may hold any character.
        QMessageBox box(QMessageBox::Warning, tr("Export Vivazov"), texts.join(QStringLiteral("\n\n")),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        VModalResponder::exec(box);
    }
    quitIfImportsDone();
}
