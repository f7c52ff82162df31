#pragma once

// A fake of the maker's web service on the loopback test server, for tests
// of the accounts and web-connect code and for manual runs of the program
// pointed at it. It keeps a small state that tests seed and read, and
// answers at the paths of the built-in default settings:
//
//   POST   /v1/users/<id>                        own-service login (XML body)
//   GET    /users/<id>.json                      a user, under "user"
//   GET    /users/<id>/services.json             linked services, keyed by name
//   DELETE /users/<id>/third_party/<name>        unlink a service
//   GET    /assets/<id>.json, PUT                an asset, under "asset"
//   GET    /stories/<id>.json, PUT               a story, keys at the top level
//   POST   /sessions/api_auth_token              the token alone as the body
//   GET    /users/api_find_by_email/<e>.json     user look-up by e-mail
//   POST   /users.json                           sign-up (multipart form)
//   POST   /sessions/api_reset_password/<id>.json password reset
//   GET    /sessions/auth_token_login?email=&auth_token=&destination=  auto-login
//   GET    /facebook/access_token/<login id>     Facebook token exchange
//   POST   /facebook/log_out/<login id>          Facebook log-out
//   GET|POST /facebook_callback?code=&state=     takes Facebook's OAuth answer
//                                                for the login id in state,
//                                                then on to the home page "/"
//
// and the pages a web view passes through in the sign-in flows:
//
//   GET    /                                     the site's home page
//   GET    /dialog/oauth?...&redirect_uri=&state= Facebook's OAuth dialog:
//                                                on to redirect_uri with a code
//                                                and the state, or (refusing)
//                                                to /oauth/failure
//   GET    /oauth/failure                        a page saying "failure"
//   GET    /facebook/signin.json                 the account of the Facebook
//                                                sign-in, under "user"
//
// Rejected requests get 401 (bad credentials), 404 (unknown object) or 422
// (a form that cannot be taken). A scripted fault for one path replaces the
// answer: any HttpRoute of the test server (status, delay, silent(),
// closeEarly()), or notJson() and jsonArray(). Routes that later tests need
// are added with addRoute(); they win over the built-in ones.
//
// Every request that reaches a built-in route or a scripted fault is also
// checked byte for byte (MakerWireCheck): tests give the signing key, token
// and user id with setSigner() and assert that wireViolations() is empty.

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

#include "MakerWireCheck.h"
#include "MwTestServer.h"

namespace MwTest
{
struct FakeUser
{
    QString id;
    QString email;
    QString displayName;
    QString password;
    // Further members of the user record ("salt", "crypted_password",
    // "remember_token", "reset_password_token", ...), sent as they are.
    QVariantMap secrets;
    // Linked services, keyed by service name: "service_name", "username",
    // "icon", "auth_url", "status", "status_text".
    QMap<QString, QVariantMap> services;
};

struct UnlinkRequest
{
    QString userId;
    QString serviceName;
};

class FakeMakerService : public QObject
{
    Q_OBJECT

public:
    // Installs its routes on the server (started or not); the server must
    // outlive the fake.
    explicit FakeMakerService(TestServer* server, QObject* parent = nullptr);
    ~FakeMakerService() override;

    TestServer* server() const { return mServer; }
    // The server's base URL, to which the default paths are appended.
    QString baseUrl() const;

    void addUser(const FakeUser& user);
    bool hasUser(const QString& id) const;
    FakeUser user(const QString& id) const;
    void addAsset(const QString& id, const QVariantMap& asset);
    QVariantMap asset(const QString& id) const;
    void addStory(const QString& id, const QVariantMap& story);
    QVariantMap story(const QString& id) const;

    // Tokens issued by the auth-token request, in order.
    QStringList issuedTokens() const;
    void addToken(const QString& email, const QString& token);
    QStringList resetRequests() const;
    QList<UnlinkRequest> unlinkRequests() const;

    // Facebook: the token the exchange hands out for a login id (none: the
    // exchange answers "result":"NO"); expires is the "token_expires" text.
    void setFacebookToken(const QString& loginId, const QString& token, const QString& expires = QString());
    QString facebookToken(const QString& loginId) const;
    void clearFacebookTokens();
    // The login ids of the log-outs, in order.
    QStringList facebookLogouts() const;
    // The OAuth dialog's stand-in sends the browser to the failure page.
    void setFacebookDialogRefuses(bool refuse);
    // The user whose record /facebook/signin.json returns.
    void setFacebookSigninUser(const QString& id);

    // Answers every request for the path with route instead (until cleared).
    void setFault(const QString& path, const HttpRoute& route);
    // Ends every fault, and the routes added with addRoute().
    void clearFaults();
    static HttpRoute notJson();
    static HttpRoute jsonArray();

    // A route of a later request kind; it wins over the built-in ones. Its
    // requests are not checked here.
    void addRoute(const QByteArray& method, const QString& path, const HttpRoute& route);

    // What signed requests carry in their "Authorization" header (nothing
    // until set: then no request may carry one).
    void setSigner(const WireSigner& signer);
    // The exact "User-Agent" value requests must carry; empty: any value.
    void setExpectedUserAgent(const QByteArray& userAgent);
    // The departures from the expected wire form, in arrival order.
    QList<WireViolation> wireViolations() const;
    void clearWireViolations();

    struct State;

private:
    TestServer* mServer;
    std::shared_ptr<State> mState;
};
} // namespace MwTest
