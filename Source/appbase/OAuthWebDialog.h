#pragma once

#include <VSharingService.h>

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QTimer;
class VNetworkAccessManager;
class VUser;
class VWebView;

// The ground of the two web sign-in dialogs: a modal web view that takes the
// user through a third party's sign-in and consent pages and accepts itself
// when the browser comes back to a page of the maker's site (any of its
// hosts, but not the token-login page), after "OauthWaitAfterDialog"
// seconds. display() returns 1 then, and 0 when the user closed the dialog
// or no page could be opened.
//
// Each dialog starts with an empty cookie jar and cleared caches. Pages run
// their scripts and may open windows, without clipboard access and without
// local pages reaching remote ones; links clicked in a page are not followed.
// Certificate errors are logged and fail the load. Logged addresses show no
// token or code. "ShowWebInspector" adds the page inspector.
class OAuthWebDialog : public QDialog
{
    Q_OBJECT

public:
    ~OAuthWebDialog() override;

    // Remembers the service when one is given, opens its page and runs the
    // dialog modally; the dialog's result.
    int display(VSharingService* service);

    // "OauthWaitAfterDialog" in milliseconds: none when unset or not a
    // positive whole number of seconds, an hour at most.
    static int waitAfterDialogMs();

    VWebView* webView() const { return mView; }
    // The page opened by the last display.
    QUrl pageUrl() const { return mPageUrl; }

public slots:
    void done(int result) override;

protected:
    // name: the class name that begins the log lines.
    OAuthWebDialog(const char* name, QWidget* parent);

    // The address to open for the service, or empty (the error is logged).
    virtual QString pageAddress() = 0;
    // Whether arriving at url ends the dialog.
    virtual bool isComplete(const QUrl& url) const;
    // Runs when the return to the maker's site was seen, before the timer
    // that accepts the dialog starts.
    virtual void onComplete(const QUrl&) {}

    // The signed-in user of the application.
    static VUser* user();
    // The run of the last display has ended (the user closed the dialog):
    // nothing that comes later belongs to it.
    bool hasEnded() const { return mEnded; }
    QString prefix() const { return mName; }

    VSharingService mService;

private slots:
    void loadPage();
    void onUrlChanged(QUrl url);
    void onLoadFinished(bool ok);
    void onTimeout();
    void onLoadProgress(int progress);
    void showWebView();
    void onWaitCursor(bool waitOn);
    void onPageClosed();
    void onSslErrors(QNetworkReply* reply, QList<QSslError> errors);

private:
    const QString mName;
    VWebView* mView = nullptr;
    VNetworkAccessManager* mManager = nullptr;
    QTimer* mPageTimer = nullptr;
    QTimer* mAcceptTimer = nullptr;
    QUrl mPageUrl;
    bool mWaitCursorShown = false;
    bool mWaitingForPage = false;
    bool mPageLoaded = false;
    // The run of the last display has ended: a page still loading then
    // says nothing (a load stopped by the user's close is no failure of
    // the connection).
    bool mEnded = false;
    int mPageTimeoutMs = 150000;
};
