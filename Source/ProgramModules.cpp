/*
 * Gives the application object a factory for each module type, keyed by the type's kModuleType,
 * together with hooks that the application calls later. Most types go through registerPlain. The
 * generic library-store type is served by the side-car store, and the sign-in module also receives
 * the application's display name. After the manager has built the modules, the ready hook links
 * the user account to the sign-in, web-connect and upload modules. The older-library factory and
 * the auto-session loader run only when the application asks for them. Every lambda that captures
 * application dereferences it whenever it is called.
 */
#include "ProgramModules.h"

#include "MirrowscapeApplication.h"

#include <AuthenticationModule.h>
#include <AutoSessionModule.h>
#include <AutoSessionRunner.h>
#include <AutoUpdateModule.h>
#include <ConfigureCameraModule.h>
#include <ExportGpsModule.h>
#include <GPSEditorDialogModule.h>
#include <GpsGraphModule.h>
#include <InfoPaneModule.h>
#include <MapWindowModule.h>
#include <MoviePlayerModule.h>
#include <ObjectStoreSideCarModule.h>
#include <ObjectStoreSqliteModule.h>
#include <ScrubberModule.h>
#include <SupportInfoModule.h>
#include <ThumbnailPickerModule.h>
#include <UploadModule.h>
#include <VModuleManager.h>
#include <VMovie.h>
#include <WebConnectModule.h>
#include <WizardDialogModule.h>

namespace
{
// For a module class whose constructor takes only the manager and the parent widget. The factory
// builds a new module on each call and hands it to the caller.
template <typename Module>
void registerPlain(VApplication* application)
{
    application->registerModuleType(Module::kModuleType, [](VModuleManager* manager, QWidget* parent) -> VModule* {
        return new Module(manager, parent);
    });
}
} // namespace

namespace ProgramModules
{
void registerWith(MirrowscapeApplication* application)
{
    // A request for VObjectStoreModule::kModuleType yields an ObjectStoreSideCarModule, so callers
    // never see a separate generic store class.
    application->registerModuleType(VObjectStoreModule::kModuleType,
                                    [](VModuleManager* manager, QWidget* parent) -> VModule* {
                                        return new ObjectStoreSideCarModule(manager, parent);
                                    });
    // The display name is read each time the module is built, not when it is registered.
    application->registerModuleType(AuthenticationModule::kModuleType,
                                    [application](VModuleManager* manager, QWidget* parent) -> VModule* {
                                        return new AuthenticationModule(manager, parent,
                                                                        application->appDisplayName());
                                    });
    registerPlain<UploadModule>(application);
    registerPlain<WebConnectModule>(application);
    registerPlain<ExportGpsModule>(application);
    registerPlain<GpsGraphModule>(application);
    registerPlain<MapWindowModule>(application);
    registerPlain<InfoPaneModule>(application);
    registerPlain<SupportInfoModule>(application);
    registerPlain<GPSEditorDialogModule>(application);
    registerPlain<ScrubberModule>(application);
    registerPlain<AutoSessionModule>(application);
    registerPlain<MoviePlayerModule>(application);
    registerPlain<ThumbnailPickerModule>(application);
    registerPlain<ConfigureCameraModule>(application);
    registerPlain<AutoUpdateModule>(application);
    registerPlain<WizardDialogModule>(application);

    // The user returned by user() is dereferenced without a check. A module the manager lacks
    // reaches the setters as null, and the upload module is linked only when it is found.
    application->setModulesReadyHook([application](VModuleManager* manager) {
        VUser* user = application->user();
        user->setAuthenticationModule(
            qobject_cast<AuthenticationModule*>(manager->module(AuthenticationModule::kModuleType)));
        user->setWebConnectModule(qobject_cast<WebConnectModule*>(manager->module(WebConnectModule::kModuleType)));
        if (auto* upload = qobject_cast<UploadModule*>(manager->module(UploadModule::kModuleType)))
            upload->setUser(user);
    });
    // The library's movies make their web calls for the application's account.
    VMovie::setWebAccountProvider([]() -> VUser* { return mirrowscapeApp ? mirrowscapeApp->user() : nullptr; });

    // This store reads an older SQLite library. It is separate from the side-car store registered
    // above for the library-store type.
    application->setOlderLibraryStoreFactory([](VModuleManager* manager, QWidget* parent) -> VObjectStoreModule* {
        return new ObjectStoreSqliteModule(manager, parent);
    });

    // The loader returns false only when there is no manager or no auto-session module; session
    // and error are then left untouched.
    application->setAutoSessionLoader(
        [application](const QString& path, QObject* parent, VAutoSessionRunner** session, QString* error) {
            VModuleManager* manager = application->moduleManager();
            auto* module =
                manager ? qobject_cast<AutoSessionModule*>(manager->module(AutoSessionModule::kModuleType)) : nullptr;
            if (!module)
                return false;
            // When loading fails, the loader still returns true, with a null session and the
            // module's latest error text. For example, a script that cannot be parsed gives
            // *session == nullptr and *error filled.
            AutoSession* loaded = module->autoSessionFromFile(path, parent);
            *session = loaded ? new AutoSessionRunner(loaded, parent) : nullptr;
            if (!loaded)
                *error = module->latestErrorText();
            return true;
        });
}
} // namespace ProgramModules
