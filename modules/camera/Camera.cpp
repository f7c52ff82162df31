/*
 * Models a camera mounted as a card and answers what it can do. cameraFromPnpId picks a type from
 * the identity, builds it, then loads three tables (capabilities, firmware values, optional dialog
 * controls) from a per-type config file and fills the display-text maps. Capability checks compare
 * table values with the firmware version read from the card's settings file. Files go onto the
 * card through a temporary file and a rename. Whether the camera is known is checked in the user
 * settings and then on a server, and product registration is posted. The server and copy steps
 * block on a CameraWait, and a QPointer guard stops them when the camera is deleted during the
 * wait.
 */
#include "Camera.h"

#include "CameraCardFiles.h"
#include "CameraModels.h"
#include "FirmwareIO.h"

#include "CameraWait.h"

#include <FileCopyWithProgress.h>
#include <VAppSettings.h>
#include <VNetworkUtils.h>
#include <VFileUtils.h>
#include <VHttp.h>
#include <VStringUtils.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QsLog.h>

#include <cstdio>

void mwInitCameraResources()
{
    // Both constructors call this, so the flag keeps the resource registration to once per
    // process.
    static bool done = false;
    if (!done)
    {
        Q_INIT_RESOURCE(camera_resources);
        done = true;
    }
}

namespace
{
// Header lines in the config file; readConfigList looks for a line exactly equal to one of these.
const char* const kCapabilitiesSection = "cameraCapabilities";
const char* const kFirmwareValuesSection = "firmwareValues";
const char* const kOptionalControlsSection = "optionalDialogControls";
} // namespace

// Has no card path and reads no firmware file, so the version stays at its defaults.
Camera::Camera()
{
    mwInitCameraResources();
    mUpdateInfo.mCameraType = kCameraTypeNotACamera;
}

Camera::Camera(QString& rootPath, QString& volumeName) : mRootPath(rootPath), mVolumeName(volumeName)
{
    mwInitCameraResources();
    // The settings file at the card root supplies version numbers, version text, region, CUID and
    // name through the reference arguments.
    mFwRtcFilePath = CameraCardFiles::rootFilePath(mRootPath, QLatin1String(CameraCardFiles::kSettingsFileName));
    mRegion.clear();
    FirmwareIO::getFirmwareInformation(mFwRtcFilePath, mFirmwareMajor, mFirmwareMinor, mFirmwareBuild,
                                       mFirmwareVersionText, mRegion, mCuid, mCameraName);
    mCameraType = kCameraTypeNotACamera;
    mUpdateInfo.mCameraType = kCameraTypeNotACamera;
}

Camera::~Camera()
{
    delete mKnownQuery;
    delete mRegisterRequest;
}

int Camera::getCameraType(QString identity)
{
    return CameraTypes::getCameraType(identity.toUtf8().constData());
}

Camera* Camera::cameraFromPnpId(QString& identity, QString& rootPath, QString& volumeName)
{
    Camera* camera = nullptr;
    // Unknown identities fall to the default branch and get a plain Camera, so the result is never
    // null.
    switch (getCameraType(identity))
    {
    case kCameraType1080: camera = new CameraTravlen1080(rootPath, volumeName); break;
    case kCameraType720: camera = new CameraTravlen(rootPath, volumeName); break;
    case kCameraTypeGPS: camera = new CameraTravlenGPS(rootPath, volumeName); break;
    case kCameraTypeVizo: camera = new CameraTravlenVizo(rootPath, volumeName); break;
    case kCameraTypeVyra: camera = new CameraTravlenVyra(rootPath, volumeName); break;
    case kCameraTypeRidi1700: camera = new CameraTravlenRidi1700(rootPath, volumeName); break;
    case kCameraTypeVyra2: camera = new CameraTravlenVyra2(rootPath, volumeName); break;
    case kCameraTypeVyra3: camera = new CameraTravlenVyra3(rootPath, volumeName); break;
    default: camera = new Camera(rootPath, volumeName); break;
    }
    // Runs on the fully built object, not inside a constructor, and loads the tables before the
    // text maps.
    camera->initFunctionalityLists();
    camera->initTextMaps();
    return camera;
}

// ---------------------------------------------------------------------------
// Capability definition

void Camera::initFunctionalityLists()
{
    QStringList lines;
    const QString name = cameraConfigFileName();
    // A plain Camera gives no file name, so all three tables stay empty and every capability query
    // answers false.
    if (!name.isEmpty())
        VStringUtils::readStringListFromFileEx(name, lines);
    // Blank and comment-only lines become empty here, and an empty line is what ends a section.
    cleanupConfigList(lines);
    readConfigList(lines, kCapabilitiesSection, mCameraCapabilities);
    readConfigList(lines, kFirmwareValuesSection, mFirmwareValues);
    readConfigList(lines, kOptionalControlsSection, mOptionalDialogControls);
}

void Camera::cleanupConfigList(QStringList& lines)
{
    for (QString& line : lines)
    {
        const int comment = line.indexOf(QLatin1String("//"));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
    }
}

