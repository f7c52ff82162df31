#include "QtFacebookLogin.h"

#include "FBConnectDialog.h"
#include "FbWebView.h"
#include "FbUserInfo.h"
#include "TravlenApplication.h"
#include "VSecretMask.h"
#include "VUrlOpener.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VHttp.h>
#include <VNetworkUtils.h>
#include <VStringUtils.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSettings>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace
{
const char kLoginIdKey[] = "FaceBookUserUuid";
const char kSignOutPendingKey[] = "FaceBookSignOutPending";
const qint64 kFreshSeconds = 29;

// Whether a sign-out waits for the service: -1 not read from the file yet.
int& signOutPendingState()
{
    static int state = -1;
    return state;
}

// Whether that state could not be written to the file: it holds for this
// run only.
bool& signOutPendingUnsaved()
{
    static bool unsaved = false;
    return unsaved;
}
} // namespace

QtFacebookLogin::QtFacebookLogin(const QString& loginId, const QString& signingKey, const QString& userAgent,
                                 QObject* parent)
    : QObject(parent), mLoginId(loginId), mSigningKey(signingKey), mUserAgent(userAgent)
{
    VSecretMask::addSecretValue(mLoginId);
    VSecretMask::addSecretValue(mSigningKey);
}

QtFacebookLogin::QtFacebookLogin(const QString& loginId, const QString& signingKey, const QString& userAgent,
                                 QSettings*, QObject* parent)
    : QtFacebookLogin(loginId, signingKey, userAgent, parent)
{
}

QtFacebookLogin::~QtFacebookLogin()
{
    delete mRequest.data();
}

QString QtFacebookLogin::loginIdFilePath()
{
    // Beside the user's own settings file.
    const QString folder = QFileInfo(VAppSettings::userApplicationSettings()->fileName()).absolutePath();
    return folder + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral("-private.conf");
}

namespace
{
QString readLoginIdFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return QString();
    // The id works as a secret: a file others can read (a restored backup)
    // is made the user's alone as it is read.
    VFileUtils::makeExistingFilePrivate(path);
    QSettings file(path, QSettings::IniFormat);
    return file.value(QLatin1String(kLoginIdKey)).toString();
}

bool readSignOutPending(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    QSettings file(path, QSettings::IniFormat);
    return file.value(QLatin1String(kSignOutPendingKey), false).toBool();
}

// Written whole and readable by its owner only from its first byte on.
bool writeLoginIdFile(const QString& path, const QString& id, bool signOutPending)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    QByteArray text = "[General]\n" + QByteArray(kLoginIdKey) + '=' + id.toLatin1() + '\n';
    if (signOutPending)
        text += QByteArray(kSignOutPendingKey) + "=true\n";
    return file.write(text) == text.size() && VFileUtils::commitSaveFile(file);
}
} // namespace

QString QtFacebookLogin::getFacebookLoginUuid(QSettings* settings)
{
    // The id works as a secret at the maker's service: it lives in a file
    // of the user's alone (mode 0600), not in the settings others can read.
    const QString key = QLatin1String(kLoginIdKey);
    const QString path = loginIdFilePath();
    // An id that could not be written serves until the end of the run.
    static QString unsaved;
    QString id = readLoginIdFile(path);
    if (id.isEmpty())
        id = unsaved;
    if (!id.isEmpty()) {
        VSecretMask::addSecretValue(id);
        return id;
    }
    // Older runs kept it in the user's settings, earlier ones in the store given.
    id = VAppSettings::userValue(key).toString();
    if (id.isEmpty() && settings && settings != VAppSettings::userApplicationSettings())
        id = settings->value(key).toString();
    const bool found = !id.isEmpty();
    if (!found)
        id = VStringUtils::stripBracketsFromUuid(QUuid::createUuid().toString());
    VSecretMask::addSecretValue(id);
    if (!writeLoginIdFile(path, id, signOutPending())) {
        QLOG_ERROR() << "QtFacebookLogin: cannot write the Facebook login id to" << path;
        unsaved = id;
        return id;
    }
    if (found)
        QLOG_INFO() << "QtFacebookLogin: the Facebook login id moves into" << path;
    if (VAppSettings::userApplicationSettings()->contains(key)) {
        VAppSettings::userApplicationSettings()->remove(key);
        VAppSettings::userApplicationSettings()->sync();
    }
    return id;
}

