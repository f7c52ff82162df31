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
// case means it did not, and so does a page of the main frame that answers
// with an error status (400 and above) or cannot be loaded at all (failure()
// then says which, for the user). Certificate errors are logged and fail the
// load.
class FbWebView : public VWebView
{
    Q_OBJECT

public:
    FbWebView(QString& successAddress, QWidget* parent = nullptr);
    ~FbWebView() override;

    // Watches the certificate errors and the replies of the view's current
    // network manager.
    void watchSslErrors();
    // Why the sign-in failed, when a page could not be had: empty otherwise.
    QString failure() const { return mFailure; }
    // The main frame sets out to load the document at address (its page
    // tells).
    void documentRequested(const QUrl& address);

signals:
    void authReceived();
    void authFailed();

public slots:
    void loadFinished();
    void handleUrlChanged(const QUrl& url);

private slots:
    void handleSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void handleReplyFinished(QNetworkReply* reply);

private:
    void checkPage();
    void fail(const QString& why);
    // Whether the reply brings the page's own document (and where a
    // redirect of it sends the frame on).
    bool isMainDocument(QNetworkReply* reply);

    QString mSuccessAddress;
    QString mFailure;
    // The document the main frame waits for; empty once it came.
    QUrl mDocumentAddress;
};
