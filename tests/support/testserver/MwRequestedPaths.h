#pragma once

#include "MwTestServer.h"

#include <QStringList>

namespace MwTest
{
// The paths of the requests the server has recorded, in arrival order.
inline QStringList requestedPaths(const TestServer& server)
{
    QStringList paths;
    for (const RecordedRequest& request : server.requests())
        paths << QString::fromLatin1(request.path);
    return paths;
}
} // namespace MwTest