QString QtFacebookLogin::authorization(const QString& signingKey, const QString& loginId, const QDateTime& utc)
{
    const QString timestamp = utc.toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString signedText = signingKey + loginId + timestamp;
    // The signed text begins with the key: neither it nor the signature is shown.
    QLOG_DEBUG() << "HMAC_MESSAGE\n" << ("\"" + QLatin1String(VSecretMask::kHidden) + "\"");
    // The header names HMAC-SHA-1; the service checks the plain digest.
    const QByteArray signature = QCryptographicHash::hash(signedText.toLatin1(), QCryptographicHash::Sha1).toHex();
    QLOG_DEBUG() << "HMAC_SIGNATURE\n" << ("\"" + QLatin1String(VSecretMask::kHidden) + "\"");
    return QStringLiteral("consumer=MW36,signature=%1,timestamp=%2,signature-method=HMAC-SHA-1")
        .arg(QString::fromLatin1(signature), timestamp);
}

void QtFacebookLogin::clearSession()
{
    FbUserInfo::getInstance()->clear();
    const QString path = loginIdFilePath();
    const QString id = readLoginIdFile(path);
    if (!id.isEmpty() && readSignOutPending(path))
        writeLoginIdFile(path, id, false);
    signOutPendingState() = 0;
    signOutPendingUnsaved() = false;
}

namespace
{
// The sign-outs begun in this run, and those still waiting for the service:
// a token exchange begun before one, or while one waits, brings back a token
// of the session the user ended.
int& signOutsBegun()
{
    static int count = 0;
    return count;
}

int& signOutsWaiting()
{
    static int count = 0;
    return count;
}
} // namespace

bool QtFacebookLogin::signOutPending()
{
    int& state = signOutPendingState();
    if (state < 0)
        state = readSignOutPending(loginIdFilePath()) ? 1 : 0;
    return state == 1;
}

bool QtFacebookLogin::setSignOutPending(bool pending)
{
    if (signOutPending() == pending && !signOutPendingUnsaved())
        return true;
    // Held for this run even when the file cannot be written.
    signOutPendingState() = pending ? 1 : 0;
    const QString path = loginIdFilePath();
    QString id = readLoginIdFile(path);
    if (id.isEmpty())
        id = mLoginId;
    const bool written = writeLoginIdFile(path, id, pending);
    signOutPendingUnsaved() = !written;
    if (!written)
        QLOG_ERROR() << "QtFacebookLogin: cannot keep the state of the Facebook sign-out in" << path;
    return written;
}

QString QtFacebookLogin::serviceUrl()
{
    return VAppSettings::applicationValue(QStringLiteral("FacebookServiceUrl")).toString().trimmed();
}

bool QtFacebookLogin::isServiceSetUp()
{
    return VUrlOpener::isWebAddress(QUrl(serviceUrl(), QUrl::StrictMode));
}

