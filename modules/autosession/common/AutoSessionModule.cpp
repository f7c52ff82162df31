/*
 * Holds the factory, by default AutoSessionFactory. It loads a file by asking the factory for a
 * generic session that acts as the loader and hands back the session it makes.
 */
#include "AutoSessionModule.h"

#include "AutoSession.h"
#include "AutoSessionFactory.h"

const char AutoSessionModule::kModuleType[] = "AutoSessionModule";

AutoSessionModule::AutoSessionModule(VModuleManager* manager, QWidget* parent)
    : VModule(manager, parent), mFactory(std::make_unique<AutoSessionFactory>())
{
}

// Defined here, where the factory type is complete, so the unique_ptr can delete it.
AutoSessionModule::~AutoSessionModule() = default;

void AutoSessionModule::setFactory(std::unique_ptr<AutoSessionAbstractFactory> factory)
{
    mFactory = std::move(factory);
}

AutoSession* AutoSessionModule::autoSessionFromFile(const QString& path, QObject* parent) const
{
    mLatestErrorText.clear();
    // A generic session reads the file and makes the session of its type.
    std::unique_ptr<AutoSession> loader(
        mFactory ? mFactory->instantantiateAutoSession(QString(), const_cast<AutoSessionModule*>(this), nullptr)
                 : nullptr);
    // With no factory, or no generic session from it, the result is null and the error text stays
    // empty.
    if (!loader)
        return nullptr;
    // The loader is deleted on return, while the result belongs to parent.
    AutoSession* session = loader->instantiateFromFile(path, parent);
    mLatestErrorText = loader->latestError();
    return session;
}
