#pragma once

#include <QString>

// Describes the computer: a short operating-system version text for the usage
// statistics, and a full system report for support. Stateless; any thread,
// except showSystemInfoFile(), which belongs to the GUI thread.
class VSystemInfo
{
public:
    // Such as "debian12"; empty when the system does not say.
    static QString osVersionString();
    // Writes the report (XML, or plain text with the flag) to path, replacing
    // an old one. Gathered in-process: nothing is run.
    static bool createSystemInfoFile(const QString& path, bool plainText);
    // Opens the report in the desktop's viewer for its type.
    static bool showSystemInfoFile(const QString& path, bool detached);

private:
    VSystemInfo() = delete;
};
