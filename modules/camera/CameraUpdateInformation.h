#pragma once

#include "CameraTypes.h"

#include <QString>
#include <QStringList>

// What the update server offers for a camera's model and how far its
// download has come. Held by value in every camera; the updaters fill it.
class CameraUpdateInformation
{
public:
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
    QString mGpsAssistanceFilePath;
    bool mGpsAssistancePending = false;
    QString mModelKey;
    int mCameraType = kCameraTypeNotACamera;
    int mCurrentFirmware = 0;
};