void Camera::readConfigList(QStringList& lines, const char* section, ConfigList& list)
{
    // Only the first line equal to the header counts. Reading stops at the next empty line or at
    // the end of the file. For example, the lines "cameraCapabilities", "GpsAvailable,T",
    // "LedOptions,10200" and "" give GpsAvailable→T and LedOptions→10200. The list is not cleared
    // first.
    const int start = lines.indexOf(QString::fromLatin1(section));
    if (start < 0)
        return;
    for (int i = start + 1; i < lines.size() && !lines.at(i).isEmpty(); ++i)
    {
        const QStringList parts = lines.at(i).split(QLatin1Char(','));
        const QString key = parts.at(0);
        // A line with no comma, or with more than one, gets an empty value. The key is not
        // trimmed, so a space before the comma stays in it.
        const QString value = parts.size() == 2 ? parts.at(1).trimmed() : QString();
        QLOG_TRACE() << key << ", " << value;
        list.insert(key, value);
    }
}

// A missing key gives false, "T" or "0" gives true, and "F" or "-1" gives false. Any other value
// is a minimum firmware id. A value that is not a number, including an empty one, becomes 0, which
// every firmware meets. For example, firmware 1.02 has id 10200: a value of "10300" gives false
// and "10200" gives true.
bool Camera::cameraSupportsFunction(const QString& key, const ConfigList& list) const
{
    const auto it = list.constFind(key);
    if (it == list.constEnd())
        return false;
    const QString& value = it.value();
    if (value == QLatin1String("T") || value == QLatin1String("0"))
        return true;
    if (value == QLatin1String("F") || value == QLatin1String("-1"))
        return false;
    bool ok = false;
    int minimum = value.toInt(&ok);
    if (!ok)
        minimum = 0;
    const int firmware = firmwareVersionAsId(false);
    if (firmware >= minimum)
        return true;
    // Firmware below 1.00 (or none) counts as 1.00 for "from 1.00 on".
    return firmware <= 9999 && minimum == 10000;
}

QString Camera::cameraListValue(const QString& key, const ConfigList& list)
{
    // A missing key gives an empty string, which callers treat as "not set".
    return list.value(key);
}

int Camera::getMicSensitivityValue(const QString& key, int index) const
{
    if (!mCameraCapabilities.contains(key))
        return 0;
    // Expects "min|max|default". With "0|10|5", index 1 gives 10. A wrong part count, an index
    // outside 0–2 or a part that is not a number gives 0.
    const QStringList parts = mCameraCapabilities.value(key).split(QLatin1Char('|'));
    if (parts.size() != 3 || index < 0 || index > 2)
        return 0;
    return parts.at(index).toInt();
}

bool Camera::supportsConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("CameraConfigurable"), mCameraCapabilities);
}
bool Camera::supportsFirstTimeExperience() const
{
    return cameraSupportsFunction(QStringLiteral("SupportsFirstTimeExperience"), mCameraCapabilities);
}
bool Camera::supportsRemountOnEject() const
{
    return cameraSupportsFunction(QStringLiteral("SupportsRemountOnEject"), mCameraCapabilities);
}
bool Camera::supportsUpdateConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("UpdateNoficationRequired"), mCameraCapabilities);
}
bool Camera::supportsVideoConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("VideoConfigurable"), mCameraCapabilities);
}
bool Camera::supportsVideoResolutionConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("VideoResolutionConfigurable"), mCameraCapabilities);
}
bool Camera::supportsVideoFrameRateConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("FrameRateConfigurable"), mCameraCapabilities);
}
bool Camera::supportsLightingConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("LightingConfiguration"), mCameraCapabilities);
}
bool Camera::supportsExtendedHiLoSettingsConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("ExtendedHiLoSettings"), mCameraCapabilities);
}
bool Camera::supportsBluetooth() const
{
    return cameraSupportsFunction(QStringLiteral("BluetoothAvailable"), mCameraCapabilities);
}
bool Camera::supportsGPS() const
{
    return cameraSupportsFunction(QStringLiteral("GpsAvailable"), mCameraCapabilities);
}
bool Camera::supportsCameraName() const
{
    return cameraSupportsFunction(QStringLiteral("CameraNameConfigurable"), mCameraCapabilities);
}
bool Camera::supportsLedOptions() const
{
    return cameraSupportsFunction(QStringLiteral("LedOptions"), mCameraCapabilities);
}
bool Camera::supportsLaserOptions() const
{
    // Needs both the capability and a region that allows lasers.
    return cameraSupportsFunction(QStringLiteral("LaserOptions"), mCameraCapabilities) && laserOptionsAllowed();
}
bool Camera::ledOptionsInverted() const
{
    return cameraSupportsFunction(QStringLiteral("LedOnOffInverted"), mCameraCapabilities);
}
bool Camera::laserOptionsInverted() const
{
    return cameraSupportsFunction(QStringLiteral("LaserOnOffInverted"), mCameraCapabilities);
}
bool Camera::firmwareTimeIsUTC() const
{
    return cameraSupportsFunction(QStringLiteral("TimeIsUTC"), mFirmwareValues);
}
bool Camera::optionalControlVisible(const QString& name) const
{
    return cameraSupportsFunction(name, mOptionalDialogControls);
}