bool QtFacebookLogin::sendSigned(const QString& path, bool get)
{
    if (mLoginId.isEmpty() || !isServiceSetUp())
        return false;
    // The request of the previous exchange or log-out, read by now.
    if (mRequest)
        mRequest->deleteLater();
    auto* request = new VHttp();
    request->setParent(this);
    request->setTimeout(TravlenApplication::travlenComResponseTimeoutMs());
    mRequest = request;
    QString base = serviceUrl();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString url = base + path + QString::fromLatin1(QUrl::toPercentEncoding(mLoginId));
    QNetworkReply* reply = request->sendSinglePartJsonPost(
        url, false, get, mUserAgent, QStringLiteral("X-TNL-Authorization"),
        authorization(mSigningKey, mLoginId, FbUserInfo::currentDateTimeUtc()));
    // Certificate errors fail the request; they are only reported here.
    connect(reply, &QNetworkReply::sslErrors, this, [](const QList<QSslError>& errors) {
        QLOG_ERROR() << "QtFacebookLogin: refusing the server's certificate:";
        for (const QSslError& error : errors)
            QLOG_ERROR() << "ssl error: " << error.errorString();
    });
    connect(reply, &QNetworkReply::finished, this,
            get ? &QtFacebookLogin::uidForTokenExchangeResponseReceived
                : &QtFacebookLogin::logoutFromFacebookResponseReceived);
    return true;
}

int QtFacebookLogin::freshness() const
{
    // A sign-out the service has not confirmed: the token it may still
    // hold is not the user's any more.
    if (mLoginId.isEmpty() || !isServiceSetUp() || signOutPending())
        return 0;
    FbUserInfo* session = FbUserInfo::getInstance();
    if (!session->getSessionTimeoutAsDateTime().isValid())
        return -1;
    const QDateTime last = session->getTimeOfSessionTimeoutAsDateTime();
    if (!last.isValid())
        return -1;
    // A clock set back counts as fresh.
    const qint64 seconds = last.toUTC().secsTo(FbUserInfo::currentDateTimeUtc());
    return seconds <= kFreshSeconds ? 1 : -1;
}

bool QtFacebookLogin::startExchange()
{
    if (mWaitingForExchange)
        return true; // the one under way answers
    mExchangeResult = false;
    mExchangeAnswered = true;
    mExchangeProxyRefused = false;
    mExchangeCertificateRefused = false;
    // After a sign-out the service did not confirm, only a new sign-in
    // through Facebook's window brings a token again.
    if (signOutPending() || signOutsWaiting() > 0)
        return false;
    mExchangeSignOuts = signOutsBegun();
    mWaitingForExchange = sendSigned(QStringLiteral("access_token/"), true);
    return mWaitingForExchange;
}

bool QtFacebookLogin::exchangeUidForToken()
{
    if (!startExchange())
        return false;
    QPointer<QtFacebookLogin> self(this);
    if (!waitWhile(&mWaitingForExchange, true) || !self)
        return false;
    return mExchangeResult;
}

bool QtFacebookLogin::isLoggedIn()
{
    const int fresh = freshness();
    if (fresh >= 0)
        return fresh == 1;
    QPointer<QtFacebookLogin> self(this);
    exchangeUidForToken();
    return self && signedInAfterExchange();
}

bool QtFacebookLogin::canShareToFaceBook()
{
    return isLoggedIn();
}

void QtFacebookLogin::checkLoggedIn()
{
    const int fresh = freshness();
    if (fresh >= 0 || !startExchange()) {
        // Answered after the caller has connected, as a network answer is.
        QTimer::singleShot(0, this, [this, fresh]() { emit loggedInChecked(fresh == 1); });
        return;
    }
    mCheckPending = true;
}

SignInVerdict::Verdict_t QtFacebookLogin::exchangeVerdict(int httpStatus, const QByteArray& body,
                                                          QJsonObject* answer)
{
    const SignInVerdict::Verdict_t byStatus = SignInVerdict::ofStatus(httpStatus);
    if (byStatus != SignInVerdict::Accepted)
        return byStatus;
    // Only the service's own answer, an object that holds "result", says
    // whether there is a token; another page (a portal's, a proxy's) says
    // nothing.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().contains(QStringLiteral("result")))
        return SignInVerdict::NoVerdict;
    *answer = document.object();
    return answer->value(QStringLiteral("result")).toVariant().toString() == QLatin1String("OK")
               ? SignInVerdict::Accepted
               : SignInVerdict::Refused;
}

