/*
 * Start-up helpers that decode the version, count verbose launches in the user preferences, pick
 * the update country and build the updaters. startupCheckForUpdatesAvailable() creates every
 * updater first. It then asks the application updater whether a downloaded installer is taking
 * over. Only when none is does it add the updaters to the shared updater queue.
 */
#include "Startup.h"

#include "VApplication.h"

#include <ApplicationUpdater.h>
#include <AssistNowUpdater.h>
#include <CameraUpdater.h>
#include <FirmwareUpdater.h>
#include <QmFileUpdater.h>
#include <QsLog.h>
#include <RemoteSettingsUpdater.h>
#include <TagListUpdater.h>
#include <UiStrings.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VUpdater.h>
#include <VUpdaterList.h>

#include <QLocale>
#include <QSettings>
#include <QStringList>

namespace Startup
{
int applicationVersionNumber(const QString& version)
{
    return VUpdater::applicationVersionNumber(version);
}

bool nextLaunchIsVerbose(int versionNumber, int launches)
{
    const QString versionKey = QStringLiteral("enableMirrowscapeLoggingVersion");
    const QString countKey = QStringLiteral("enableMirrowscapeLoggingCount");
    const int stored = VAppSettings::userPreferenceValue(versionKey, 0).toInt();
    // A newer version restarts the count: with stored 30601, current 30602 and launches 3, the
    // count becomes 3. The version key is then rewritten with the current number on every call.
    if (versionNumber > stored)
        VAppSettings::setUserPreferenceValue(countKey, launches);
    VAppSettings::setUserPreferenceValue(versionKey, versionNumber);
    // The count drops by one per verbose launch, so launches 3 gives three verbose launches (3 to
    // 2, 2 to 1, 1 to 0) and the fourth call returns false; launches 0 on a new version gives
    // none.
    const int count = VAppSettings::userPreferenceValue(countKey, launches).toInt();
    const bool verbose = count > 0;
    if (verbose)
        VAppSettings::setUserPreferenceValue(countKey, count - 1);
    return verbose;
}

bool launchWouldBeVerbose(int versionNumber, int launches)
{
    const int stored =
        VAppSettings::userPreferenceValue(QStringLiteral("enableMirrowscapeLoggingVersion"), 0).toInt();
    // Makes the same decision as nextLaunchIsVerbose() but writes nothing, so it can be asked
    // before a launch is counted.
    if (versionNumber > stored)
        return launches > 0;
    return VAppSettings::userPreferenceValue(QStringLiteral("enableMirrowscapeLoggingCount"), launches).toInt() > 0;
}

QString updateCountryCode(const QString& localeName, const QString& countryOverride, const QString& skuList)
{
    // "en_US" gives "us"; a name without an underscore, such as "C", yields no candidate, and then
    // the override is not used either.
    const QStringList parts = localeName.split(QLatin1Char('_'));
    QString candidate;
    if (parts.size() >= 2) {
        candidate = parts.at(1).toLower();
        if (!countryOverride.isEmpty())
            candidate = countryOverride;
    }
    // contains() matches a substring of the list text, so the code only has to appear somewhere in
    // it; otherwise the result is empty.
    if (!candidate.isEmpty() && skuList.contains(candidate, Qt::CaseSensitive))
        return candidate;
    return QString();
}
} // namespace Startup

bool startupCheckForUpdatesAvailable()
{
    VUpdaterList* queue = VUpdaterList::getUpdaterList();
    QString dataFolder = VAppSettings::programDirPath() + QStringLiteral("/../share/mirrowscape");
    QString countryCode = Startup::updateCountryCode(
        QLocale::system().name(), VAppSettings::applicationValue(QStringLiteral("UpdateCountryOverride")).toString(),
        VAppSettings::applicationValue(QStringLiteral("MirrowscapeCountrySkuList")).toString());
    QLOG_INFO() << "Update country code:" << countryCode;
    QString displayName = UiStrings::getUiStrings()->appName;
    QString languageKey = VAppLocalizer::userLanguageKeyPreference();
    // Each call makes a separate settings store parented to app, so each updater gets its own.
    auto newStore = []() {
        return new QSettings(QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"), app);
    };

    ApplicationUpdater* application = ApplicationUpdater::createUpdater(newStore(), displayName, countryCode, nullptr);
    application->setUpdaterApplicationDirectory(&dataFolder);
    application->mEnabled = VAppSettings::userPreferenceValue(QStringLiteral("enableMirrowscapeUpdates"), true).toBool();

    AssistNowUpdater* assistNow = AssistNowUpdater::createUpdater(newStore(), displayName, nullptr);
    assistNow->setUpdateDataDirectory(&dataFolder);
    assistNow->mEnabled = true;

    FirmwareUpdater* firmware = FirmwareUpdater::createUpdater(newStore(), displayName, languageKey, nullptr);
    firmware->setUpdateDataDirectory(&dataFolder);
    firmware->mEnabled = VAppSettings::userPreferenceValue(QStringLiteral("enableFirmwareUpdates"), true).toBool();

    CameraUpdater* camera = CameraUpdater::createUpdater(newStore(), displayName, nullptr);
    camera->setUpdateDataDirectory(&dataFolder);
    camera->mEnabled = true;

    TagListUpdater* tagList = TagListUpdater::createUpdater(newStore(), displayName, nullptr);
    tagList->setUpdateDataDirectory(&dataFolder);
    tagList->mEnabled = true;

    QmFileUpdater* translations = QmFileUpdater::createUpdater(newStore(), true, displayName, nullptr);
    translations->mEnabled = true;

    // The remote settings updater exists only when UseRemoteSettings (default true) is set, which
    // is why it is checked for null before queueing.
    RemoteSettingsUpdater* remoteSettings = nullptr;
    if (VAppSettings::applicationValue(QStringLiteral("UseRemoteSettings"), true).toBool()) {
        remoteSettings = RemoteSettingsUpdater::createUpdater(newStore(), displayName, nullptr);
        remoteSettings->setUpdateDataDirectory(&dataFolder);
        remoteSettings->mEnabled = true;
    }

    // When an installer takes over, the created updaters are not queued and the caller ends the
    // run.
    if (ApplicationUpdater::startupCheckForUpdates(false)) {
        QLOG_INFO() << "ApplicationUpdater - app update found.";
        return true;
    }
    QLOG_INFO() << "ApplicationUpdater - no app update found.";
    // Queue order: remote settings first, then the application, firmware, AssistNow, camera, tag
    // list and translations updaters.
    if (remoteSettings)
        queue->addUpdater(remoteSettings, nullptr);
    queue->addUpdater(application, nullptr);
    queue->addUpdater(firmware, nullptr);
    queue->addUpdater(assistNow, nullptr);
    queue->addUpdater(camera, nullptr);
    queue->addUpdater(tagList, nullptr);
    queue->addUpdater(translations, nullptr);
    return false;
}
