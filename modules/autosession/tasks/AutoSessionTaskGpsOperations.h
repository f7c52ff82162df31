#pragma once

#include "AutoSessionTask.h"

class VMovie;

// The task types "ImportGpsTrack", "ExportGpsTrack" and "DeleteGpsTrack":
// a GPX file written into movies, the movies' GPS tracks written out as
// track files or inset pictures, and the GPS text track removed from
// movies. Each works on one movie file or on the movie files of a folder and
// finishes the task inside exec(). With user interface the import is handed
// to the main window's interactive GPS import instead.
class AutoSessionTaskGpsOperations : public AutoSessionTask
{
    Q_OBJECT

public:
    using AutoSessionTask::AutoSessionTask;

    // The export's result; true for the import and the delete.
    bool exec() override;

private:
    bool importGpsTrack();
    bool exportGpsTrack();
    bool deleteGpsTrack();

    // The library's own object of the movie file when the open library lists
    // it, so its side-car keeps what the library knows; otherwise a fresh
    // object loaded from the file and its side-car, which the caller deletes
    // (owned set).
    static VMovie* movieForFile(const QString& path, bool* owned);
};
