/*
 * Implements the helpers shared by the sign-in forms: input checks and their texts, the site
 * domain, the error boxes and one blocking web request. Request sends through VHttp and waits in a
 * local event loop. The reply's end, its destruction, the user's cancel or a guard timer quits
 * that loop, and the outcome is then classified. statusVerdict, httpStatus and the refusal flags
 * read the ended request. lookUpUser builds its URL from the escaped e-mail, runs one Request, and
 * turns an Accepted status into NoVerdict or Refused unless the body is the service's user record
 * with an id.
 */
#include "SignInWeb.h"

#include <JsonObjectRecords.h>
#include <QsLog.h>
#include <SignInVerdict.h>
#include <TravlenApplication.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VBusyWait.h>
#include <VHttp.h>
#include <VJson.h>
#include <VModalResponder.h>
#include <VSpinnerWidget.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>

namespace SignInWeb
{
const char kEmailPattern[] = "\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,20}\\b";

namespace
{
const char kDefaultSiteDomain[] = "travlen.example";
// How much longer than the request's own time-out a wait may last before it
// stops by itself (the time-out ends the reply well before).
const int kWaitGuardMs = 5000;
} // namespace

void initEmailValidator(QRegExpValidator& validator)
{
    validator.setRegExp(QRegExp(QLatin1String(kEmailPattern), Qt::CaseSensitive, QRegExp::RegExp));
}

InputError_t checkInput(const QRegExpValidator& emailValidator, bool checkUsername, const QString& email,
                        const QString& password, const QString& username)
{
    // An empty address is checked before the pattern so that it gets its own error, 2 rather than
    // 0.
    if (email.isEmpty())
        return kInputEmailEmpty;
    QString candidate = email;
    int position = 0;
    if (emailValidator.validate(candidate, position) != QValidator::Acceptable)
        return kInputEmailInvalid;
    if (checkUsername) {
        if (username.isEmpty())
            return kInputUsernameEmpty;
        // size counts UTF-16 units; "a1" passes both rules, while "12" fails for having no letter.
        if (username.size() < 2)
            return kInputUsernameInvalid;
        bool letter = false;
        for (const QChar c : username)
            letter = letter || c.isLetter();
        if (!letter)
            return kInputUsernameInvalid;
    }
    if (password.isEmpty())
        return kInputPasswordEmpty;
    // "abcde" gives kInputPasswordTooShort; "abcdef" passes.
    if (password.size() < 6)
        return kInputPasswordTooShort;
    return kInputValid;
}

QString inputErrorText(int error, bool signUpPage, const char* context)
{
    switch (error) {
    case kInputEmailInvalid:
        return QCoreApplication::translate(context, "Please enter a valid email address.");
    // 1 and 3 are not InputError_t values but numbers the forms use for an address or name already
    // taken; isInputError does not count them.
    case 1:
        return QCoreApplication::translate(context, "That email is already in use.");
    case kInputEmailEmpty:
        return QCoreApplication::translate(context, "Please enter an email address.");
    case 3:
        return QCoreApplication::translate(context, "That username is already in use.");
    case kInputUsernameInvalid:
        return QCoreApplication::translate(context, "Must be at least 2 characters long and include at least one letter.");
    case kInputUsernameEmpty:
        return QCoreApplication::translate(context, "Please enter a username.");
    case kInputPasswordTooShort:
        return signUpPage ? QCoreApplication::translate(context, "Be sneaky. At least 6 characters.")
                          : QCoreApplication::translate(context, "A password must be at least 6 characters.");
    case kInputPasswordEmpty:
        return QCoreApplication::translate(context, "Please choose a password.");
    default:
        return QString();
    }
}

void showInlineError(QLabel* label, VSpinnerWidget* spinner, const QString& text, const QList<QLineEdit*>& marked,
                     const QString& invalidStyle)
{
    // The spinner stops and the text shows; edits not in marked keep their style.
    spinner->stop();
    label->setText(text);
    label->show();
    for (QLineEdit* edit : marked)
        edit->setStyleSheet(invalidStyle);
}

QString siteDomain()
{
    const QString domain =
        VAppSettings::applicationValue(QStringLiteral("TravlenSiteDomain"), QLatin1String(kDefaultSiteDomain)).toString();
    // An empty setting also falls back to the default domain, so the result is never empty.
    return domain.isEmpty() ? QLatin1String(kDefaultSiteDomain) : domain;
}

QString capitalisedSiteDomain()
{
    QString domain = siteDomain();
    // siteDomain never returns an empty text, so index 0 exists; only the first character changes.
    domain[0] = domain.at(0).toUpper();
    return domain;
}

bool isInputError(int error)
{
    switch (error) {
    case kInputEmailInvalid:
    case kInputEmailEmpty:
    case kInputUsernameInvalid:
    case kInputUsernameEmpty:
    case kInputPasswordTooShort:
    case kInputPasswordEmpty:
        return true;
    default:
        return false;
    }
}

bool reportsMissingConnection(int error)
{
    // An input error never counts; any other error does only while the program has recorded no
    // connection and neither the service-failure nor the proxy-refusal state is set.
    return !isInputError(error) && VApplication::internetMissing() && !SignInVerdict::serviceFailed()
           && !SignInVerdict::proxyRefused();
}

void showNotSavedBox(QWidget* parent, const char* context)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate(context, "Sign-in not saved"),
                    QCoreApplication::translate(context,
                                                "You are signed in, but your sign-in could not be saved on this "
                                                "computer. You will be asked to sign in again the next time you "
                                                "start the program."),
                    QMessageBox::Ok, parent);
    VModalResponder::exec(box);
}

