#pragma once

#include "AutoSessionAbstractFactory.h"

// The program's sessions and task types; names compare in any letter case
// and the object made keeps the type text as given.
class AutoSessionFactory : public AutoSessionAbstractFactory
{
public:
    // An empty type or "Generic": the generic session; anything else: none.
    AutoSession* instantantiateAutoSession(const QString& type, AutoSessionModule* module,
                                           QObject* parent) const override;
    // A task of a type in the task table, else none.
    AutoSessionTask* instantantiateAutoSessionTask(const QString& type, AutoSession* session,
                                                   QObject* parent) const override;
};
