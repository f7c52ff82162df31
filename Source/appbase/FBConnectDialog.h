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
// jar, so every sign-in starts without cookies.
class FBConnectDialog : public QDialog
{
    Q_OBJECT

public:
    FBConnectDialog(QString& state, QWidget* parent = nullptr);

    FbWebView* webView() const { return mView; }
    // The address the dialog opened.
    QUrl dialogUrl() const { return mDialogUrl; }

signals:
    void userHasAuthenticated();

public slots:
    void gotAuth();
    void gotFailed();

private:
    QString mState;
    QString mRedirectAddress;
    QString mSuccessAddress;
    FbWebView* mView = nullptr;
    QUrl mDialogUrl;
};
