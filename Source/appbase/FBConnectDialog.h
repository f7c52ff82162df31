#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

class FbWebView;

// Facebook's OAuth dialog in a web view. Facebook sends its answer to the
// maker's callback address (with the state, the installation's login id),
// and the maker's service then forwards the browser to its home page, the
// success address. The addresses are the application values
// "FacebookDialogUrl", "FacebookCallbackUrl" and "FacebookSuccessUrl"; the
// client id is the session's application id. Each dialog has its own cookie
// jar and browses privately, so every sign-in starts without cookies, and
// none, nor the history, outlives its run.
class FBConnectDialog : public QDialog
{
    Q_OBJECT

public:
    FBConnectDialog(QString& state, QWidget* parent = nullptr);

    FbWebView* webView() const { return mView; }
    // The address the dialog opened.
    QUrl dialogUrl() const { return mDialogUrl; }
    // Whether a page of the sign-in failed before the dialog ended (not the
    // user's close).
    bool pageFailed() const { return mPageFailed; }
    // Ends the dialog, and with it what its run kept: a page still loading
    // stops, and the history, the cookies and the pages in memory go.
    void done(int result) override;

signals:
    void userHasAuthenticated();

protected:
    void hideEvent(QHideEvent* event) override;

public slots:
    void gotAuth();
    void gotFailed();

private:
    void forgetRun();

    QString mState;
    QString mRedirectAddress;
    QString mSuccessAddress;
    FbWebView* mView = nullptr;
    QUrl mDialogUrl;
    bool mPageFailed = false;
};