void QtFacebookLogin::uidForTokenExchangeResponseReceived()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply)
        reply->disconnect(this);
    const QByteArray body = mRequest ? mRequest->responseData() : QByteArray();
    const int status = mRequest && mRequest->status() != VHttp::StatusTimedOut ? mRequest->httpStatusCode() : 0;
    QLOG_DEBUG() << "QtFacebookLogin: token exchange reply:" << VSecretMask::maskedExcerpt(body);
    mWaitingForExchange = false;
    QJsonObject answer;
    const SignInVerdict::Verdict_t verdict = exchangeVerdict(status, body, &answer);
    QLOG_DEBUG() << "QtFacebookLogin: the reply holds" << answer.size() << "keys.";
    mExchangeResult = verdict == SignInVerdict::Accepted;
    mExchangeAnswered = verdict != SignInVerdict::NoVerdict;
    // A proxy's answer is never the service's (a 407 gives no verdict).
    mExchangeProxyRefused =
        !mExchangeAnswered && mRequest && SignInVerdict::isProxyRefusal(status, mRequest->networkError());
    mExchangeCertificateRefused = !mExchangeAnswered && !mExchangeProxyRefused && mRequest
                                  && SignInVerdict::isCertificateRefusal(mRequest->networkError());
    if (mExchangeResult && (signOutPending() || signOutsWaiting() > 0 || mExchangeSignOuts != signOutsBegun())) {
        // Asked before the user signed out: its token is of the ended session.
        QLOG_INFO() << "QtFacebookLogin: the token of an exchange begun before a sign-out is not taken.";
        mExchangeResult = false;
        mExchangeAnswered = true;
    }
    FbUserInfo* session = FbUserInfo::getInstance();
    if (mExchangeResult) {
        session->setSessionKey(answer.value(QStringLiteral("access_token")).toVariant().toString());
        session->setSessionTimeout(answer.value(QStringLiteral("token_expires")).toVariant().toString());
        QLOG_DEBUG() << "QtFacebookLogin: token expires"
                     << ("\"" + session->getSessionTimeoutAsDateTime().toString(Qt::TextDate) + "\"");
        session->resetTimeOfSessionTimeout();
    } else if (mExchangeAnswered) {
        // The service said that it holds no token for the login id.
        session->setSessionKey(QString());
        session->setSessionTimeout(QString());
    } else {
        // No answer of the service's own (no reply, a server failure, a page
        // of someone else): the session stays as it was.
        QLOG_WARN() << "QtFacebookLogin: the token exchange got no answer of the service (HTTP status" << status
                    << (mExchangeProxyRefused ? ", refused by the proxy" : "") << "); the session is kept.";
    }
    emit waitEnded();
    if (mCheckPending) {
        mCheckPending = false;
        emit loggedInChecked(signedInAfterExchange());
    }
}

bool QtFacebookLogin::signedInAfterExchange() const
{
    if (mExchangeResult)
        return true;
    // Without an answer the session stands as it was, until its token
    // expires.
    if (mExchangeAnswered)
        return false;
    const FbUserInfo* session = FbUserInfo::getInstance();
    const QDateTime expiry = session->getSessionTimeoutAsDateTime();
    return !session->getSessionKey().isEmpty() && (!expiry.isValid() || expiry > FbUserInfo::currentDateTimeUtc());
}

void QtFacebookLogin::logoutFromFacebook()
{
    mLogoutConfirmed = false;
    mLogoutProxyRefused = false;
    mLogoutRefused = false;
    mLogoutCertificateRefused = false;
    mLogoutKept = true;
    ++signOutsBegun();
    if (mLoginId.isEmpty())
        return;
    mExchangeResult = false;
    // Recorded before the service is asked: a program that ends during the
    // wait (a desktop log-out ends it) finds the sign-out at its next start.
    // Only the service's confirmation clears it.
    if (isServiceSetUp())
        mLogoutKept = setSignOutPending(true);
    mWaitingForLogout = sendSigned(QStringLiteral("log_out/"), false);
    if (!mWaitingForLogout) {
        // No service to tell, and none to fetch a token from: the token is
        // forgotten here, and that is the whole sign-out.
        mLogoutConfirmed = true;
        logoutFromFacebookResponseReceived();
        return;
    }
    ++signOutsWaiting();
    waitWhile(&mWaitingForLogout, true);
    --signOutsWaiting();
}

