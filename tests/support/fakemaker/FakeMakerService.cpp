/*
 * Fakes the maker web service on a loopback test server: one default route takes every request,
 * decodes its path segments and picks a handler by path and method for login, auth tokens,
 * Facebook linking, password reset, sign-up, user look-up, JSON records and third-party unlinking.
 * All data lives in one State behind a single mutex, shared by shared_ptr between that handler and
 * the test-facing methods that seed users, assets, stories and tokens and read back what clients
 * asked for. Each request is first checked by MakerWireCheck and its violations kept. setFault and
 * addRoute put extra routes for single paths on the same server.
 */
#include "FakeMakerService.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace MwTest
{
struct FakeMakerService::State
{
    // Guards every field below; the request handler holds it for a whole request and each public
    // method takes it for its own access.
    mutable QMutex mutex;
    // Keyed by user id, so iteration and e-mail search run in id order.
    QMap<QString, FakeUser> users;
    QMap<QString, QVariantMap> assets;
    QMap<QString, QVariantMap> stories;
    QStringList tokens;
    QMap<QString, QString> tokenEmails; // token -> e-mail
    QStringList resets;
    QList<UnlinkRequest> unlinks;
    // Sign-up ids count up from here: the first account made is "1000".
    int nextUserId = 1000;
    // The expiry is kept as ISO date text, exactly as it is sent back.
    QMap<QString, QPair<QString, QString>> facebookTokens; // login id -> token, expiry
    QStringList facebookLogouts;
    bool facebookRefuses = false;
    QString facebookSigninUser;
    // Counts the codes the sign-in dialog has handed out; the first is "fb-code-1".
    int facebookCodes = 0;
    MakerWireCheck wireCheck;
    QList<WireViolation> violations;

    // Call with the mutex held.
    void checkWire(const RecordedRequest& request, bool knownOnly)
    {
        // Fault routes pass knownOnly, so a request MakerWireCheck does not recognize adds no
        // violation there; the default route checks everything.
        if (knownOnly && MakerWireCheck::kindOf(request) == MakerWireCheck::UnknownRequest)
            return;
        violations += wireCheck.check(request);
    }

    // Matches e-mail case-insensitively and returns the first hit in id order; the pointer points
    // into the map and stays valid only while the lock is held and the map is unchanged.
    const FakeUser* userByEmail(const QString& email) const
    {
        for (const FakeUser& user : users) {
            if (user.email.compare(email, Qt::CaseInsensitive) == 0)
                return &user;
        }
        return nullptr;
    }
};

namespace
{
HttpRoute json(int status, const QVariantMap& map)
{
    // Compact JSON, so bodies are single-line and byte-for-byte predictable in tests.
    return HttpRoute::text(status, QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact),
                           QByteArrayLiteral("application/json; charset=utf-8"));
}

HttpRoute rejected(int status, const char* reason)
{
    // Every refusal has the same shape, {"error":"<reason>"}, with the given HTTP status.
    QVariantMap map;
    map.insert(QStringLiteral("error"), QString::fromLatin1(reason));
    return json(status, map);
}

// Ids that are all digits go out as numbers, as the service sends them.
QVariant idValue(const QString& id)
{
    bool ok = false;
    const qlonglong number = id.toLongLong(&ok);
    // "1000" goes out as the number 1000, while an id such as "abc" stays a string.
    return ok ? QVariant(number) : QVariant(id);
}

QVariantMap userRecord(const FakeUser& user)
{
    // Starts from the secrets so extra fields pass through, but id, email and display_name
    // overwrite any secret of the same name; the record is wrapped as {"user":{...}}.
    QVariantMap record = user.secrets;
    record.insert(QStringLiteral("id"), idValue(user.id));
    record.insert(QStringLiteral("email"), user.email);
    record.insert(QStringLiteral("display_name"), user.displayName);
    QVariantMap root;
    root.insert(QStringLiteral("user"), record);
    return root;
}

HttpRoute page(const QByteArray& body)
{
    return HttpRoute::text(200, "<html><head><title>Travlen</title></head><body>" + body + "</body></html>",
                           QByteArrayLiteral("text/html; charset=utf-8"));
}

QString defaultFacebookExpiry()
{
    // Two hours from now, in UTC, as ISO text.
    return QDateTime::currentDateTimeUtc().addSecs(7200).toString(Qt::ISODate);
}

QString decoded(const QString& segment)
{
    // Decoding comes after the path is split, so a "%2F" inside a segment stays part of that
    // segment.
    return QUrl::fromPercentEncoding(segment.toLatin1());
}

QString xmlText(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // "&amp;" is replaced last, so "&amp;lt;" ends as the text "&lt;" and not as "<".
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

// The fields of a multipart/form-data body, by name (files as their bytes).
QMap<QString, QByteArray> formFields(const RecordedRequest& request)
{
    QMap<QString, QByteArray> fields;
    const QByteArray type = request.header("Content-Type");
    const int at = type.indexOf("boundary=");
    if (at < 0)
        return fields;
    // Skips the nine characters of "boundary="; a quoted boundary then loses its quotes below.
    QByteArray boundary = type.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    int pos = request.body.indexOf(delimiter);
    while (pos >= 0) {
        const int start = pos + delimiter.size();
        // A delimiter followed by "--" is the closing one, so parsing stops there.
        if (request.body.mid(start, 2) == "--")
            break;
        const int next = request.body.indexOf(delimiter, start);
        // A part with no delimiter after it is dropped.
        if (next < 0)
            break;
        QByteArray part = request.body.mid(start, next - start);
        // The CRLF after a delimiter and the one before the next belong to the framing, not to the
        // part's content.
        if (part.startsWith("\r\n"))
            part.remove(0, 2);
        if (part.endsWith("\r\n"))
            part.chop(2);
        // Headers end at the first blank line; a part without one is skipped.
        const int headEnd = part.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            const QByteArray head = part.left(headEnd);
            const QRegularExpression nameRe(QStringLiteral("name=\"([^\"]*)\""));
            const QRegularExpressionMatch match = nameRe.match(QString::fromUtf8(head));
            if (match.hasMatch())
                fields.insert(match.captured(1), part.mid(headEnd + 4));
        }
        pos = next;
    }
    return fields;
}
} // namespace

