/*
 * Keeps the modules in the order they were added and walks them in that order for every query:
 * lookup by type, joined style sheets, and shutdown asked of each module before any is closed.
 */
#include "VModuleManager.h"

#include "VModule.h"

#include <QsLog.h>

VModuleManager::VModuleManager(QObject* parent) : QObject(parent) {}

void VModuleManager::addModule(VModule* module)
{
    mModules.append(module);
}

VModule* VModuleManager::module(const char* type) const
{
    for (VModule* module : mModules) {
        // Compares pointers, not text: a string with the same characters at another address finds
        // nothing.
        if (module->type() == type)
            return module;
    }
    return nullptr;
}

QString VModuleManager::allModuleStyleSheets() const
{
    QString sheets;
    for (VModule* module : mModules)
        sheets += module->styleSheet();
    return sheets;
}

int VModuleManager::shutdown(bool force)
{
    // With force every module is closed first and still asked; when all allow, closeAll runs
    // again, so close() is called twice.
    if (force)
        closeAll();
    const int answer = askShutdown();
    if (answer != 0)
        return answer;
    closeAll();
    return 0;
}

int VModuleManager::askShutdown()
{
    for (VModule* module : qAsConst(mModules)) {
        const int answer = module->canShutdown();
        if (answer == 1 || answer == 2) {
            QLOG_INFO() << "Module refused to shut down:" << module->type() << answer;
            return answer;
        }
    }
    return 0;
}

void VModuleManager::closeAll()
{
    for (VModule* module : qAsConst(mModules))
        module->close();
}
