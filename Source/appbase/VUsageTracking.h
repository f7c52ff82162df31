#pragma once

#include <QString>

// The anonymous usage identifier, the place of the usage-statistics data file
// and the two uploads: the launch check-in at start and the statistics at the
// end of a run.
class VUsageTracking
{
public:
    static void initUsageTracking();
    static void getUsageTrackingSettings(QString& filePath, QString& guid);
    static void setUsageTrackingSettings(const QString& filePath, const QString& guid);
    static int getUsageTrackingAppLaunches();
    static void setUsageTrackingAppLaunches(int launches);
    static void uploadNoOptUsageTracking();
    static void uploadUsageTracking();
    // The private folder that holds the data file.
    static QString usageDataDirectoryPath();
};
