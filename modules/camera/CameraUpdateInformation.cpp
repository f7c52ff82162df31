/*
 * Builds one camera model's update record from a firmware update description read through
 * QSettings, then passes installs on to the camera. Every key is "Travlen" followed by the model
 * key and an item name. getAvailableFirmwareVersion must run first, because the variant index it
 * sets picks the list entries that getUpdateUrl returns. The version it sets also names the
 * release-date and changes keys. getFirmwareDownloadInfo then fills the download fields in one
 * pass, and the two install operations check the camera before giving it the work or copying GPS
 * data to its card.
 */
#include "CameraUpdateInformation.h"
#include <VFileUtils.h>

#include "Camera.h"
#include "CameraCardFiles.h"
#include "FirmwareIO.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QsLog.h>

// For example, a model key "Vyra2" with the item "FileName" gives "TravlenVyra2FileName".
QString CameraUpdateInformation::modelKey(const char* item) const
{
    return QStringLiteral("Travlen") + mModelKey + QLatin1String(item);
}

QString CameraUpdateInformation::versionIdKey() const
{
    return modelKey("VersionId");
}
QString CameraUpdateInformation::versionIdListKey() const
{
    return modelKey("VersionIdList");
}
QString CameraUpdateInformation::downloadLocationKey() const
{
    return modelKey("DownloadLocation");
}
QString CameraUpdateInformation::downloadLocationListKey() const
{
    return modelKey("DownloadLocationList");
}
QString CameraUpdateInformation::fileNameKey() const
{
    return modelKey("FileName");
}
QString CameraUpdateInformation::fileNameListKey() const
{
    return modelKey("FileNameList");
}
QString CameraUpdateInformation::md5HashKey() const
{
    return modelKey("MD5Hash");
}
QString CameraUpdateInformation::md5HashListKey() const
{
    return modelKey("MD5HashList");
}
QString CameraUpdateInformation::instructionsPageUrlKey() const
{
    return modelKey("InstructionsUrl");
}
QString CameraUpdateInformation::instructionsPageUrlListKey() const
{
    return modelKey("InstructionsUrlList");
}
QString CameraUpdateInformation::installNameKey() const
{
    return modelKey("InstallName");
}
QString CameraUpdateInformation::updateTimeAndDateKey() const
{
    // With version 210 and model key "Vyra2" this gives "TravlenVyra22210ReleaseDate". The version
    // number runs straight into the model key, so the key is only correct once mAvailableVersion
    // is set.
    return modelKey("") + QString::number(mAvailableVersion) + QStringLiteral("ReleaseDate");
}
QString CameraUpdateInformation::changesListkey() const
{
    return modelKey("") + QString::number(mAvailableVersion) + QStringLiteral("Changes");
}

// ---------------------------------------------------------------------------
// Readers

void CameraUpdateInformation::getAvailableFirmwareVersion(QSettings* settings, bool singleOnly)
{
    // The index is reset before any return, but mAvailableVersion keeps its old value when
    // settings is null or the list is empty.
    mVariantIndex = 0;
    if (!settings)
        return;
    if (singleOnly || !settings->contains(versionIdListKey()))
    {
        // toInt gives 0 for a missing or non-numeric value.
        mAvailableVersion = settings->value(versionIdKey()).toString().trimmed().toInt();
        return;
    }
    const QStringList versions = settings->value(versionIdListKey()).toStringList();
    if (versions.isEmpty())
        return;
    mAvailableVersion = versions.first().trimmed().toInt();
    if (versions.size() < 2)
        return;
    // The first newer entry in list order wins, not the largest. With versions 100, 120, 130 and
    // current firmware 115, this picks 120 at index 1. With current firmware 130 nothing is newer,
    // so the result stays at 100 with index 0.
    for (int i = 0; i < versions.size(); ++i)
    {
        const int version = versions.at(i).trimmed().toInt();
        if (version > mCurrentFirmware)
        {
            mAvailableVersion = version;
            mVariantIndex = i;
            return;
        }
    }
}

QString CameraUpdateInformation::countryOfLocaleName(const QString& localeName)
{
    const int separator = localeName.indexOf(QLatin1Char('_'));
    if (separator < 0)
        return QString();
    // "en_US.UTF-8" or "de_DE@euro": the country ends at the codeset or modifier.
    QString country = localeName.mid(separator + 1);
    const int end = country.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (end >= 0)
        country.truncate(end);
    return country.toLower();
}

QString CameraUpdateInformation::getUpdateUrl(QSettings* settings, const QString& listKey, const QString& key) const
{
    QString result;
    QStringList items;
    if (!settings)
        return result;
    if (settings->contains(listKey))
    {
        items = settings->value(listKey).toStringList();
        // An index outside the list, or an empty entry, falls through to the single key below.
        if (mVariantIndex >= 0 && mVariantIndex < items.size())
            result = items.at(mVariantIndex);
    }
    if (result.isEmpty() && settings->contains(key))
    {
        // items now holds the single key's list, so the country check below works on whichever
        // list supplied the result.
        items = settings->value(key).toStringList();
        result = items.value(0);
    }
    // With a result of "base/" and items holding "base/de/", a German system locale turns the
    // result into "base/de/". A list with a single item never gets a country variant.
    if (items.size() >= 2)
    {
        const QString country = countryOfLocaleName(QLocale::system().name());
        if (!country.isEmpty())
        {
            const QString variant = result + country + QLatin1Char('/');
            if (items.contains(variant))
                result = variant;
        }
    }
    return result;
}