int Camera::maximumFrameCaptureRate() const
{
    // The 120 FPS controls are checked first, so a camera that lists both reports 120.
    if (optionalControlVisible(QStringLiteral("mCaptureFrameRate100120FPSControls")))
        return 120;
    if (optionalControlVisible(QStringLiteral("mCaptureFrameRate5060FPSControls")))
        return 60;
    return 30;
}

int Camera::switchPositionCount() const
{
    // The key is spelled as in the config files. A missing value, 0 or a value that is not a
    // number gives 2.
    const int count = cameraListValue(QStringLiteral("SwitchPostionCount"), mCameraCapabilities).toInt();
    return count == 0 ? 2 : count;
}

int Camera::baseFpsRateMultiplier() const
{
    const QString value = cameraListValue(QStringLiteral("BaseFpsRateMultiplier"), mCameraCapabilities);
    // A missing key gives 1, but a value that is not a number gives 0.
    return value.isEmpty() ? 1 : value.toInt();
}

QStringList Camera::supportedVideoFormats(bool hi) const
{
    // Video formats are separated by "||", the other lists by a single "|". A missing key still
    // yields a list with one empty string, not an empty list.
    return cameraListValue(hi ? QStringLiteral("VideoFormats1") : QStringLiteral("VideoFormats2"),
                           mCameraCapabilities)
        .split(QStringLiteral("||"));
}

QStringList Camera::supportedBitRates() const
{
    return cameraListValue(QStringLiteral("BitrateFormats"), mCameraCapabilities).split(QLatin1Char('|'));
}

QStringList Camera::supportedStillFrameRates() const
{
    return cameraListValue(QStringLiteral("StillFramesEveryNSeconds"), mCameraCapabilities).split(QLatin1Char('|'));
}

QString Camera::firmwareVideoKey(bool hi) const
{
    return cameraListValue(hi ? QStringLiteral("FirmwareVideo1") : QStringLiteral("FirmwareVideo2"), mFirmwareValues);
}

QString Camera::firmwareTimeKey() const
{
    return cameraListValue(QStringLiteral("FirmwareTime"), mFirmwareValues);
}

QString Camera::hiSettingsPrefix() const
{
    return cameraListValue(QStringLiteral("SettingsPrefix1"), mFirmwareValues);
}

QString Camera::loSettingsPrefix() const
{
    return cameraListValue(QStringLiteral("SettingsPrefix2"), mFirmwareValues);
}

QString Camera::firmwareKeyValueSeparator() const
{
    QString value = cameraListValue(QStringLiteral("FirmwareValueSeparator"), mFirmwareValues);
    // Turns the two characters backslash and t, as written in the config file, into a real tab.
    return value.replace(QLatin1String("\\t"), QLatin1String("\t"));
}

int Camera::minimumInternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("InternalMicrophoneSensitivity"), 0);
}
int Camera::maximumInternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("InternalMicrophoneSensitivity"), 1);
}
int Camera::defaultInternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("InternalMicrophoneSensitivity"), 2);
}
int Camera::minimumExternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("ExternalMicrophoneSensitivity"), 0);
}
int Camera::maximumExternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("ExternalMicrophoneSensitivity"), 1);
}
int Camera::defaultExternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("ExternalMicrophoneSensitivity"), 2);
}

// ---------------------------------------------------------------------------
// Identity

QString Camera::cameraName()
{
    // The placeholder is stored, so after this call setDefaultName no longer changes the name.
    if (mCameraName.isEmpty())
        mCameraName = QObject::tr("NOT A CAMERA", "undefined camera type name");
    return mCameraName;
}

void Camera::setCameraName(QString name)
{
    mCameraName = name;
    // Emits even when the name is unchanged.
    emit cameraNameChanged(this);
}

void Camera::setDefaultName(const QString& name)
{
    if (mCameraName.isEmpty())
        mCameraName = name;
}

namespace
{
QString twoDigits(int value)
{
    // Pads to two digits, e.g. 5 → "05" and 12 → "12".
    return value < 10 ? QStringLiteral("0%1").arg(value) : QString::number(value);
}
} // namespace

// Major 2, minor 3, build 7 gives "20307" = 20307 with the build and 20300 without it. Version
// 0.00 gives "00000" = 0.
int Camera::firmwareVersionAsId(bool withBuild) const
{
    const QString text = QString::number(mFirmwareMajor) + twoDigits(mFirmwareMinor)
                         + (withBuild ? twoDigits(mFirmwareBuild) : QStringLiteral("00"));
    return text.toInt();
}

QString Camera::firmwareVersionAsString(bool withBuild) const
{
    // Version text from the firmware file wins, and then withBuild and the region are ignored.
    if (!mFirmwareVersionText.isEmpty())
        return mFirmwareVersionText;
    // Builds e.g. "2.03", then ".07" when withBuild is set, then a space and the region when there
    // is one.
    QString text = QString::number(mFirmwareMajor) + QLatin1Char('.') + twoDigits(mFirmwareMinor);
    if (withBuild)
        text += QLatin1Char('.') + twoDigits(mFirmwareBuild);
    if (!mRegion.isEmpty())
        text += QLatin1Char(' ') + mRegion;
    return text;
}