void QtFacebookLogin::logoutFromFacebookResponseReceived()
{
    if (auto* reply = qobject_cast<QNetworkReply*>(sender()))
        reply->disconnect(this);
    const bool waited = mWaitingForLogout;
    mExchangeResult = false;
    mWaitingForLogout = false;
    if (waited) {
        // Only the service's own answer confirms the sign-out; its refusal
        // and an answer of someone else (a proxy, a portal) do not.
        const QByteArray body = mRequest ? mRequest->responseData() : QByteArray();
        const int status =
            mRequest && mRequest->status() != VHttp::StatusTimedOut ? mRequest->httpStatusCode() : 0;
        QLOG_DEBUG() << "QtFacebookLogin: log-out reply:" << VSecretMask::maskedExcerpt(body);
        QJsonObject answer;
        const SignInVerdict::Verdict_t verdict = exchangeVerdict(status, body, &answer);
        mLogoutConfirmed = verdict == SignInVerdict::Accepted;
        mLogoutRefused = verdict == SignInVerdict::Refused;
        mLogoutProxyRefused = verdict == SignInVerdict::NoVerdict && mRequest
                              && SignInVerdict::isProxyRefusal(status, mRequest->networkError());
        mLogoutCertificateRefused = verdict == SignInVerdict::NoVerdict && !mLogoutProxyRefused && mRequest
                                    && SignInVerdict::isCertificateRefusal(mRequest->networkError());
        if (!mLogoutConfirmed)
            QLOG_WARN() << "QtFacebookLogin: the service did not confirm the log-out (HTTP status" << status
                        << (mLogoutProxyRefused ? ", refused by the proxy" : "")
                        << "); nothing is fetched or posted until a new sign-in.";
    }
    const bool kept = setSignOutPending(!mLogoutConfirmed);
    // A confirmed sign-out holds at the service: nothing needs keeping.
    mLogoutKept = mLogoutConfirmed || kept;
    // Whatever the service said, the session ends here.
    FbUserInfo* session = FbUserInfo::getInstance();
    session->setSessionKey(QString());
    session->setSessionTimeout(QString());
    session->resetTimeOfSessionTimeout();
    emit waitEnded();
    emit loggedOut();
}

