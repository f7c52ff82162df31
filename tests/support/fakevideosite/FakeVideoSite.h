#pragma once

#include "MwTestServer.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>

#include <memory>

namespace MwTest
{
// A fake of the video site on the loopback test server: its ClientLogin
// sign-in and its direct-upload feed.
//
//   MwTest::TestServer server;
//   QVERIFY(server.start());
//   MwTest::FakeVideoSite site(server);
//   site.addAccount("rider@example.org", "secret", "token-1");
//   ... write site.settingsLines() into the shared settings file ...
//   ... sign in, upload ...
//   QCOMPARE(site.uploadRequests().size(), 1);
//
// ClientLogin answers, by default, a known account with "SID", "LSID",
// "Auth" and "YouTubeUser" lines and anything else with 403 and
// "Error=BadAuthentication"; a scripted answer or silence replaces that.
// The upload feed records the request and answers 201 with an Atom entry
// whose self link names the video id; its body may instead be discarded as
// it arrives (any size) or left unread after some bytes.
class FakeVideoSite
{
public:
    static const char* const kClientLoginPath; // "/youtube/accounts/ClientLogin"
    static const char* const kUploadPath;      // "/feeds/api/users/default/uploads"
    static const char* const kWatchPath;       // "/watch"
    static const char* const kRegisterPath;    // "/ServiceLogin"
    static const char* const kRecoveryPath;    // "/account_recovery"

    // Installs the routes on the server (which may already run).
    explicit FakeVideoSite(TestServer& server);

    // ClientLogin.
    void addAccount(const QString& email, const QString& password, const QString& token);
    void setClientLoginReply(const QByteArray& body, int status = 200); // the same answer to every request
    void setClientLoginSilent();  // reads the request, never answers
    void setClientLoginByAccount(); // back to the default
    // The answers by account come this late (0: at once).
    void setClientLoginDelay(int ms);
    QList<RecordedRequest> clientLoginRequests() const;
    // A decoded field of a recorded ClientLogin form body.
    static QString formValue(const QByteArray& body, const QString& name);

    // Upload feed.
    void setUploadVideoId(const QString& id); // default "fakeVideo01"
    void setUploadReply(int status, const QByteArray& body);
    void setUploadDiscardingBody();
    void setUploadStopsReadingAfter(qint64 bytes);
    void setUploadAnswerByDefault();
    QList<RecordedRequest> uploadRequests() const;
    // The Atom entry answered for an uploaded video.
    static QByteArray uploadEntry(const QString& videoId);

    QString clientLoginUrl() const;
    QString uploadUrl() const;
    QString watchUrl() const; // the watch page, without query
    // Lines of an application settings file ("Key=value\n") that point the
    // YouTube client at this site; inactivitySeconds < 0 leaves that bound
    // at its default.
    QByteArray settingsLines(int inactivitySeconds = -1) const;

private:
    struct State
    {
        QMutex mutex;
        QMap<QString, QPair<QString, QString>> accounts; // e-mail: password, token
        QString videoId = QStringLiteral("fakeVideo01");
        int clientLoginDelayMs = 0;
    };
    HttpRoute uploadAnswerRoute() const;

    TestServer& mServer;
    std::shared_ptr<State> mState;
};
} // namespace MwTest