bool Camera::laserOptionsAllowed() const
{
    // Compared in lower case; an empty region allows lasers.
    return mRegion.toLower() != QLatin1String("japan");
}

// ---------------------------------------------------------------------------
// Files on the camera

bool Camera::resetDefaultFirmwareSettings()
{
    // Cameras whose FirmwareDefaultsVersion check passes get the template copied over the settings
    // file and then the time written. Otherwise cameras with UpdateTypeDOptions get the defaults
    // flag set. Any other camera returns false.
    if (cameraSupportsFunction(QStringLiteral("FirmwareDefaultsVersion"), mCameraCapabilities))
    {
        const QString templatePath = defaultFirmwareFilePath();
        if (templatePath.isEmpty())
            return false;
        QFile source(templatePath);
        if (!source.open(QIODevice::ReadOnly))
        {
            QLOG_ERROR() << "Cannot read the settings template" << templatePath;
            return false;
        }
        const QByteArray bytes = source.readAll();
        // Through a temporary file on the card and a rename: a failed copy
        // leaves the old settings file.
        QSaveFile target(mFwRtcFilePath);
        // No fallback to writing in place, which could leave a half-written settings file on
        // failure.
        target.setDirectWriteFallback(false);
        if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !VFileUtils::commitSaveFile(target))
        {
            QLOG_ERROR() << "Cannot write the default settings to" << mFwRtcFilePath;
            return false;
        }
        // Adds owner read and write to whatever permissions the new file got.
        QFile::setPermissions(mFwRtcFilePath, QFile::permissions(mFwRtcFilePath) | QFile::ReadOwner | QFile::WriteOwner);
        // Once the file is written, the result is that of the time update.
        return FirmwareIO::updateTimeOnCamera(this);
    }
    if (cameraSupportsFunction(QStringLiteral("UpdateTypeDOptions"), mCameraCapabilities))
        return FirmwareIO::setUpdateDefaultsFlag(this);
    return false;
}

namespace
{
// Shared by all cameras, and set through the static setters; 30 * 60 * 1000 is 1,800,000 ms.
int gDownloadWaitTimeoutMs = 30 * 60 * 1000;
int gCopyTimeoutMs = 30 * 60 * 1000;
// How long a copy thread that was told to stop may take to do so.
const int kCopyStopWaitMs = 10000;
} // namespace

void Camera::setDownloadWaitTimeout(int milliseconds)
{
    gDownloadWaitTimeoutMs = milliseconds;
}

int Camera::downloadWaitTimeout()
{
    return gDownloadWaitTimeoutMs;
}

void Camera::setCopyTimeout(int milliseconds)
{
    gCopyTimeoutMs = milliseconds;
}

int Camera::copyTimeout()
{
    return gCopyTimeoutMs;
}

bool Camera::copyFileToCameraRoot(const QString& sourcePath, const QString& fileName, QProgressDialog* dialog,
                                  const QString& expectedMd5)
{
    // Checked before any path is built from the name.
    if (!CameraCardFiles::isCardFileName(fileName))
    {
        QLOG_WARN() << "Not copied to the camera: the name" << fileName << "is not a plain file name";
        return false;
    }
    const QString temporary = mRootPath + QLatin1Char('/') + fileName + QStringLiteral(".tmp");
    const QString staleTemporary = CameraCardFiles::rootFilePath(mRootPath, fileName + QStringLiteral(".tmp"));
    // Both forms of the .tmp path are cleared so that a leftover file cannot stand in for the new
    // copy.
    if (QFileInfo::exists(staleTemporary))
        QFile::remove(staleTemporary);
    QFile::remove(temporary);

    const QFileInfo source(sourcePath);
    if (!source.isFile())
    {
        QLOG_ERROR() << "Cannot copy to the camera: no file" << sourcePath;
        return false;
    }
    // updateCopyProgress reads this, and so does the size check after the copy.
    mCopySize = source.size();
    mCopyDialog = dialog;
    if (mCopyDialog)
        mCopyDialog->reset();

    // Lets the code detect that the camera was deleted while it waited.
    QPointer<Camera> self(this);
    auto* copier = new FileCopyWithProgress(sourcePath, temporary, 1024);
    connect(copier, &FileCopyWithProgress::bytesWritten, this, &Camera::updateCopyProgress);
    CameraWait wait(copyTimeout());
    bool ended = false;
    // The connection's context is the local wait, so it is dropped before the captured locals go
    // out of scope.
    connect(copier, &QThread::finished, &wait, [&ended, &wait]() {
        ended = true;
        wait.wake();
    });
    VWorkerThreads::start(copier, QThread::NormalPriority);
    wait.until([&ended]() { return ended; });

    // Stays "aborted" unless the thread ended before the timeout and then stopped in time, in
    // which case its own result is used.
    int result = FileCopyWithProgress::ResultAborted;
    if (!ended)
    {
        QLOG_ERROR() << "The copy of" << sourcePath << "to the camera takes too long; stopping it.";
        copier->abort();
    }
    // Gives a thread that was told to abort up to kCopyStopWaitMs to stop. A thread that does not
    // stop is deleted only when it finishes.
    if (copier->wait(kCopyStopWaitMs))
    {
        if (ended)
            result = copier->result();
        delete copier;
    }
    else
    {
        // Still busy: it goes when it ends.
        copier->disconnect();
        connect(copier, &QThread::finished, copier, &QObject::deleteLater);
    }

    // With the camera gone, no member may be touched.
    if (!self)
        return false;
    if (mCopyDialog)
        mCopyDialog->reset();
    mCopyDialog = nullptr;

    // Three checks in order: the copier's result, the temporary file's size against the source
    // size taken before the copy, then the MD5 when one is given. The digest comparison ignores
    // case and surrounding spaces.
    bool ok = result == FileCopyWithProgress::ResultCopied;
    if (!ok)
    {
        QLOG_ERROR() << "Could not copy" << sourcePath << "to the camera, result" << result;
    }
    if (ok && QFileInfo(temporary).size() != mCopySize)
    {
        QLOG_ERROR() << "The copy of" << sourcePath << "on the camera has the wrong size";
        ok = false;
    }
    if (ok && !expectedMd5.trimmed().isEmpty())
    {
        const QString digest = VFileUtils::createMD5Signature(temporary, true, 0);
        if (digest.compare(expectedMd5.trimmed(), Qt::CaseInsensitive) != 0)
        {
            QLOG_ERROR() << "The copy of" << sourcePath << "on the camera does not match its MD5 digest";
            ok = false;
        }
    }
    if (ok)
    {
        // rename() replaces an old file of that name in one step.
        const QString target = CameraCardFiles::rootFilePath(mRootPath, fileName);
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        {
            QLOG_ERROR() << "Cannot put the copy of" << sourcePath << "in place as" << target;
            ok = false;
        }
    }
    // Every failing path removes the temporary file.
    if (!ok)
        QFile::remove(temporary);
    return ok;
}