bool QtFacebookLogin::waitWhile(const bool* flag, bool bounded)
{
    QPointer<QtFacebookLogin> self(this);
    while (self && *flag) {
        QEventLoop loop;
        connect(this, &QtFacebookLogin::waitEnded, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        QTimer bound;
        if (bounded) {
            // The request's own time-out ends it first; this only guards
            // against a reply that never reports its end.
            bound.setSingleShot(true);
            connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
            bound.start(TravlenApplication::travlenComResponseTimeoutMs() + 5000);
        }
        // A program that quits ends every loop at once (-1): the wait ends
        // then as one without answer, or it would turn for ever.
        const bool quitting = loop.exec() < 0;
        if (self && *flag && ((bounded && !bound.isActive()) || quitting)) {
            QLOG_WARN() << "QtFacebookLogin:" << (quitting ? "the program quits while waiting for the service."
                                                            : "no answer from the service in time.");
            if (mRequest) {
                mRequest->disconnect(this);
                for (QNetworkReply* reply : mRequest->findChildren<QNetworkReply*>())
                    reply->disconnect(this);
                mRequest->deleteLater();
                mRequest = nullptr;
            }
            // Ends as a request without answer does.
            if (flag == &mWaitingForExchange)
                uidForTokenExchangeResponseReceived();
            else
                logoutFromFacebookResponseReceived();
        }
    }
    return self;
}

bool QtFacebookLogin::getAuthenticationToken(QWidget* parent)
{
    FbUserInfo::getInstance()->setApiKey(VAppSettings::applicationValue(QStringLiteral("FacebookAppId")).toString());
    if (!isServiceSetUp()) {
        // The window would end at a service nobody can reach.
        QLOG_ERROR() << "QtFacebookLogin: the settings name no address of the Facebook token service"
                     << "(FacebookServiceUrl); no sign-in.";
        return false;
    }
    QPointer<QtFacebookLogin> self(this);
    if (canShareToFaceBook())
        return true;
    // Facebook's dialog ends at the maker's service, which did not answer:
    // the dialog could not sign in. The caller tells the user.
    if (!self || !mExchangeAnswered)
        return false;
    QString state = mLoginId;
    auto* dialog = new FBConnectDialog(state, parent);
    mDialog = dialog;
    mSignInCompleted = false;
    mSignInFailed = false;
    mSignInFailure.clear();
    connect(dialog, &FBConnectDialog::userHasAuthenticated, this, &QtFacebookLogin::saveUserInfo);
    if (FbWebView* view = dialog->webView()) {
        // Only a failure that ended the sign-in counts (the dialog says):
        // a page still loading after the user's close that fails then says
        // nothing.
        connect(dialog, &QDialog::rejected, this, [this, dialog, view]() {
            if (!dialog->pageFailed())
                return;
            mSignInFailed = true;
            mSignInFailure = view->failure();
        });
    }
    connect(dialog, &QDialog::accepted, this, &QtFacebookLogin::facebookLoginComplete);
    connect(dialog, &QDialog::rejected, this, &QtFacebookLogin::facebookLoginCanceled);
    // A dialog deleted with its parent ends the sign-in too. It is only a
    // QObject by then (a widget tells of its end from its own destructor),
    // so the ending does not reach for it as a dialog.
    connect(dialog, &QObject::destroyed, this, &QtFacebookLogin::endWait);
    mWaitingForSignIn = true;
    dialog->show();
    return false;
}

FBConnectDialog* QtFacebookLogin::connectDialog() const
{
    return mDialog;
}

void QtFacebookLogin::abort()
{
    if (mRequest) {
        mRequest->disconnect(this);
        for (QNetworkReply* reply : mRequest->findChildren<QNetworkReply*>()) {
            reply->disconnect(this);
            VNetworkUtils::abortReply(reply);
        }
        mRequest->deleteLater();
        mRequest = nullptr;
    }
    mWaitingForExchange = false;
    mWaitingForLogout = false;
    mExchangeResult = false;
    QPointer<QtFacebookLogin> self(this);
    if (mDialog)
        mDialog->reject();
    if (!self)
        return;
    mWaitingForSignIn = false;
    emit waitEnded();
    if (self && mCheckPending) {
        mCheckPending = false;
        emit loggedInChecked(false);
    }
}

void QtFacebookLogin::waitForAuthentication()
{
    // The user takes the time the pages need: no bound.
    waitWhile(&mWaitingForSignIn, false);
}

void QtFacebookLogin::endSignIn()
{
    if (mDialog)
        mDialog->hide();
    endWait();
}

void QtFacebookLogin::endWait()
{
    mWaitingForSignIn = false;
    emit waitEnded();
}

void QtFacebookLogin::facebookLoginComplete()
{
    endSignIn();
}

void QtFacebookLogin::facebookLoginCanceled()
{
    endSignIn();
}

void QtFacebookLogin::saveUserInfo()
{
    mSignInCompleted = true;
    // The user signed in anew: the service holds the token of this sign-in.
    setSignOutPending(false);
    endSignIn();
}