QString CameraUpdateInformation::getFirmwareDownloadUrl(QSettings* settings) const
{
    return getUpdateUrl(settings, downloadLocationListKey(), downloadLocationKey());
}

QString CameraUpdateInformation::getFirmwareDownloadFilename(QSettings* settings) const
{
    return getUpdateUrl(settings, fileNameListKey(), fileNameKey());
}

QString CameraUpdateInformation::getFirmwareDownloadMd5Hash(QSettings* settings) const
{
    return getUpdateUrl(settings, md5HashListKey(), md5HashKey());
}

QString CameraUpdateInformation::getFirmwareInstructionsUrl(QSettings* settings) const
{
    return getUpdateUrl(settings, instructionsPageUrlListKey(), instructionsPageUrlKey());
}

QString CameraUpdateInformation::getUpdateTimeAndDate(QSettings* settings) const
{
    if (!settings || !settings->contains(updateTimeAndDateKey()))
        return QString();
    return settings->value(updateTimeAndDateKey()).toString();
}

void CameraUpdateInformation::getUpdateChangeList(QSettings* settings, QStringList& changes,
                                                  const QString& language) const
{
    if (!settings)
        return;
    QString key = changesListkey();
    // For language "de", the key "...Changes_de" is used when it exists; otherwise the unlocalised
    // key is used.
    if (!language.isEmpty())
    {
        const QString localised = key + QLatin1Char('_') + language;
        if (settings->contains(localised))
            key = localised;
    }
    if (settings->contains(key))
        changes = settings->value(key).toStringList();
}

void CameraUpdateInformation::getFirmwareDownloadInfo(QSettings* settings, const QString& language)
{
    const QString location = getFirmwareDownloadUrl(settings);
    mFileName = getFirmwareDownloadFilename(settings);
    // The location and the file name are joined with nothing between them, so the location must
    // end with its own separator.
    mDownloadUrl = location + mFileName;
    // An empty install name, including the case where settings is null, skips the check below.
    mInstallName = settings ? settings->value(installNameKey()).toString() : QString();
    if (!mInstallName.isEmpty() && !CameraCardFiles::isCardFileName(mInstallName))
    {
        // The name becomes a path on the card: one that could leave the card's
        // root (or break its directory) makes the record unusable.
        QLOG_WARN() << "Firmware update refused: the install name" << mInstallName << "of" << installNameKey()
                    << "is not a plain file name";
        mInstallName.clear();
        mDownloadUrl.clear();
    }
    // These fields are still read after a refused install name; only the install name and the URL
    // are cleared.
    mMd5Hash = getFirmwareDownloadMd5Hash(settings);
    mInstructionsUrl = getFirmwareInstructionsUrl(settings);
    getUpdateChangeList(settings, mChanges, language);
    mReleaseDate = getUpdateTimeAndDate(settings);
}

// ---------------------------------------------------------------------------
// Install operations

bool CameraUpdateInformation::updateCameraFirmwareIfNeeded(Camera* camera, QProgressDialog* dialog)
{
    if (!camera)
        return false;
    // toLower makes the region test ignore case, so "JAPAN" is refused too.
    if (camera->mRegion.toLower() == QLatin1String("japan"))
        return false;
    if (mCameraType != camera->mCameraType)
        return false;
    return camera->updateFirmwareIfNeeded(this, dialog);
}

bool CameraUpdateInformation::updateCameraGpsSupportIfNeeded(Camera* camera, QProgressDialog*)
{
    if (!camera)
        return false;
    if (!camera->supportsGPS())
    {
        QLOG_INFO() << "Whoops. Camera doesn't support GPS.";
        return false;
    }
    const QString source = camera->mUpdateInfo.mGpsAssistanceFilePath;
    // isFile also rejects a directory or a broken path.
    if (source.isEmpty() || !QFileInfo(source).isFile())
    {
        QLOG_INFO() << "No AssistNow file to copy:" << source;
        return false;
    }

    const QString fileName = QLatin1String(CameraCardFiles::kAssistNowFileName);
    const QString target = CameraCardFiles::rootFilePath(camera->mRootPath, fileName);
    // An existing file is only logged, and the copy goes ahead and replaces it.
    if (QFileInfo::exists(target))
    {
        QLOG_INFO() << "AssistNow file exists at:" << target;
    }
    // Through a temporary file: a failed copy keeps the previous data.
    if (!camera->copyFileToCameraRoot(source, fileName, nullptr))
    {
        QLOG_INFO() << "AssistNow file could not be copied" << target;
        return false;
    }
    QLOG_INFO() << "AssistNow file copied successfully" << CameraCardFiles::rootFilePath(camera->mRootPath, fileName);

    const QString stampPath =
        CameraCardFiles::rootFilePath(camera->mRootPath, QLatin1String(CameraCardFiles::kAssistNowStampFileName));
    // The stamp is the local time in Qt's TextDate format, stored as UTF-8.
    const QString stamp = FirmwareIO::currentDateTime().toLocalTime().toString(Qt::TextDate);
    QSaveFile file(stampPath);
    // Without the fallback, QSaveFile fails to open when it cannot create its temporary file,
    // instead of truncating the existing stamp.
    file.setDirectWriteFallback(false);
    const QByteArray bytes = stamp.toUtf8();
    // A short write counts as a failure, as does a failed commit. In that case the AssistNow file
    // is already on the card but the result is false.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !VFileUtils::commitSaveFile(file))
    {
        QLOG_INFO() << "Cannot write update date file" << stampPath;
        return false;
    }
    QLOG_INFO() << "Update date file written";
    return true;
}
