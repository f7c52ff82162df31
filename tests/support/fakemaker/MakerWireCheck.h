#pragma once

// The byte-level checks of the requests that reach the fake of the maker's
// web service. For each request it works out on its own what the program is
// to send (request line, headers, body, "Authorization" header with its
// HMAC-SHA1 signature) and reports every departure as a violation: the
// request, the rule it breaks and the byte offset in the raw request.
//
// Request kinds and what they carry:
//
//   own-service login   POST /v1/users/<id>: User-Agent, Content-Length, no
//                       content type, body "<User><id>…</id><password>…
//                       </password></User>" with XML-escaped values
//   JSON web API        GET /users|/assets|/stories/<id>.json,
//                       GET /users/<id>/services.json,
//                       DELETE /users/<id>/third_party/<name>:
//                         "Content-Type: text/xml", "Accept: */*",
//                         "Accepts: application/json", signed ids;
//                       PUT …/<id>.json with a JSON body, POST
//                       /sessions/api_auth_token: "application/json", the
//                         same Accept headers, Content-Length, an ASCII JSON
//                         object (compact, keys ascending);
//                       PUT …/<id>.json multipart: a boundary of 27 "-" and
//                         digits, no Accept headers, fields then files
//   user look-up        GET /users/api_find_by_email/<e>.json: "Accepts",
//                       the e-mail escaping with its two "00REPLACEWITH…00"
//                       tokens ("%" written "%25")
//   sign-up, reset      POST /users.json, /sessions/api_reset_password/<id>
//                       .json: the multipart form of the HTTP request object,
//                       fields in their order, UTF-8 values
//   auto-login          GET /sessions/auth_token_login: the query keys email,
//                       auth_token, destination in order, values encoded
//   Facebook token      GET /facebook/access_token/<login id>, POST
//                       /facebook/log_out/<login id> without body: the JSON
//                       headers and "X-TNL-Authorization: consumer=MW36,
//                       signature=<SHA-1 hex of key, login id and time>,
//                       timestamp=<yyyyMMddHHmmss>,signature-method=HMAC-SHA-1"
//                       for the Facebook key and the clock of the signer
//   browser pages       the OAuth pages, the Facebook callback and the site's
//                       pages, which a web view opens with headers of its
//                       own: not checked
//
// Ids and service names travel as percent-encoded path segments; a
// percent-encoded unreserved character counts as the plain one. Every other
// byte is compared as it stands. The transport headers that the HTTP stack
// adds itself (Host, Connection, Accept-Encoding, Accept-Language) may come
// with any value; any further header is a violation.
//
// Rules: "request-line", "request" (no such request), "path", "query",
// "lookup-escape", "header-syntax", one per expected header ("content-type",
// "accept", "accepts", "authorization", "user-agent", "content-length"),
// "unexpected-header", "signature" (not the HMAC of the signed text),
// "signed-text" (the HMAC of the text with its spaces kept), "facebook-
// authorization" (the X-TNL-Authorization value), "login-body",
// "json-body", "multipart", "form-fields", "body". Each body rule reports
// its first departure only, so one fault gives one violation.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace MwTest
{
struct RecordedRequest;

struct WireViolation
{
    QByteArray request; // the request line, without its line end
    QByteArray rule;    // for example "accepts", "signature", "multipart"
    int offset = -1;    // byte offset in the raw request
    QString detail;

    QString toString() const;
};

// What the "Authorization" header of a signed request carries: the
// signature under key, then "auth_token: ", then "username: ". A part whose
// value is empty is left out; with none, no header is sent.
struct WireSigner
{
    QByteArray key; // Latin-1 bytes of the signing key
    QString authToken;
    QString userId;
    // The Facebook requests' key, and the time (UTC) their signature is
    // made at; an invalid time: any time within the timestamp's form.
    QByteArray facebookKey;
    QDateTime facebookTime;
};

class MakerWireCheck
{
public:
    enum Kind {
        UnknownRequest,
        Login,
        GetObject,    // a user, an asset or a story
        GetServices,
        UnlinkService,
        PutJson,      // a story or auto-share flags
        PutMultipart, // an asset thumbnail
        AuthToken,
        LookUp,
        SignUp,
        ResetPassword,
        AutoLogin,
        FacebookToken,  // the exchange and the log-out
        BrowserPage     // not checked
    };

    void setSigner(const WireSigner& signer) { mSigner = signer; }
    // The exact "User-Agent" value expected; empty: any non-empty value.
    void setUserAgent(const QByteArray& userAgent) { mUserAgent = userAgent; }

    // The kind by method and path (and, for a PUT, by its content type).
    static Kind kindOf(const RecordedRequest& request);
    // The violations of one request; an unknown request is one violation.
    QList<WireViolation> check(const RecordedRequest& request) const;

private:
    WireSigner mSigner;
    QByteArray mUserAgent;
};
} // namespace MwTest
