#pragma once

#include <QString>

// Files at the root of a camera card. The card's file system (vfat) ignores
// letter case, a simulated camera's folder may not: an existing file is found
// by its name in any case, and a missing one gets the fixed name.
class CameraCardFiles
{
public:
    static const char* const kSettingsFileName;        // "FW_RTC.txt"
    static const char* const kSettingsBackupFileName;  // "FW_RTC-previous.txt"
    static const char* const kSettingsDebugFileName;   // "FW_RTC-debug.txt"
    static const char* const kTestCuidFileName;        // "testCuid.txt"
    static const char* const kAssistNowFileName;       // "AGPS.ALP"
    static const char* const kAssistNowStampFileName;  // "lastAssistNowFileUpdate.txt"

    // Whether a name from outside (an update description, a caller) may be
    // joined to the card's root: a plain file name without control characters.
    static bool isCardFileName(const QString& fileName);

    // rootPath + "/" + the name of the existing entry that matches fileName
    // without regard to case, or rootPath + "/" + fileName when none does.
    static QString rootFilePath(const QString& rootPath, const QString& fileName);
};