FakeMakerService::FakeMakerService(TestServer* server, QObject* parent)
    : QObject(parent), mServer(server), mState(std::make_shared<State>())
{
    const std::shared_ptr<State> state = mState;
    // Takes every request no other route on the server claims; the lambda's copy of the pointer
    // keeps the state alive with the route.
    mServer->setDefaultRoute(HttpRoute::handledBy([state](const RecordedRequest& request) -> HttpRoute {
        const QString path = QString::fromLatin1(request.path);
        const QByteArray method = request.method;
        // Empty segments are dropped, so "/v1//users/x/" and "/v1/users/x" split the same way.
        QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (QString& segment : segments)
            segment = decoded(segment);
        // Held to the end of the handler, so the users a request reads cannot change under it.
        QMutexLocker lock(&state->mutex);
        state->checkWire(request, false);

        // Own-service login: POST /v1/users/<id>
        if (segments.size() == 3 && segments.at(0) == QLatin1String("v1") && segments.at(1) == QLatin1String("users")
            && method == "POST") {
            // The body must be the whole login document and nothing else; the dot option lets id
            // or password span lines.
            const QRegularExpression body(QStringLiteral("^<User><id>(.*)</id><password>(.*)</password></User>$"),
                                          QRegularExpression::DotMatchesEverythingOption);
            const QRegularExpressionMatch match = body.match(QString::fromUtf8(request.body));
            if (!match.hasMatch())
                return rejected(422, "bad login document");
            const QString id = xmlText(match.captured(1));
            const QString password = xmlText(match.captured(2));
            const auto it = state->users.constFind(id);
            // The id is tried as a user id first, then as an e-mail, so either one logs in.
            const FakeUser* user = it != state->users.constEnd() ? &*it : state->userByEmail(id);
            if (!user || user->password != password)
                return rejected(401, "login refused");
            // Success is an empty 200 body.
            return HttpRoute::text(200, QByteArray());
        }

        // Auth token: POST /sessions/api_auth_token
        if (path == QLatin1String("/sessions/api_auth_token") && method == "POST") {
            // A body that is not JSON gives an empty map, so no user is found and the answer is
            // 401.
            const QVariantMap fields = QJsonDocument::fromJson(request.body).object().toVariantMap();
            const FakeUser* user = state->userByEmail(fields.value(QStringLiteral("email")).toString());
            if (!user || user->password != fields.value(QStringLiteral("password")).toString())
                return rejected(401, "bad e-mail or password");
            // Numbered by all tokens so far, including those from addToken: user 1000's first
            // token is "token-1000-1".
            const QString token = QStringLiteral("token-%1-%2").arg(user->id).arg(state->tokens.size() + 1);
            state->tokens.append(token);
            state->tokenEmails.insert(token, user->email);
            return HttpRoute::text(200, token.toUtf8());
        }

        // Facebook token exchange and log-out.
        if (segments.size() == 3 && segments.at(0) == QLatin1String("facebook")) {
            const QString loginId = segments.at(2);
            if (segments.at(1) == QLatin1String("access_token") && method == "GET") {
                QVariantMap answer;
                // An unknown login id is still a 200, with result "NO".
                if (!state->facebookTokens.contains(loginId)) {
                    answer.insert(QStringLiteral("result"), QStringLiteral("NO"));
                    return json(200, answer);
                }
                answer.insert(QStringLiteral("result"), QStringLiteral("OK"));
                answer.insert(QStringLiteral("access_token"), state->facebookTokens.value(loginId).first);
                answer.insert(QStringLiteral("token_expires"), state->facebookTokens.value(loginId).second);
                return json(200, answer);
            }
            if (segments.at(1) == QLatin1String("log_out") && method == "POST") {
                // The log-out is recorded and answered "OK" even when no token was held.
                state->facebookLogouts.append(loginId);
                state->facebookTokens.remove(loginId);
                QVariantMap answer;
                answer.insert(QStringLiteral("result"), QStringLiteral("OK"));
                return json(200, answer);
            }
        }
        if (path == QLatin1String("/facebook_callback") && (method == "GET" || method == "POST")) {
            // GET carries the fields in the query, POST in a form body.
            const QUrlQuery query(QString::fromLatin1(method == "GET" ? request.query : request.body));
            const QString loginId = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
            const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
            if (loginId.isEmpty() || code.isEmpty())
                return rejected(422, "no state or code");
            // Code "fb-code-1" becomes token "fb-token-for-fb-code-1", so a test can tell which
            // dialog round produced a token.
            const QString token = QStringLiteral("fb-token-for-%1").arg(code);
            state->facebookTokens.insert(loginId, qMakePair(token, defaultFacebookExpiry()));
            // Sends the browser to the welcome page.
            return HttpRoute::redirect(302, "/");
        }

        // The pages of the sign-in flows.
        if (method == "GET" && path == QLatin1String("/"))
            return page("<h1>Travlen</h1><p>Welcome back.</p>");
        if (method == "GET" && path == QLatin1String("/oauth/failure"))
            return page("<h1>Sign-in failure</h1><p>The account was not linked.</p>");
        if (method == "GET" && path == QLatin1String("/dialog/oauth")) {
            // With refusal set, the dialog skips the redirect to the client and sends the browser
            // to the failure page instead.
            if (state->facebookRefuses)
                return HttpRoute::redirect(302, "/oauth/failure");
            const QUrlQuery query(QString::fromLatin1(request.query));
            const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
            const QString loginId = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
            if (redirect.isEmpty())
                return rejected(422, "no redirect_uri");
            QUrl target(redirect);
            QUrlQuery answer;
            // Each dialog call gets a fresh code number, since the counter is never reset.
            answer.addQueryItem(QStringLiteral("code"), QStringLiteral("fb-code-%1").arg(++state->facebookCodes));
            answer.addQueryItem(QStringLiteral("state"),
                                QString::fromLatin1(QUrl::toPercentEncoding(loginId)));
            target.setQuery(answer);
            return HttpRoute::redirect(302, target.toEncoded());
        }
        if (method == "GET" && path == QLatin1String("/facebook/signin.json")) {
            // Answers 404 until setFacebookSigninUser names an existing user.
            if (!state->users.contains(state->facebookSigninUser))
                return rejected(404, "no such user");
            return json(200, userRecord(state->users.value(state->facebookSigninUser)));
        }

        // Auto-login: GET /sessions/auth_token_login?email=&auth_token=&destination=
        if (path == QLatin1String("/sessions/auth_token_login") && method == "GET") {
            const QUrlQuery query(QString::fromLatin1(request.query));
            const QString token = query.queryItemValue(QStringLiteral("auth_token"), QUrl::FullyDecoded);
            const QString email = query.queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded);
            // The token must have been issued and belong to this e-mail, compared
            // case-insensitively.
            if (!state->tokenEmails.contains(token)
                || state->tokenEmails.value(token).compare(email, Qt::CaseInsensitive) != 0)
                return rejected(401, "bad auth token");
            // Success is a redirect to the destination the query asked for.
            return HttpRoute::redirect(
                302, query.queryItemValue(QStringLiteral("destination"), QUrl::FullyDecoded).toUtf8());
        }

        // Password reset: POST /sessions/api_reset_password/<id>.json
        if (segments.size() == 3 && segments.at(0) == QLatin1String("sessions")
            && segments.at(1) == QLatin1String("api_reset_password") && method == "POST") {
            QString id = segments.at(2);
            // "1000.json" becomes id "1000"; a segment without the suffix is used unchanged.
            id.chop(id.endsWith(QLatin1String(".json")) ? 5 : 0);
            // The multipart field must be exactly "yes".
            if (formFields(request).value(QStringLiteral("is_authorized")) != "yes")
                return rejected(422, "not authorized");
            if (!state->users.contains(id))
                return rejected(404, "no such user");
            // Recorded only after both checks pass, so resetRequests() lists only accepted resets.
            state->resets.append(id);
            return json(200, QVariantMap());
        }

        // Sign-up: POST /users.json
        if (path == QLatin1String("/users.json") && method == "POST") {
            const QMap<QString, QByteArray> fields = formFields(request);
            FakeUser user;
            user.email = QString::fromUtf8(fields.value(QStringLiteral("user[email]")));
            user.displayName = QString::fromUtf8(fields.value(QStringLiteral("user[display_name]")));
            user.password = QString::fromUtf8(fields.value(QStringLiteral("user[password]")));
            // An e-mail already used, in any letter case, refuses the sign-up.
            if (user.email.isEmpty() || user.password.isEmpty() || state->userByEmail(user.email))
                return rejected(422, "account not made");
            // The id is taken only after the checks, so a refused sign-up uses up no number.
            user.id = QString::number(state->nextUserId++);
            state->users.insert(user.id, user);
            return json(200, userRecord(user));
        }

        // User look-up: GET /users/api_find_by_email/<e>.json
        if (segments.size() == 3 && segments.at(0) == QLatin1String("users")
            && segments.at(1) == QLatin1String("api_find_by_email") && method == "GET") {
            QString email = segments.at(2);
            email.chop(email.endsWith(QLatin1String(".json")) ? 5 : 0);
            email.replace(QLatin1String("00REPLACEWITHAHYPHEN00"), QLatin1String("-"));
            email.replace(QLatin1String("00REPLACEWITHANUNDERSCORE00"), QLatin1String("_"));
            const FakeUser* user = state->userByEmail(email);
            if (!user)
                return rejected(404, "no such user");
            return json(200, userRecord(*user));
        }

        // The JSON web API.
        if (segments.size() == 2 && (segments.at(0) == QLatin1String("users") || segments.at(0) == QLatin1String("assets")
                                     || segments.at(0) == QLatin1String("stories"))
            && segments.at(1).endsWith(QLatin1String(".json"))) {
            // The id is the segment without its ".json" suffix.
            const QString id = segments.at(1).left(segments.at(1).size() - 5);
            if (segments.at(0) == QLatin1String("users")) {
                // User records answer only GET; any other method is treated as an unknown user.
                if (method != "GET" || !state->users.contains(id))
                    return rejected(404, "no such user");
                return json(200, userRecord(state->users.value(id)));
            }
            if (segments.at(0) == QLatin1String("assets")) {
                // Assets answer the same to every method and are never changed.
                if (!state->assets.contains(id))
                    return rejected(404, "no such asset");
                QVariantMap root;
                root.insert(QStringLiteral("asset"), state->assets.value(id));
                return json(200, root);
            }
            if (!state->stories.contains(id))
                return rejected(404, "no such story");
            // A PUT merges the top-level keys of its "story" object over the stored story; keys it
            // leaves out stay, and other methods just read it.
            if (method == "PUT") {
                const QVariantMap changes = QJsonDocument::fromJson(request.body)
                                                .object()
                                                .value(QStringLiteral("story"))
                                                .toObject()
                                                .toVariantMap();
                QVariantMap& story = state->stories[id];
                for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
                    story.insert(it.key(), it.value());
            }
            return json(200, state->stories.value(id));
        }
        if (segments.size() == 3 && segments.at(0) == QLatin1String("users")
            && segments.at(2) == QLatin1String("services.json") && method == "GET") {
            if (!state->users.contains(segments.at(1)))
                return rejected(404, "no such user");
            QVariantMap services;
            // Only the service map is sent, without the user record around it.
            const FakeUser& user = state->users[segments.at(1)];
            for (auto it = user.services.constBegin(); it != user.services.constEnd(); ++it)
                services.insert(it.key(), it.value());
            return json(200, services);
        }
        if (segments.size() == 4 && segments.at(0) == QLatin1String("users")
            && segments.at(2) == QLatin1String("third_party") && method == "DELETE") {
            if (!state->users.contains(segments.at(1)))
                return rejected(404, "no such user");
            // The request is recorded even when that service was not linked; removing an absent
            // key changes nothing.
            state->unlinks.append(UnlinkRequest{segments.at(1), segments.at(3)});
            state->users[segments.at(1)].services.remove(segments.at(3));
            return json(200, QVariantMap());
        }
        // Anything not matched above falls through to a 404.
        return rejected(404, "unknown request");
    }));
}

