#pragma once

// The common ground of the YouTube client tests: the fake video site on a
// loopback server, a shared settings file that points the client at it, a
// log capture, and a record of Qt's messages (what would reach stderr); at
// the end neither may hold a secret of the run.

#include <QDir>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeVideoSite.h"
#include "MwLogCapture.h"
#include "MwMessageRecord.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "VAppSettings.h"

namespace YouTubeTest
{
const char kEmail[] = "rider@example.org";
const char kPassword[] = "Pw&=+ 9137-rider";
const char kToken[] = "Tok-5521-yt-auth";
const char kDeveloperKey[] = "DevKey-8842-abcdefghijklmnopqrstuvwxyz0123456789-_ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijk";

// Qt's messages, which the default handler writes to stderr.
using MessageRecord = MwTest::MessageRecord;

class Fixture
{
public:
    Fixture() : site(server) {}

    // Call from initTestCase.
    bool start()
    {
        if (!mDir.isValid() || !server.start())
            return false;
        site.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString::fromLatin1(kToken));
        return useSettings(site.settingsLines());
    }

    // Rewrites the shared settings file with these lines (and the test's
    // developer key) and reads it anew.
    bool useSettings(const QByteArray& lines)
    {
        QDir().mkpath(mDir.filePath(QStringLiteral("bin")));
        if (!MwTest::rewriteFile(mDir.filePath(QStringLiteral("bin/travlenSettings.ini")),
                                 "[General]\n" + lines + "YouTubeDeveloperKey=" + QByteArray(kDeveloperKey) + "\n"))
            return false;
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        return true;
    }

    QString filePath(const QString& name) const { return mDir.filePath(name); }

    // A loopback port nobody listens on.
    static quint16 closedPort() { return MwTest::closedLoopbackPort(); }

    // Starts the server over TLS with a certificate nobody vouches for.
    static bool startUntrusted(MwTest::TestServer& server)
    {
        QByteArray certificate;
        QByteArray key;
        return MwTest::makeSelfSignedCertificate(&certificate, &key) && server.startTls(certificate, key);
    }

    // The secrets of the run found in the log or among Qt's messages.
    QStringList leakedSecrets() const
    {
        const QString all = capture.lines().join(QLatin1Char('\n')) + QLatin1Char('\n')
                            + MessageRecord::messages().join(QLatin1Char('\n'));
        QStringList leaked;
        for (const char* secret : {kPassword, kToken, kDeveloperKey}) {
            if (all.contains(QString::fromLatin1(secret)))
                leaked << QString::fromLatin1(secret);
        }
        // The password as it went out, percent-encoded.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(kPassword)));
        if (all.contains(encoded))
            leaked << encoded;
        return leaked;
    }

    MwTest::TestServer server;
    MwTest::FakeVideoSite site;
    MwTest::LogCapture capture;
    MessageRecord messages;

private:
    QTemporaryDir mDir;
};

// What one sign-in gave.
struct SignInOutcome
{
    QStringList errors;
    int authOvers = 0;
};
} // namespace YouTubeTest
