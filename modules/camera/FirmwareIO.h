#pragma once

#include "SettingsMap.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class Camera;

// The camera settings file "FW_RTC.txt": its identity fields, the reader
// and writer of its settings, and the combined clock and reset operations.
class FirmwareIO
{
public:
    // Identity fields (version, region, CUID, name) of a settings file.
    static void getFirmwareInformation(const QString& path, int& major, int& minor, int& build,
                                       QString& versionNumber, QString& region, QString& cuid, QString& name);
    static void getFWMajorMinorVersion(const QStringList& lines, int& major, int& minor, int& build,
                                       QString& versionNumber, QString& region);
    static QString getFirmwareVersionString(const QStringList& lines);
    static void extractFWMajorMinorVersion(const QString& versionText, int& major, int& minor, int& build,
                                           QString& versionNumber, QString& region);
    static QString getFirmwareCuidString(const QStringList& lines, const QString& path);
    static QString getCameraNameString(const QStringList& lines);
    static QString getFirmwareCameraModelString(const QStringList& lines);
    static QString getCameraPnpIdFromFirmwareFile(const QString& path);

    // Fills the three maps from the camera's file (or the model's template);
    // false when the file could not be read or holds no settings (empty, not
    // text, another encoding, over 1 MB). The maps are clean afterwards.
    static bool readFirmwareSettingsFromCamera(SettingsMap& hi, SettingsMap& lo, SettingsMap& global, Camera* camera,
                                               bool useTemplate);
    // Writes the maps into the camera's file (or its debug copy), with the
    // update flag (D when resetToDefaults, else Y), the clock and the UTC
    // offset. A setting's line is found by its key and only its value is
    // replaced; a setting without a line gets one at the end of the settings
    // region; every other line is kept byte for byte (each ending in CR LF).
    // The new text replaces the file through a temporary file; a file that
    // could not be read or holds no settings is never replaced. True on
    // success.
    static bool writeFirmwareSettingsToCamera(SettingsMap& hi, SettingsMap& lo, SettingsMap& global, Camera* camera,
                                              bool resetToDefaults, bool debugCopy);
    static bool updateTimeOnCamera(Camera* camera);
    static bool setUpdateDefaultsFlag(Camera* camera);

    // The computer's offset from UTC now; biased: hours plus 12 and
    // minutes ("12:00" is UTC, "8:30" is UTC-3:30).
    static QString utcOffsetAsString(bool biased);

    static void invertLedSettingsIfNeeded(SettingsMap& hi, SettingsMap& lo, Camera* camera);
    static void invertLaserSettingsIfNeeded(SettingsMap& hi, SettingsMap& lo, Camera* camera);

    // Sets every "UPDATE_FW:N" of the settings file to "UPDATE_FW:Y" and
    // keeps everything else, line ends included. False when the file could
    // not be read or written.
    static bool setFirmwareUpdateFlag(const QString& path);

    // Reads the lines of a file (each UTF-8, else Latin-1; LF or CR LF ends
    // removed); false when it cannot be opened or is over 1 MB.
    static bool readLines(const QString& path, QStringList& lines);

    // The clock the writer stamps; the system clock unless a test sets one.
    static void setClockForTesting(std::function<QDateTime()> clock);
    static QDateTime currentDateTime();
    // Makes every settings-file write to a path that the predicate accepts
    // fail as a full or lost card would; an empty predicate ends that.
    static void setWriteFaultForTesting(std::function<bool(const QString& path)> fails);

private:
    static void invertSettingIfNeeded(const QString& key, bool inverted, SettingsMap& hi, SettingsMap& lo);
};
