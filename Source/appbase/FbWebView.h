#pragma once

#include <VWebView.h>

#include <QList>
#include <QSslError>
#include <QString>
#include <QUrl>

class QNetworkReply;

// The web view of the Facebook sign-in dialog. It watches every address it
// comes to and every page it finishes: arriving exactly at the success
// address (the maker's home page, where its callback sends the browser)
// means the OAuth flow went through; a page holding "Failure" in any letter
// case means it did not. Certificate errors are logged and fail the load.
class FbWebView : public VWebView
{
    Q_OBJECT

public:
    FbWebView(QString& successAddress, QWidget* parent = nullptr);
    ~FbWebView() override;

    // Watches the certificate errors of the view's current network manager.
    void watchSslErrors();

signals:
    void authReceived();
    void authFailed();

public slots:
    void loadFinished();
    void handleUrlChanged(const QUrl& url);

private slots:
    void handleSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    void checkPage();

    QString mSuccessAddress;
};
