/*
 * Declares the factory interface for sessions and tasks. Both defaults ignore their arguments and
 * return null, so callers must handle a null result and a subclass overrides only the kinds it
 * makes.
 */
#pragma once

#include <QString>

class AutoSession;
class AutoSessionModule;
class AutoSessionTask;
class QObject;

// Turns type names into sessions and tasks; the base makes none.
class AutoSessionAbstractFactory
{
public:
    // Virtual, so a factory held through a base pointer is deleted whole.
    virtual ~AutoSessionAbstractFactory() = default;

    virtual AutoSession* instantantiateAutoSession(const QString& type, AutoSessionModule* module,
                                                   QObject* parent) const
    {
        Q_UNUSED(type);
        Q_UNUSED(module);
        Q_UNUSED(parent);
        return nullptr;
    }
    virtual AutoSessionTask* instantantiateAutoSessionTask(const QString& type, AutoSession* session,
                                                           QObject* parent) const
    {
        Q_UNUSED(type);
        Q_UNUSED(session);
        Q_UNUSED(parent);
        return nullptr;
    }
};
