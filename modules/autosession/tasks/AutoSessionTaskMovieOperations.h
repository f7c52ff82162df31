#pragma once

#include "AutoSessionTask.h"

class VObject;

// The task types "ImportMovie", "UploadMovie", "ReportMovieTracks",
// "DeleteMovie", "UndeleteMovie" and "SwitchToStorageLocation": a movie file
// queued on the main window's import queue or handed to its share road, a
// movie file's track list written to the log, a library movie moved to the
// trash and back, another library opened. Every type finishes the task
// inside exec(); a failure shows in the ERROR lines, boxes and the result.
class AutoSessionTaskMovieOperations : public AutoSessionTask
{
    Q_OBJECT

public:
    using AutoSessionTask::AutoSessionTask;

    bool exec() override;

private:
    bool importMovie();
    bool uploadMovie();
    bool reportMovieTracks();
    bool deleteMovie();
    bool undeleteMovie();
    bool switchToStoreLocation();

    // The library movie named by "movie-name" (its file name, or its full
    // path); null, after the not-found box, when the library has none.
    VObject* namedLibraryMovie();
};