void Camera::updateCopyProgress(qint64 bytesWritten, qint64 bytesTotal)
{
    Q_UNUSED(bytesWritten);
    if (!mCopyDialog)
        return;
    // An empty source would divide by zero, so it shows as complete.
    if (mCopySize <= 0)
    {
        mCopyDialog->setValue(100);
        return;
    }
    // bytesTotal is taken as the running total written; e.g. 512 of 2048 bytes gives 25. The float
    // math avoids int overflow on large files.
    mCopyDialog->setValue(static_cast<int>(static_cast<float>(bytesTotal) / static_cast<float>(mCopySize) * 100.0f));
}

bool Camera::updateFirmwareIfNeeded(CameraUpdateInformation* info, QProgressDialog* dialog)
{
    // Compared without the build: a camera at 2.03.07 has id 20300, so an available 20300 returns
    // false and 20400 goes on. A null info also returns false.
    if (!info || info->mAvailableVersion <= firmwareVersionAsId(false))
        return false;
    if (!CameraCardFiles::isCardFileName(info->mInstallName))
    {
        QLOG_WARN() << "Firmware not installed: the install name" << info->mInstallName << "is not a plain file name";
        return false;
    }
    QPointer<Camera> self(this);
    CameraWait wait(downloadWaitTimeout());
    // The updaters set the flags without telling anyone: looked at often.
    const bool ended =
        wait.until([self, info]() { return !self || info->mDownloadComplete || info->mDownloadFailed; }, 50);
    if (!self)
        return false;
    if (!ended)
    {
        QLOG_ERROR() << "The firmware download did not end in time.";
        return false;
    }
    // A failed download returns false without a log line.
    if (!info->mDownloadComplete)
        return false;
    // An empty hash in info skips the MD5 check.
    return copyFileToCameraRoot(info->mLocalFilePath, info->mInstallName, dialog, info->mMd5Hash);
}

// ---------------------------------------------------------------------------
// Known cameras and product registration

namespace
{
const char* const kKnownCamerasListKey = "KnownCamerasList";
} // namespace

bool Camera::cameraIsKnownLocally()
{
    // A subclass that names these settings keys can force the camera to count as unknown locally,
    // so the server is asked. An empty key leaves the override off.
    const QString alwaysNew = alwaysNewIniKey();
    if (!alwaysNew.isEmpty() && VAppSettings::applicationValue(alwaysNew, false).toBool())
        return false;
    const QString forceWeb = forceWebCuidCheckIniKey();
    if (!forceWeb.isEmpty() && VAppSettings::applicationValue(forceWeb).toBool())
        return false;
    const QStringList known =
        VAppSettings::userCommonValue(QLatin1String(kKnownCamerasListKey), QStringList()).toStringList();
    // Exact, case-sensitive match of this camera's CUID in the per-user list.
    return known.contains(mCuid, Qt::CaseSensitive);
}

void Camera::setCameraIsKnownLocally(const QString& cuid)
{
    // An empty argument falls back to the camera's own CUID. With both empty, or with the id
    // already listed, nothing is written.
    const QString id = cuid.isEmpty() ? mCuid : cuid;
    if (id.isEmpty())
        return;
    QStringList known =
        VAppSettings::userCommonValue(QLatin1String(kKnownCamerasListKey), QStringList()).toStringList();
    if (known.contains(id, Qt::CaseSensitive))
        return;
    known.append(id);
    VAppSettings::setUserCommonValue(QLatin1String(kKnownCamerasListKey), known);
}

