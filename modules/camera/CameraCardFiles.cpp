/*
 * Holds the fixed names of the card's root files and two helpers: one checks a name from outside,
 * the other resolves a name against a root folder in any letter case.
 */
#include "CameraCardFiles.h"

#include <VFileUtils.h>

#include <QDir>
#include <QFileInfo>

const char* const CameraCardFiles::kSettingsFileName = "FW_RTC.txt";
const char* const CameraCardFiles::kSettingsBackupFileName = "FW_RTC-previous.txt";
const char* const CameraCardFiles::kSettingsDebugFileName = "FW_RTC-debug.txt";
const char* const CameraCardFiles::kTestCuidFileName = "testCuid.txt";
const char* const CameraCardFiles::kAssistNowFileName = "AGPS.ALP";
const char* const CameraCardFiles::kAssistNowStampFileName = "lastAssistNowFileUpdate.txt";

bool CameraCardFiles::isCardFileName(const QString& fileName)
{
    if (!VFileUtils::isPlainFileName(fileName))
        return false;
    for (const QChar c : fileName)
    {
        // Characters below 0x20 and DEL (0x7f) are refused on top of the plain-name check.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString CameraCardFiles::rootFilePath(const QString& rootPath, const QString& fileName)
{
    const QString exact = rootPath + QLatin1Char('/') + fileName;
    // The exact name is tried first, so a folder that already uses it needs no listing.
    if (QFileInfo::exists(exact))
        return exact;
    const QDir root(rootPath);
    // Hidden and system entries are listed too, so a file with those attributes still matches.
    const QStringList entries = root.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
    {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return rootPath + QLatin1Char('/') + entry;
    }
    // With no match the fixed name is returned, ready for creating the file.
    return exact;
}