// The state may outlive this object, since the route on the server still holds its own pointer.
FakeMakerService::~FakeMakerService() = default;

QString FakeMakerService::baseUrl() const
{
    return mServer->baseUrl();
}

void FakeMakerService::addUser(const FakeUser& user)
{
    QMutexLocker lock(&mState->mutex);
    // A user with an existing id replaces the old record.
    mState->users.insert(user.id, user);
}

bool FakeMakerService::hasUser(const QString& id) const
{
    QMutexLocker lock(&mState->mutex);
    return mState->users.contains(id);
}

FakeUser FakeMakerService::user(const QString& id) const
{
    QMutexLocker lock(&mState->mutex);
    // An unknown id gives a default FakeUser.
    return mState->users.value(id);
}

void FakeMakerService::addAsset(const QString& id, const QVariantMap& asset)
{
    QMutexLocker lock(&mState->mutex);
    mState->assets.insert(id, asset);
}

QVariantMap FakeMakerService::asset(const QString& id) const
{
    QMutexLocker lock(&mState->mutex);
    return mState->assets.value(id);
}

void FakeMakerService::addStory(const QString& id, const QVariantMap& story)
{
    QMutexLocker lock(&mState->mutex);
    mState->stories.insert(id, story);
}

QVariantMap FakeMakerService::story(const QString& id) const
{
    QMutexLocker lock(&mState->mutex);
    return mState->stories.value(id);
}