// The first call starts a query. Later calls wait for it when asked to, release it once answered
// and return the cached answer. Because mKnownQueryFinished stays set, no second request is ever
// sent. A call that does not wait returns mKnownOnServer as it stands.
bool Camera::cameraIsKnownOnServer(bool wait)
{
    QPointer<Camera> self(this);
    auto waitForQuery = [this, self]() {
        // Allows the server timeout plus 5000 ms. It wakes on knownQueryEnded and ends early if
        // the camera is deleted.
        CameraWait bound(VNetworkUtils::serverResponseTimeoutMs() + 5000);
        connect(this, &Camera::knownQueryEnded, &bound, &CameraWait::wake);
        bound.until([this, self]() { return !self || mKnownQueryFinished; });
    };

    if (mKnownQueryFinished || mKnownQuery)
    {
        if (!mKnownQueryFinished && wait)
            waitForQuery();
        if (!self)
            return false;
        if (mKnownQueryFinished && mKnownQuery)
        {
            // Released only after the answer, through deleteLater.
            mKnownQuery->deleteLater();
            mKnownQuery = nullptr;
            mKnownQueryReply = nullptr;
        }
        return mKnownOnServer;
    }

    const QString pattern = VAppSettings::applicationValue(QStringLiteral("CuidExistsUrl"), QString()).toString();
    // With no URL configured no query object is made, so each call checks the setting again.
    if (pattern.isEmpty())
        return mKnownOnServer;
    // The CUID goes in percent-encoded, so it stays one path or query part.
    const QString encodedCuid = QString::fromLatin1(QUrl::toPercentEncoding(mCuid));
    // A pattern with a %1 to %99 marker gets the encoded CUID through arg; a pattern without one
    // is used as is.
    static const QRegularExpression kMarker(QStringLiteral("%[1-9][0-9]?"));
    const QString url = pattern.contains(kMarker) ? pattern.arg(encodedCuid) : pattern;

    mKnownQuery = new VHttp();
    mKnownQuery->setTimeout(VNetworkUtils::serverResponseTimeoutMs());
    QNetworkReply* reply = mKnownQuery->sendGet(url);
    mKnownQueryReply = reply;
    connect(reply, &QNetworkReply::finished, this, &Camera::cuidPostFinished);

    if (wait)
        waitForQuery();
    if (!self)
        return false;
    return mKnownOnServer;
}

void Camera::cuidPostFinished()
{
    if (mKnownQuery)
    {
        // The body is cut at the first NUL. The answer is yes only for a finished request whose
        // text contains "message":"yes" exactly, so {"message": "yes"} with a space counts as no.
        QByteArray body = mKnownQuery->responseData();
        const int nul = body.indexOf('\0');
        if (nul >= 0)
            body.truncate(nul);
        mKnownOnServer = mKnownQuery->status() == VHttp::StatusFinished
                         && QString::fromUtf8(body).contains(QLatin1String("\"message\":\"yes\""));
    }
    // Set even with no query object, so every waiter stops.
    mKnownQueryFinished = true;
    emit knownQueryEnded();
}

bool Camera::cameraIsKnown(bool wait)
{
    // No network request is made for a camera known locally.
    if (cameraIsKnownLocally())
        return true;
    return cameraIsKnownOnServer(wait);
}

QString Camera::encodeRegistrationEmail(const QString& email)
{
    QString encoded = email;
    encoded.replace(QLatin1Char('@'), QLatin1String("%40"));
    encoded.replace(QLatin1Char('.'), QLatin1String("%2E"));
    encoded.replace(QLatin1Char('+'), QLatin1String("%2B"));
    return encoded;
}

QByteArray Camera::registrationBody(const QString& encodedEmail, const QString& firstName, const QString& lastName,
                                    const QString& cuid, const QString& model)
{
    // A JSON object sorts its members; the service expects them in this
    // order, so each member is written on its own with its value encoded by
    // the JSON writer.
    auto member = [](const char* name, const QJsonValue& value) {
        // The value is wrapped in a one-element array, written compactly, and the brackets are
        // stripped. This leaves the JSON form of the value, e.g. "Ann" with quotes, or 1 bare.
        QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        array = array.mid(1, array.size() - 2);
        return QByteArray("\"") + name + "\":" + array;
    };
    QByteArray body("{");
    body += member("email", encodedEmail) + ',';
    body += member("first_name", firstName) + ',';
    body += member("last_name", lastName) + ',';
    body += member("serial_no", cuid) + ',';
    body += member("camera", model) + ',';
    body += member("test", 1);
    body += '}';
    return body;
}