QString serviceFailedText(const QString& serviceName, const char* context)
{
    return QCoreApplication::translate(context, "%1 is failing at the moment. Please try again later.")
        .arg(serviceName);
}

void showConnectionErrorBox(QWidget* parent, const char* context, const QString& site)
{
    // The certificate case takes precedence and returns before the connection box is built.
    if (SignInVerdict::certificateRefused()) {
        // The site was reached, but could not prove who it is.
        QMessageBox box(QMessageBox::Warning, QCoreApplication::translate(context, "Site Not Verified"),
                        SignInVerdict::certificateRefusedText(site), QMessageBox::Ok, parent);
        VModalResponder::exec(box);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QCoreApplication::translate(context, "Connection error"),
                    QCoreApplication::translate(
                        context, "No internet connection is detected, please verify your connectivity and try again."),
                    QMessageBox::Ok, parent);
    VModalResponder::exec(box);
}

QString escapedEmailForPath(const QString& email)
{
    QString escaped = email;
    // "%" is replaced first, so the "%" signs added by later replacements are not escaped again:
    // "a.b@c" becomes "a%2Eb%40c".
    escaped.replace(QLatin1Char('%'), QLatin1String("%25"));
    escaped.replace(QLatin1Char('@'), QLatin1String("%40"));
    escaped.replace(QLatin1Char('.'), QLatin1String("%2E"));
    escaped.replace(QLatin1Char('+'), QLatin1String("%2B"));
    escaped.replace(QLatin1Char('-'), QLatin1String("00REPLACEWITHAHYPHEN00"));
    escaped.replace(QLatin1Char('_'), QLatin1String("00REPLACEWITHANUNDERSCORE00"));
    return escaped;
}

// --- one request ---

Request::Request() : mHttp(new VHttp)
{
    // This is the same time-out that the wait's guard timer extends by kWaitGuardMs.
    mHttp->setTimeout(TravlenApplication::travlenComResponseTimeoutMs());
    // In test runs, a redacted dump (readable by the user only) in the
    // program's data folder.
    if (VAppSettings::applicationValue(QStringLiteral("IsTestRun"), false).toBool()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // The dump path is set only when the folder exists or could be made; otherwise it stays
        // unset.
        if (!folder.isEmpty() && QDir().mkpath(folder))
            mHttp->mDumpFilePath = folder + QStringLiteral("/VHttpPostDump.txt");
    }
}

Request::~Request() = default;

void Request::setBusyWait(VBusyWait* wait)
{
    mBusyWait = wait;
}

void Request::addField(const QString& name, const QString& value)
{
    mHttp->addField(name, value);
}

Request::Outcome_t Request::get(const QString& url)
{
    if (mBusyWait && mBusyWait->isCancelled()) {
        mCancelled = true; // nothing is sent after the user's cancel
        return mOutcome = Failed;
    }
    return wait(mHttp->sendGet(url));
}

Request::Outcome_t Request::post(const QString& url)
{
    // As in get, a cancel made before sending marks the request cancelled and Failed, and nothing
    // is sent.
    if (mBusyWait && mBusyWait->isCancelled()) {
        mCancelled = true;
        return mOutcome = Failed;
    }
    return wait(mHttp->sendPost(url));
}

Request::Outcome_t Request::wait(QNetworkReply* reply)
{
    bool guardExpired = false;
    // A null or already finished reply needs no loop; the outcome is read from VHttp directly.
    if (reply && !reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // destroyed also quits, so a reply deleted without finishing does not keep the loop
        // running until the guard fires.
        QObject::connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
        // The user's cancel aborts the request, which ends the reply.
        if (mBusyWait)
            QObject::connect(mBusyWait, &VBusyWait::cancelRequested, reply, &QNetworkReply::abort);
        QTimer guard;
        guard.setSingleShot(true);
        // The guard records its expiry, so a wait it ended counts as TimedOut rather than Failed.
        QObject::connect(&guard, &QTimer::timeout, &loop, [&loop, &guardExpired] {
            guardExpired = true;
            loop.quit();
        });
        // A 30000 ms request time-out gives a 35000 ms guard.
        guard.start(TravlenApplication::travlenComResponseTimeoutMs() + kWaitGuardMs);
        loop.exec();
    }
    // StatusFinished is tested first, so it gives Succeeded even if the guard fired.
    if (mHttp->status() == VHttp::StatusFinished)
        mOutcome = Succeeded;
    else if (guardExpired || mHttp->status() == VHttp::StatusTimedOut
             || mHttp->networkError() == QNetworkReply::TimeoutError)
        mOutcome = TimedOut;
    else
        mOutcome = Failed;
    if (mOutcome == TimedOut) {
        QLOG_WARN() << "SignInWeb::Request: no answer in time.";
    }
    // The user's cancel aborted the request: its end is no answer.
    mCancelled = mBusyWait && mBusyWait->isCancelled();
    if (mCancelled)
        mOutcome = Failed;
    return mOutcome;
}

