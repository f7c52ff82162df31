#pragma once

#include "CameraTypes.h"

#include <QString>
#include <QStringList>

class Camera;
class QProgressDialog;
class QSettings;

// What the update server offers for a camera's model and how far its
// download has come, and the GPS-assistance data waiting for the camera.
// Held by value in every camera; the updaters fill it from the firmware
// update description (an INI file whose keys are "Travlen" + model key +
// item) and ask it to install.
class CameraUpdateInformation
{
public:
    // The install state once the image is on the card: the firmware updater
    // offers no further dialog for the record.
    static const int kInstallDone = 2;

    int mAvailableVersion = 0;
    int mVariantIndex = 0;
    QString mFileName;
    QString mDownloadUrl;
    QString mMd5Hash;
    QString mLocalFilePath;
    QString mInstallName;
    QString mInstructionsUrl;
    QStringList mChanges;
    QString mReleaseDate;
    bool mCompared = false;
    bool mDownloadComplete = false;
    bool mUpdateAvailable = false;
    bool mDownloadFailed = false;
    // How far the firmware dialog has come with this record: 0 until an
    // install has put the verified image on the card, then kInstallDone.
    int mInstallState = 0;
    QString mGpsAssistanceFilePath;
    bool mGpsAssistancePending = false;
    QString mModelKey;
    int mCameraType = kCameraTypeNotACamera;
    int mCurrentFirmware = 0;

    // Keys of the update description for this record's model.
    QString versionIdKey() const;
    QString versionIdListKey() const;
    QString downloadLocationKey() const;
    QString downloadLocationListKey() const;
    QString fileNameKey() const;
    QString fileNameListKey() const;
    QString md5HashKey() const;
    QString md5HashListKey() const;
    QString instructionsPageUrlKey() const;
    QString instructionsPageUrlListKey() const;
    QString installNameKey() const;
    // Keys of the offered version (mAvailableVersion).
    QString updateTimeAndDateKey() const;
    QString changesListkey() const;

    // Sets the available version and the variant index: with singleOnly, or
    // without a version list, the single version key; otherwise the first
    // listed version newer than mCurrentFirmware (else the first one).
    void getAvailableFirmwareVersion(QSettings* settings, bool singleOnly);
    // Sets file name, download URL, install name, MD5 hash, instructions
    // URL, changes and release date of the chosen variant.
    void getFirmwareDownloadInfo(QSettings* settings, const QString& language);
    // One item: the list entry at the variant index, else the single key's
    // (first) value; among two or more items, the entry that is the result
    // followed by the system locale's country and "/" when there is one.
    QString getUpdateUrl(QSettings* settings, const QString& listKey, const QString& key) const;
    QString getFirmwareDownloadUrl(QSettings* settings) const;
    QString getFirmwareDownloadFilename(QSettings* settings) const;
    QString getFirmwareDownloadMd5Hash(QSettings* settings) const;
    QString getFirmwareInstructionsUrl(QSettings* settings) const;
    QString getUpdateTimeAndDate(QSettings* settings) const;
    // The changes of the offered version, in the language when the
    // description has them so; changes stays as it was without any.
    void getUpdateChangeList(QSettings* settings, QStringList& changes, const QString& language) const;

    // Installs the downloaded firmware on the camera: refused (false) for a
    // Japan camera and for a camera of another model than this record's.
    bool updateCameraFirmwareIfNeeded(Camera* camera, QProgressDialog* dialog);
    // Copies the AssistNow data named by the camera's own record to the
    // camera root ("AGPS.ALP") and stamps the time of the copy. False when
    // the camera has no GPS, the data is missing or the copy failed; the
    // stamp is written only after a successful copy.
    bool updateCameraGpsSupportIfNeeded(Camera* camera, QProgressDialog* dialog);

    // The country part of a locale name ("en_US" gives "us"); empty when the
    // name has none (as "C").
    static QString countryOfLocaleName(const QString& localeName);

private:
    QString modelKey(const char* item) const;
};