bool Camera::sendCuidToServer(const QString& firstName, const QString& lastName, const QString& email,
                              const QString& cuid)
{
    const QString url = VAppSettings::applicationValue(QStringLiteral("CuidRecordUrl"), QString()).toString();
    // The wait below handles events, so another call can arrive while one is pending; that call
    // returns false.
    if (mRegisterRequest)
    {
        QLOG_WARN() << "A product registration is already being sent.";
        return false;
    }
    mRegisterRequest = new VHttp();
    mRegisterRequest->setTimeout(VNetworkUtils::serverResponseTimeoutMs());
    mRegisterDone = false;
    mRegisterSucceeded = false;

    const QByteArray body = registrationBody(encodeRegistrationEmail(email), firstName, lastName,
                                             cuid.isEmpty() ? mCuid : cuid, cameraModelAsString());
    mRegisterRequest->addField(QStringLiteral("product_registration"), QString::fromUtf8(body));

    // Formatted as "TZ=UTC " followed by the UTC time as yyyyMMddhhmmss. It is used both in the
    // signature and in the header.
    const QString timestamp =
        QStringLiteral("TZ=UTC ") + FirmwareIO::currentDateTime().toUTC().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString secret = VAppSettings::applicationValue(QStringLiteral("RequestSigningSecret"), QString()).toString();
    // Hex SHA-1 of the setting, the cuid argument as given and the timestamp, joined in that
    // order.
    const QByteArray signature =
        QCryptographicHash::hash((secret + cuid + timestamp).toUtf8(), QCryptographicHash::Sha1).toHex();
    const QString authorization = QStringLiteral("consumer=%1,signature=%2,timestamp=%3,signature-method=HMAC-SHA-1")
                                      .arg(QStringLiteral("test"), QString::fromLatin1(signature), timestamp);

    // In test runs, a redacted dump (readable by the user only) in the
    // program's data folder.
    if (VAppSettings::applicationValue(QStringLiteral("IsTestRun"), false).toBool())
    {
        const QString dumpFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (!dumpFolder.isEmpty() && QDir().mkpath(dumpFolder))
            mRegisterRequest->mDumpFilePath = dumpFolder + QStringLiteral("/VHttpPostDump.txt");
    }

    QPointer<Camera> self(this);
    // Keeps the request reachable for deletion if the camera is destroyed during the wait.
    QPointer<VHttp> request(mRegisterRequest);
    mRegisterReply = mRegisterRequest->sendSinglePartJsonPost(url, false, false, QString(),
                                                              QStringLiteral("X-TNL-Authorization"), authorization);
    connect(mRegisterReply, &QNetworkReply::finished, this, &Camera::registerRequestFinished);

    CameraWait bound(VNetworkUtils::serverResponseTimeoutMs() + 5000);
    connect(this, &Camera::registrationEnded, &bound, &CameraWait::wake);
    // Allows the server timeout plus 5000 ms, and ends early if the camera is deleted.
    bound.until([this, self]() { return !self || mRegisterDone; });
    if (!self)
    {
        delete request.data();
        return false;
    }
    if (!mRegisterDone)
    {
        QLOG_WARN() << "The product registration got no answer in time.";
    }
    // A timeout counts as failure, and the request is released either way. Because
    // mRegisterRequest is cleared here, a reply that arrives late is counted as failed in
    // registerRequestFinished.
    const bool succeeded = mRegisterDone && mRegisterSucceeded;
    mRegisterReply = nullptr;
    mRegisterRequest->deleteLater();
    mRegisterRequest = nullptr;
    return succeeded;
}

void Camera::registerRequestFinished()
{
    mRegisterDone = true;
    // Needs a finished request with network error 0.
    mRegisterSucceeded =
        mRegisterRequest && mRegisterRequest->status() == VHttp::StatusFinished && mRegisterRequest->networkError() == 0;
    emit registrationEnded();
}

void Camera::setCameraIsKnownOnServer(const QString& firstName, const QString& lastName, const QString& email,
                                      const QString& cuid)
{
    // With no email nothing is sent, and the send result is dropped either way.
    if (email.isEmpty())
        return;
    sendCuidToServer(firstName, lastName, email, cuid);
}

// ---------------------------------------------------------------------------
// Virtual answers of a plain camera

Camera::ConfigList* Camera::cameraCapabilitiesList()
{
    // The base answers no tables.
    return nullptr;
}
Camera::ConfigList* Camera::firmwareValuesList()
{
    return nullptr;
}
Camera::ConfigList* Camera::optionalDialogControlsList()
{
    return nullptr;
}
QString Camera::cameraConfigFileName()
{
    // An empty name means initFunctionalityLists reads no file.
    return QString();
}
QString Camera::defaultFirmwareFilePath()
{
    return QString();
}
QString Camera::cameraTypeAsString()
{
    return QStringLiteral("undefined camera type");
}
QString Camera::cameraModelAsString()
{
    // Sent as the camera model in the registration body.
    return QStringLiteral("PEXARU");
}
QString Camera::alwaysNewIniKey()
{
    // Empty keys keep both overrides in cameraIsKnownLocally off.
    return QString();
}
QString Camera::forceWebCuidCheckIniKey()
{
    return QString();
}

QString Camera::switchName(int position)
{
    // Shows the position number as passed.
    return tr("Position %1", "configuration dialog switch 1 tab name, GPS, VIZO cameras").arg(position);
}

// ---------------------------------------------------------------------------
// Display texts

QString Camera::fovDegreesString(int degrees)
{
    return tr("%1 degrees").arg(degrees);
}

QString Camera::minutesPerGbString(int minutes)
{
    return tr("%1 min per GB").arg(minutes);
}