QStringList FakeMakerService::issuedTokens() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->tokens;
}

void FakeMakerService::addToken(const QString& email, const QString& token)
{
    QMutexLocker lock(&mState->mutex);
    // These tokens count toward the numbering of tokens issued later.
    mState->tokens.append(token);
    mState->tokenEmails.insert(token, email);
}

QStringList FakeMakerService::resetRequests() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->resets;
}

QList<UnlinkRequest> FakeMakerService::unlinkRequests() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->unlinks;
}

void FakeMakerService::setFacebookToken(const QString& loginId, const QString& token, const QString& expires)
{
    QMutexLocker lock(&mState->mutex);
    // An empty expiry means two hours from now.
    mState->facebookTokens.insert(loginId, qMakePair(token, expires.isEmpty() ? defaultFacebookExpiry() : expires));
}

QString FakeMakerService::facebookToken(const QString& loginId) const
{
    QMutexLocker lock(&mState->mutex);
    // An unknown login id gives an empty token.
    return mState->facebookTokens.value(loginId).first;
}

void FakeMakerService::clearFacebookTokens()
{
    QMutexLocker lock(&mState->mutex);
    mState->facebookTokens.clear();
}

QStringList FakeMakerService::facebookLogouts() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->facebookLogouts;
}

void FakeMakerService::setFacebookDialogRefuses(bool refuse)
{
    QMutexLocker lock(&mState->mutex);
    mState->facebookRefuses = refuse;
}

