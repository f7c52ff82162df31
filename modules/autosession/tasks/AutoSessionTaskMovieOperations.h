#pragma once

#include "AutoSessionTask.h"

#include <QDateTime>

class VObject;

// The task types "ImportMovie", "UploadMovie", "ReportMovieTracks",
// "DeleteMovie", "UndeleteMovie" and "SwitchToStorageLocation": a movie file
// queued on the main window's import queue or handed to its share road, a
// movie file's track list written to the log, a library movie moved to the
// trash and back, another library opened in place of the open one (that
// library and no other; the next tasks work on it). Every type but
// "ImportMovie" finishes the task inside exec(); an import finishes
// it when the import it queued has ended, FAILED when any of its movies was
// not imported, and the session waits for it until then. A failure shows in
// the ERROR lines, boxes and the result.
class AutoSessionTaskMovieOperations : public AutoSessionTask
{
    Q_OBJECT

public:
    using AutoSessionTask::AutoSessionTask;

    bool exec() override;

protected:
    // An import in flight tells its own end: complete before the program
    // ends, the task succeeds.
    bool finishesItsStop() const override { return mImport != nullptr; }

private:
    // Queues the import; finishes the task at once only when nothing was
    // queued, else when the queued import ends.
    bool importMovie();
    void onImportEnded(QObject* import, bool allImported);
    bool uploadMovie();
    bool reportMovieTracks();
    bool deleteMovie();
    bool undeleteMovie();
    bool switchToStoreLocation();

    // The library movie named by "movie-name" (its file name, or its full
    // path); null, after the not-found box, when the library has none.
    VObject* namedLibraryMovie();
    // After a trash change the library could not keep: the movie goes back to
    // the kept trash time (none: not in the trash), announced, and the
    // failure is told.
    void keepTrashState(VObject* movie, const QDateTime& kept);

    // The import that "ImportMovie" waits for, identity only; and whether the
    // file was found as a movie when it was queued.
    QObject* mImport = nullptr;
    bool mImportFileOk = false;
    QMetaObject::Connection mImportConnection;
};
