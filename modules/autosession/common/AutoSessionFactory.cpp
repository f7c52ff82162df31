#include "AutoSessionFactory.h"

#include "AutoSessionTaskGeneric.h"
#include "GenericAutoSession.h"

namespace
{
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
};
} // namespace

AutoSession* AutoSessionFactory::instantantiateAutoSession(const QString& type, AutoSessionModule* module,
                                                           QObject* parent) const
{
    if (type.isEmpty() || type.compare(QLatin1String("Generic"), Qt::CaseInsensitive) == 0)
        return new GenericAutoSession(module, parent);
    return nullptr;
}

AutoSessionTask* AutoSessionFactory::instantantiateAutoSessionTask(const QString& type, AutoSession* session,
                                                                   QObject* parent) const
{
    if (type.isEmpty())
        return nullptr;
    for (const TaskType& entry : kTaskTypes) {
        if (type.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.make(type, session, parent);
    }
    return nullptr;
}