SignInVerdict::Verdict_t Request::statusVerdict() const
{
    const int status = mHttp->httpStatusCode();
    // A cancel gives NoVerdict whatever status arrived; a Succeeded reply is Accepted only with a
    // 2xx status, so a 3xx redirect gives NoVerdict.
    if (mCancelled)
        return SignInVerdict::NoVerdict;
    if (mOutcome == Succeeded)
        return status >= 200 && status < 300 ? SignInVerdict::Accepted : SignInVerdict::NoVerdict;
    return SignInVerdict::ofStatus(status) == SignInVerdict::Refused ? SignInVerdict::Refused
                                                                     : SignInVerdict::NoVerdict;
}

bool Request::readJson(QVariant* value) const
{
    const VJson::ReadResult read = VJson::read(body());
    if (!read.ok())
        return false;
    *value = read.value;
    return true;
}

int Request::httpStatus() const
{
    return mHttp->httpStatusCode();
}

bool Request::proxyRefused() const
{
    // Both refusal flags are false after a cancel, so the abort's network error is never reported
    // as a proxy or certificate refusal.
    return !mCancelled && SignInVerdict::isProxyRefusal(mHttp->httpStatusCode(), mHttp->networkError());
}

bool Request::certificateRefused() const
{
    return !mCancelled && SignInVerdict::isCertificateRefusal(mHttp->networkError());
}

QByteArray Request::body() const
{
    const QByteArray& data = mHttp->responseData();
    // A body "{}\0x" is cut to "{}"; a body without a zero byte is returned whole.
    const int end = data.indexOf('\0');
    return end < 0 ? data : data.left(end);
}

// --- the look-up ---

bool readUserRecord(const QVariant& json, QString* id, QString* displayName)
{
    // Both outputs are cleared first, so a false return leaves them empty.
    id->clear();
    displayName->clear();
    const QVariantMap root = json.toMap();
    // The root must be an object holding a "user" object; the record is then parsed from the whole
    // root, and its id may still be empty.
    if (json.type() != QVariant::Map || root.value(QStringLiteral("user")).type() != QVariant::Map)
        return false;
    JsonObjectUser record;
    record.parseVariant(json);
    *id = record.id;
    *displayName = record.display_name;
    return true;
}

UserLookup lookUpUser(const QString& email, VBusyWait* wait)
{
    // Each %1 of the configured template becomes the escaped e-mail; the request is a GET without
    // fields.
    const QString url = VAppSettings::applicationValue(QStringLiteral("UserIdFromEmailUrl"), QString())
                            .toString()
                            .replace(QLatin1String("%1"), escapedEmailForPath(email));
    Request request;
    request.setBusyWait(wait);
    request.get(url);
    UserLookup lookup;
    // These values are copied from the request before its body is read.
    lookup.cancelled = request.cancelled();
    lookup.verdict = request.statusVerdict();
    lookup.httpStatus = request.httpStatus();
    lookup.proxyRefused = request.proxyRefused();
    lookup.certificateRefused = request.certificateRefused();
    QVariant json;
    // A 2xx user record whose id is empty means the service knows no such user, so the verdict
    // becomes Refused.
    if (lookup.verdict == SignInVerdict::Accepted) {
        // Only the service's user record is its answer; a page of someone
        // else (a captive portal's, a proxy's) says nothing about the user.
        if (!request.readJson(&json) || !readUserRecord(json, &lookup.id, &lookup.displayName))
            lookup.verdict = SignInVerdict::NoVerdict;
        else if (lookup.id.isEmpty())
            lookup.verdict = SignInVerdict::Refused;
    }
    // Both Refused and NoVerdict are logged; only NoVerdict gets the note.
    if (lookup.verdict != SignInVerdict::Accepted)
        QLOG_INFO() << "SignInWeb::lookUpUser(): no user found, HTTP status" << request.httpStatus()
                    << (lookup.verdict == SignInVerdict::NoVerdict ? "(no answer of the service)" : "");
    return lookup;
}
} // namespace SignInWeb
