/*
 * Fakes a video site on a shared test server by installing POST routes for ClientLogin and the
 * upload feed, then reads the recorded requests back by path. Accounts, the answer delay and the
 * video id live in a State held by shared_ptr and guarded by its mutex, and the route handlers
 * capture that pointer. Setters that change State affect the next request without reinstalling a
 * route. The reply setters replace the route itself, and setClientLoginByAccount or
 * setUploadAnswerByDefault puts the default route back.
 */
#include "FakeVideoSite.h"

#include <QMutexLocker>
#include <QUrl>
#include <QUrlQuery>

namespace MwTest
{
const char* const FakeVideoSite::kClientLoginPath = "/youtube/accounts/ClientLogin";
const char* const FakeVideoSite::kUploadPath = "/feeds/api/users/default/uploads";
const char* const FakeVideoSite::kWatchPath = "/watch";
const char* const FakeVideoSite::kRegisterPath = "/ServiceLogin";
const char* const FakeVideoSite::kRecoveryPath = "/account_recovery";

// Both default routes are installed here, so a fresh object already answers sign-ins and uploads.
FakeVideoSite::FakeVideoSite(TestServer& server) : mServer(server), mState(std::make_shared<State>())
{
    setClientLoginByAccount();
    setUploadAnswerByDefault();
}

void FakeVideoSite::addAccount(const QString& email, const QString& password, const QString& token)
{
    QMutexLocker lock(&mState->mutex);
    mState->accounts.insert(email, qMakePair(password, token));
}

void FakeVideoSite::setClientLoginReply(const QByteArray& body, int status)
{
    mServer.setRoute("POST", QString::fromLatin1(kClientLoginPath), HttpRoute::text(status, body));
}

void FakeVideoSite::setClientLoginDelay(int ms)
{
    QMutexLocker lock(&mState->mutex);
    mState->clientLoginDelayMs = ms;
}

void FakeVideoSite::setClientLoginSilent()
{
    mServer.setRoute("POST", QString::fromLatin1(kClientLoginPath), HttpRoute::silent());
}

void FakeVideoSite::setClientLoginByAccount()
{
    // The handler captures this copy of the pointer instead of this, so it holds its own reference
    // to State and never touches the FakeVideoSite object.
    const std::shared_ptr<State> state = mState;
    mServer.setRoute("POST", QString::fromLatin1(kClientLoginPath),
                     HttpRoute::handledBy([state](const RecordedRequest& request) {
                         const QString email = formValue(request.body, QStringLiteral("Email"));
                         const QString password = formValue(request.body, QStringLiteral("Passwd"));
                         QMutexLocker lock(&state->mutex);
                         const auto it = state->accounts.constFind(email);
                         HttpRoute answer = it == state->accounts.constEnd() || it.value().first != password
                                                ? HttpRoute::text(403, "Error=BadAuthentication\n")
                                                : HttpRoute::text(200, "SID=fake-sid\nLSID=fake-lsid\nAuth="
                                                                           + it.value().second.toUtf8()
                                                                           + "\nYouTubeUser="
                                                                           + email.section('@', 0, 0).toUtf8() + "\n");
                         // The delay is read when each request is answered, so a later
                         // setClientLoginDelay still applies, to failures and successes alike;
                         // scripted or silent replies do not use it.
                         answer.delayMs = state->clientLoginDelayMs;
                         return answer;
                     }));
}

QList<RecordedRequest> FakeVideoSite::clientLoginRequests() const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest& request : mServer.requests()) {
        // Only an exact path match is kept, with any method, in the order the server returns its
        // requests.
        if (request.path == kClientLoginPath)
            out << request;
    }
    return out;
}

QString FakeVideoSite::formValue(const QByteArray& body, const QString& name)
{
    for (const QByteArray& pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        if (eq >= 0 && QString::fromLatin1(pair.left(eq)) == name) {
            QByteArray value = pair.mid(eq + 1);
            value.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        }
    }
    return QString();
}