void FakeMakerService::setFacebookSigninUser(const QString& id)
{
    QMutexLocker lock(&mState->mutex);
    mState->facebookSigninUser = id;
}

void FakeMakerService::setFault(const QString& path, const HttpRoute& route)
{
    const std::shared_ptr<State> state = mState;
    // The wire check runs under the lock, and the lock is dropped before the fault's handler runs,
    // so that handler can call back into this object without blocking on the non-recursive mutex.
    mServer->setRoute(path, HttpRoute::handledBy([state, route](const RecordedRequest& request) {
        {
            QMutexLocker lock(&state->mutex);
            state->checkWire(request, true);
        }
        // A fault with a handler computes its answer per request; otherwise the fixed route itself
        // is the answer.
        return route.handler ? route.handler(request) : route;
    }));
}

void FakeMakerService::clearFaults()
{
    mServer->clearRoutes();
}

HttpRoute FakeMakerService::notJson()
{
    // A 200 whose body is HTML, for clients that expect JSON.
    return HttpRoute::text(200, QByteArrayLiteral("<html><body>Service busy</body></html>"),
                           QByteArrayLiteral("text/html"));
}

HttpRoute FakeMakerService::jsonArray()
{
    // Valid JSON, but an array at the top level rather than an object.
    return HttpRoute::text(200, QByteArrayLiteral("[{\"id\":1}]"), QByteArrayLiteral("application/json"));
}

void FakeMakerService::setSigner(const WireSigner& signer)
{
    QMutexLocker lock(&mState->mutex);
    // Affects checks of requests that arrive from now on; violations already recorded stay.
    mState->wireCheck.setSigner(signer);
}

void FakeMakerService::setExpectedUserAgent(const QByteArray& userAgent)
{
    QMutexLocker lock(&mState->mutex);
    mState->wireCheck.setUserAgent(userAgent);
}

QList<WireViolation> FakeMakerService::wireViolations() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->violations;
}

void FakeMakerService::clearWireViolations()
{
    QMutexLocker lock(&mState->mutex);
    mState->violations.clear();
}

void FakeMakerService::addRoute(const QByteArray& method, const QString& path, const HttpRoute& route)
{
    mServer->setRoute(method, path, route);
}
} // namespace MwTest
