#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRegExpValidator>
#include <QString>
#include <QVariant>

#include <QPointer>

#include <SignInVerdict.h>

#include <memory>

class QLabel;
class QLineEdit;
class QNetworkReply;
class QWidget;
class VBusyWait;
class VHttp;
class VSpinnerWidget;

// What the sign-in forms share: the e-mail check, the input rules, the
// site's domain in their texts, the connection-error box and the web
// requests they send to the maker's site (user look-up, sign-up, password
// reset).
namespace SignInWeb
{
// The e-mail pattern; only a text that matches it as a whole is an e-mail.
extern const char kEmailPattern[];

// The input errors the forms raise, numbered as the forms number them.
enum InputError_t
{
    kInputEmailInvalid = 0,
    kInputEmailEmpty = 2,
    kInputUsernameInvalid = 4,
    kInputUsernameEmpty = 5,
    kInputPasswordTooShort = 6,
    kInputPasswordEmpty = 7,
    kInputValid = -1
};

// Sets the validator to the e-mail pattern.
void initEmailValidator(QRegExpValidator& validator);
// The first rule the input breaks, in the order e-mail, user name (only
// when checkUsername), password; kInputValid when none. Nothing is trimmed.
InputError_t checkInput(const QRegExpValidator& emailValidator, bool checkUsername, const QString& email,
                        const QString& password, const QString& username);

// The text of an input error (0 to 7) in the caller's translation context;
// signUpPage picks the sign-up wording of a short password. Empty for other
// values.
QString inputErrorText(int error, bool signUpPage, const char* context);
// Shows text in the error label, stops the spinner and gives the marked
// edits the invalid style.
void showInlineError(QLabel* label, VSpinnerWidget* spinner, const QString& text, const QList<QLineEdit*>& marked,
                     const QString& invalidStyle);

// The domain of the maker's site as the texts show it ("TravlenSiteDomain"),
// and the same with a capital initial.
QString siteDomain();
QString capitalisedSiteDomain();

// Whether error is one of the input errors above: a typing mistake, found
// before anything is sent.
bool isInputError(int error);
// Whether a failed attempt is told in the connection-error box rather than
// under the fields: only an attempt that went out while the program knows
// that it has no connection. A typing mistake is named under its field, an
// attempt that the service answered with a failure of its own (5xx) is
// named as that failure, and a connection not yet known is not a missing
// one.
bool reportsMissingConnection(int error);
// The text of a request that the service answered with a failure of its
// own (5xx): it names the service (as the forms show it) and asks to try
// again later; translated in the caller's context.
QString serviceFailedText(const QString& serviceName, const char* context);
// The warning that no Internet connection is recorded, over parent, its
// texts translated in the caller's context. When the last attempt failed on
// the server's certificate, it says instead that the identity of site could
// not be verified.
void showConnectionErrorBox(QWidget* parent, const char* context, const QString& site);
// Tells the user, over parent, that the service accepted the sign-in but
// this computer could not keep it: it serves until the program ends.
void showNotSavedBox(QWidget* parent, const char* context);

// The e-mail as one path segment of the look-up: "%" as "%25", then "@",
// ".", "+" percent-encoded and "-", "_" as the site's replacement tokens.
QString escapedEmailForPath(const QString& email);

// One web request of the sign-in forms, sent with VHttp and waited for in an
// event loop of its own that the reply's end quits. The wait is bounded by
// the request time-out ("TravlenComResponseTimeout"); events keep running
// meanwhile. One object sends one request.
class Request
{
public:
    enum Outcome_t
    {
        Succeeded, // ended without a network error (HTTP statuses of 400 and above are errors)
        Failed,
        TimedOut
    };

    Request();
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // The busy state of the dialog that waits: the user's cancel aborts the
    // request (its outcome is then Failed, and the wait reports the cancel).
    void setBusyWait(VBusyWait* wait);

    // A form field of the POST, in order.
    void addField(const QString& name, const QString& value);
    Outcome_t get(const QString& url);
    Outcome_t post(const QString& url);

    Outcome_t outcome() const { return mOutcome; }
    // The user's cancel of the busy wait ended the request (or kept it from
    // being sent).
    bool cancelled() const { return mCancelled; }
    // What the reply's status says: Accepted for a reply of status 2xx that
    // ended without error, Refused for the service's refusal (a judgement
    // status of 400 and above, see SignInVerdict::isJudgement), NoVerdict
    // for anything else: no reply, a redirect (what a captive portal
    // sends), a server failure or a cancel. Whether the body is the
    // service's own answer is for the caller to judge (readJson).
    SignInVerdict::Verdict_t statusVerdict() const;
    // The body as JSON; false when it is not JSON text.
    bool readJson(QVariant* value) const;
    int httpStatus() const;
    // Whether the user's proxy refused its sign-in for the request
    // (SignInVerdict::isProxyRefusal).
    bool proxyRefused() const;
    // Whether the server's certificate was refused (not after a cancel).
    bool certificateRefused() const;
    // The reply's body up to its first zero byte.
    QByteArray body() const;

private:
    Outcome_t wait(QNetworkReply* reply);

    std::unique_ptr<VHttp> mHttp;
    QPointer<VBusyWait> mBusyWait;
    Outcome_t mOutcome = Failed;
    bool mCancelled = false;
};

// What the look-up by e-mail learned.
struct UserLookup
{
    // Accepted: the service's user record with an id; Refused: the service
    // knows no such user (a refusal, or its user record without an id);
    // NoVerdict: no answer of the service's own (no reply, a redirect, a
    // server failure, a page that is not its user record).
    SignInVerdict::Verdict_t verdict = SignInVerdict::NoVerdict;
    int httpStatus = 0;     // of the answer; 0 when none came
    bool proxyRefused = false; // the user's proxy refused its sign-in
    bool certificateRefused = false; // the certificate of the service's server was refused
    bool cancelled = false; // the user cancelled the wait
    QString id;
    QString displayName;

    bool found() const { return verdict == SignInVerdict::Accepted; }
};

// Looks the user up by e-mail at "UserIdFromEmailUrl" and waits for the
// answer (abandoned when the user cancels the wait, if one is given).
UserLookup lookUpUser(const QString& email, VBusyWait* wait = nullptr);

// The service's user record in a reply's JSON (an object with a "user"
// object); false, with empty texts, when the value holds none.
bool readUserRecord(const QVariant& json, QString* id, QString* displayName);
} // namespace SignInWeb