// The video id is inserted unescaped into the id, the watch link and the self link.
QByteArray FakeVideoSite::uploadEntry(const QString& videoId)
{
    return "<?xml version='1.0' encoding='UTF-8'?>"
           "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:media='http://search.yahoo.com/mrss/'"
           " xmlns:yt='http://gdata.youtube.com/schemas/2007'>"
           "<id>tag:videosite.example,2008:video:"
           + videoId.toUtf8()
           + "</id>"
             "<title>uploaded</title>"
             "<link rel='alternate' type='text/html' href='http://www.videosite.example/watch?v="
           + videoId.toUtf8()
           + "'/>"
             "<link rel='self' type='application/atom+xml'"
             " href='http://uploads.videosite.example/feeds/api/users/default/uploads/"
           + videoId.toUtf8()
           + "'/>"
             "<media:group><media:title type='plain'>uploaded</media:title></media:group>"
             "</entry>";
}

HttpRoute FakeVideoSite::uploadAnswerRoute() const
{
    const std::shared_ptr<State> state = mState;
    // The id is read under the lock at each request, so setUploadVideoId after installation
    // changes the following answers.
    return HttpRoute::handledBy([state](const RecordedRequest&) {
        QMutexLocker lock(&state->mutex);
        return HttpRoute::text(201, uploadEntry(state->videoId), "application/atom+xml; charset=UTF-8");
    });
}

void FakeVideoSite::setUploadVideoId(const QString& id)
{
    QMutexLocker lock(&mState->mutex);
    mState->videoId = id;
}

void FakeVideoSite::setUploadReply(int status, const QByteArray& body)
{
    mServer.setRoute("POST", QString::fromLatin1(kUploadPath),
                     HttpRoute::text(status, body, "application/atom+xml; charset=UTF-8"));
}

void FakeVideoSite::setUploadDiscardingBody()
{
    // The body is dropped as it arrives, but the answer is still the default Atom entry from
    // uploadAnswerRoute.
    mServer.setRoute("POST", QString::fromLatin1(kUploadPath), HttpRoute::discardingBody(uploadAnswerRoute()));
}

void FakeVideoSite::setUploadStopsReadingAfter(qint64 bytes)
{
    mServer.setRoute("POST", QString::fromLatin1(kUploadPath), HttpRoute::stopReadingAfterBytes(bytes));
}

void FakeVideoSite::setUploadAnswerByDefault()
{
    mServer.setRoute("POST", QString::fromLatin1(kUploadPath), uploadAnswerRoute());
}

QList<RecordedRequest> FakeVideoSite::uploadRequests() const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest& request : mServer.requests()) {
        if (request.path == kUploadPath)
            out << request;
    }
    return out;
}

QString FakeVideoSite::clientLoginUrl() const
{
    return mServer.url(QString::fromLatin1(kClientLoginPath));
}

QString FakeVideoSite::uploadUrl() const
{
    return mServer.url(QString::fromLatin1(kUploadPath));
}

QString FakeVideoSite::watchUrl() const
{
    return mServer.url(QString::fromLatin1(kWatchPath));
}

QByteArray FakeVideoSite::settingsLines(int inactivitySeconds) const
{
    // The register URL carries "?sacu=1"; every other URL is the bare path on the server.
    QByteArray lines = "YouTubeClientLoginUrl=" + clientLoginUrl().toUtf8() + "\nYouTubeUploadUrl="
                       + uploadUrl().toUtf8() + "\nYouTubeWatchUrl=" + watchUrl().toUtf8()
                       + "\nYouTubeRegisterUserUrl=" + mServer.url(QString::fromLatin1(kRegisterPath)).toUtf8()
                       + "?sacu=1\nYouTubeForgotPasswordUrl="
                       + mServer.url(QString::fromLatin1(kRecoveryPath)).toUtf8() + "\n";
    // Zero is written as a real value; only a negative number leaves the timeout line out.
    if (inactivitySeconds >= 0)
        lines += "YouTubeUploadInactivityTimeout=" + QByteArray::number(inactivitySeconds) + "\n";
    return lines;
}
} // namespace MwTest
