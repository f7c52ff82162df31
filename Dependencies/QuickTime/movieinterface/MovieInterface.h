#pragma once

#include <QString>
#include <QStringList>

namespace QuickTime
{
// Stand-in for the windowless movie interface: initReelvane only finds and
// loads the engine library; no engine function is used yet.
class MovieInterface
{
public:
    // Finds the engine library (the build tree first, then the installed
    // library folder) and loads it; false when none loads.
    static bool initReelvane();
    static bool isReelvaneLoaded();
    // The folders searched, in order.
    static QStringList engineSearchFolders();
};
} // namespace QuickTime
