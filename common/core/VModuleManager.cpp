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
    if (force) {
        for (VModule* module : qAsConst(mModules))
            module->close();
    }
    for (VModule* module : qAsConst(mModules)) {
        const int answer = module->canShutdown();
        if (answer == 1 || answer == 2) {
            QLOG_INFO() << "Module refused to shut down:" << module->type() << answer;
            return answer;
        }
    }
    for (VModule* module : qAsConst(mModules))
        module->close();
    return 0;
}
