#pragma once

// The server side of a two-process benchmark: the test server's base address
// goes into a file the client side waits for, then the server answers until
// the process is killed.

#include <MwTestServer.h>

#include <QCoreApplication>
#include <QFile>

namespace BenchSupport
{
inline int serveUntilKilled(const MwTest::TestServer& server, const QString& portFile)
{
    QFile file(portFile);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(server.baseUrl().toUtf8());
    file.close();
    return QCoreApplication::exec();
}
} // namespace BenchSupport