void Camera::setBatteryLife(const char* mode, const QString& low, const QString& med, const QString& high)
{
    const QString id = QLatin1String(mode);
    // Stored under keys "<mode>-low", "<mode>-med" and "<mode>-high".
    mBatteryLifeTexts.insert(id + QStringLiteral("-low"), low);
    mBatteryLifeTexts.insert(id + QStringLiteral("-med"), med);
    mBatteryLifeTexts.insert(id + QStringLiteral("-high"), high);
}

void Camera::setRecordingTime(const char* mode, int low, int med, int high)
{
    const QString id = QLatin1String(mode);
    // A negative minute count skips that level, so the mode has no text for it.
    if (low >= 0)
        mRecordingTimeTexts.insert(id + QStringLiteral("-low"), minutesPerGbString(low));
    if (med >= 0)
        mRecordingTimeTexts.insert(id + QStringLiteral("-med"), minutesPerGbString(med));
    if (high >= 0)
        mRecordingTimeTexts.insert(id + QStringLiteral("-high"), minutesPerGbString(high));
}

void Camera::setFieldOfView(const char* mode, int degrees)
{
    mFieldOfViewTexts.insert(QLatin1String(mode), fovDegreesString(degrees));
}

void Camera::initTextMaps()
{
    // Guards against a second call, so the maps are filled once per object.
    if (mTextMapsInitialized)
        return;
    mTextMapsInitialized = true;

    setBatteryLife(kRidurovIVVideo, tr("Medium"), tr("Short"), tr("Shortest"));
    setBatteryLife(kFastSDVideo, tr("Longest"), tr("Long"), tr("Medium"));
    setBatteryLife(kActionHDVideo, tr("Medium"), tr("Shortest"), tr("Shortest"));
    setBatteryLife(kFullHDVideo, tr("Medium"), tr("Short"), tr("Shortest"));
    setBatteryLife(kTallHDVideo, tr("Medium"), tr("Medium"), tr("Short"));

    mVideoModeNames.insert(kFullHDVideo, tr("Full HD - 1080p"));
    mVideoModeNames.insert(kTallHDVideo, tr("Tall HD - 960p"));
    mVideoModeNames.insert(kActionHDVideo, tr("Action HD - 720p"));
    mVideoModeNames.insert(kRidurovIVVideo, tr("Travlen HD - 720p"));
    mVideoModeNames.insert(kFastSDVideo, tr("Fast SD - WVGA"));
    mVideoModeNames.insert(k5MpContinousStills, tr("Continuous Photos"));
    // The WVGA names keep %1 for the frame rate to be filled in later.
    mVideoModeNames.insert(kWvga30Video, tr("WVGA - %1 FPS"));
    mVideoModeNames.insert(kWvga60Video, tr("WVGA - %1 FPS"));
    mVideoModeNames.insert(kWvga120Video, tr("WVGA - %1 FPS"));

    mVideoResolutionTexts.insert(kFullHDVideo, tr("1920 x 1080"));
    mVideoResolutionTexts.insert(kTallHDVideo, tr("1280 x 960"));
    mVideoResolutionTexts.insert(kActionHDVideo, tr("1280 x 720"));
    mVideoResolutionTexts.insert(kRidurovIVVideo, tr("1280 x 720"));
    mVideoResolutionTexts.insert(kFastSDVideo, tr("848x480"));
    mVideoResolutionTexts.insert(k5MpContinousStills, tr("2592 x 1944"));
    mVideoResolutionTexts.insert(kWvga30Video, tr("848x480"));
    mVideoResolutionTexts.insert(kWvga60Video, tr("848x480"));
    mVideoResolutionTexts.insert(kWvga120Video, tr("848x480"));

    // Every listed mode is 16:9; tall HD and continuous stills get 4:3.
    for (const char* mode : {kFullHDVideo, kActionHDVideo, kRidurovIVVideo, kFastSDVideo, kWvga30Video,
                             kWvga60Video, kWvga120Video})
        mAspectRatioTexts.insert(QLatin1String(mode), tr("16:9"));
    mAspectRatioTexts.insert(kTallHDVideo, tr("4:3"));
    mAspectRatioTexts.insert(k5MpContinousStills, tr("4:3"));

    mBitRateNames.insert(QStringLiteral("low"), tr("Low"));
    mBitRateNames.insert(QStringLiteral("med"), tr("Medium"));
    mBitRateNames.insert(QStringLiteral("high"), tr("High"));

    // Full HD and fast SD get 111 degrees; every other mode gets 135.
    setFieldOfView(kFullHDVideo, 111);
    setFieldOfView(kFastSDVideo, 111);
    for (const char* mode : {kTallHDVideo, kActionHDVideo, kRidurovIVVideo, k5MpContinousStills, kWvga30Video,
                             kWvga60Video, kWvga120Video})
        setFieldOfView(mode, 135);
}

bool Camera::updateFirmwareAndFlagIt(CameraUpdateInformation* info, QProgressDialog* dialog)
{
    // The qualified call uses Camera's own version even where a subclass overrides it.
    if (!Camera::updateFirmwareIfNeeded(info, dialog))
        return false;
    // The image is on the card whatever happens to the flag.
    FirmwareIO::setFirmwareUpdateFlag(mFwRtcFilePath);
    return true;
}
