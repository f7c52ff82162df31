#pragma once

#include <AutoSessionFactory.h>
#include <AutoSessionTask.h>

namespace SessionTest
{
// Stands for the session task that hands a GPS import to the main window:
// it runs until the program reports the import finished.
class WaitingTask : public AutoSessionTask
{
public:
    using AutoSessionTask::AutoSessionTask;
    bool exec() override { return true; }
};

// The program's task types, with "ImportGpsTrack" made a WaitingTask.
class WaitingImportFactory : public AutoSessionFactory
{
public:
    AutoSessionTask* instantantiateAutoSessionTask(const QString& type, AutoSession* session,
                                                   QObject* parent) const override
    {
        if (type == QLatin1String("ImportGpsTrack"))
            return new WaitingTask(type, session, parent);
        return AutoSessionFactory::instantantiateAutoSessionTask(type, session, parent);
    }
};
} // namespace SessionTest
