/*
 * Makes sessions and tasks by name. An empty or "Generic" type gives the generic session, and
 * tasks come from a table that maps each name to a function building one task class. Several names
 * share a class, and each task receives the type text as it was passed.
 */
#include "AutoSessionFactory.h"

#include "AutoSessionTaskFileOperations.h"
#include "AutoSessionTaskGeneric.h"
#include "AutoSessionTaskGpsOperations.h"
#include "AutoSessionTaskMovieOperations.h"
#include "AutoSessionTaskShellCommand.h"
#include "AutoSessionTaskShowDialogs.h"
#include "AutoSessionTaskWebConnect.h"
#include "GenericAutoSession.h"

namespace
{
// One instantiation for each task class lets the table hold plain function pointers.
template <typename Task>
AutoSessionTask* makeTask(const QString& type, AutoSession* session, QObject* parent)
{
    return new Task(type, session, parent);
}

struct TaskType
{
    const char* name;
    AutoSessionTask* (*make)(const QString& type, AutoSession* session, QObject* parent);
};

// The task types, by name.
const TaskType kTaskTypes[] = {
    {"Generic", &makeTask<AutoSessionTaskGeneric>},
    {"FileCopy", &makeTask<AutoSessionTaskFileOperations>},
    {"ShellCommand", &makeTask<AutoSessionTaskShellCommand>},
    {"ImportGpsTrack", &makeTask<AutoSessionTaskGpsOperations>},
    {"ExportGpsTrack", &makeTask<AutoSessionTaskGpsOperations>},
    {"DeleteGpsTrack", &makeTask<AutoSessionTaskGpsOperations>},
    {"ImportMovie", &makeTask<AutoSessionTaskMovieOperations>},
    {"UploadMovie", &makeTask<AutoSessionTaskMovieOperations>},
    {"ReportMovieTracks", &makeTask<AutoSessionTaskMovieOperations>},
    {"DeleteMovie", &makeTask<AutoSessionTaskMovieOperations>},
    {"UndeleteMovie", &makeTask<AutoSessionTaskMovieOperations>},
    {"SwitchToStorageLocation", &makeTask<AutoSessionTaskMovieOperations>},
    {"ShowDialogs", &makeTask<AutoSessionTaskShowDialogs>},
    {"GetObject", &makeTask<AutoSessionTaskWebConnect>},
    {"SetMovieThumbnail", &makeTask<AutoSessionTaskWebConnect>},
    {"SetAutoShareFlag", &makeTask<AutoSessionTaskWebConnect>},
    {"RemoveLinkedAccount", &makeTask<AutoSessionTaskWebConnect>},
    {"loadAuthToken", &makeTask<AutoSessionTaskWebConnect>},
};
} // namespace

AutoSession* AutoSessionFactory::instantantiateAutoSession(const QString& type, AutoSessionModule* module,
                                                           QObject* parent) const
{
    // An absent "type" attribute reads as empty, so it also gives the generic session; the module
    // asks with an empty type when it needs its loader.
    if (type.isEmpty() || type.compare(QLatin1String("Generic"), Qt::CaseInsensitive) == 0)
        return new GenericAutoSession(module, parent);
    return nullptr;
}

AutoSessionTask* AutoSessionFactory::instantantiateAutoSessionTask(const QString& type, AutoSession* session,
                                                                   QObject* parent) const
{
    // No table name is empty, so this only skips the scan.
    if (type.isEmpty())
        return nullptr;
    // A linear, case-insensitive scan where the first match wins: "importmovie" makes a
    // movie-operations task whose type stays "importmovie".
    for (const TaskType& entry : kTaskTypes) {
        if (type.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.make(type, session, parent);
    }
    // An unknown name gives null, and the loading session counts that task as not loaded.
    return nullptr;
}
