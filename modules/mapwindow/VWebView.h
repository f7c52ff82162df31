#pragma once

#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWebView>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QWebInspector;
class QWebSettings;
class VNetworkAccessManager;
class VWebPage;

// The program's web view: the one class through which windows show web
// pages. It owns a VWebPage and offers what the windows use of it: static
// HTML with an empty base URL, the load and URL-change signals (those of
// QWebView: loadStarted, loadProgress, loadFinished, urlChanged, linkClicked),
// page text search, the page's network access manager and cookie jar, page
// settings, script calls and objects published to the page's scripts, and an
// optional inspector.
class VWebView : public QWebView
{
    Q_OBJECT

public:
    explicit VWebView(QWidget* parent = nullptr);

    // The view's page; replaced pages must be VWebPages to be returned here.
    VWebPage* webPage() const;
    // Makes page the view's page (the view does not take ownership).
    void setWebPage(VWebPage* page);

    // Static HTML; an empty base URL leaves the document without origin, so
    // it reaches resources only by absolute ("qrc:", "http:") URLs.
    void showHtml(const QString& html, const QUrl& baseUrl = QUrl());
    // The text of the page as a user sees it.
    QString pageText() const;
    // Selects the next occurrence of text on the page; false when there is none.
    bool findOnPage(const QString& text, bool caseSensitive = false);

    // Scripts and plug-ins on or off.
    void setScriptingEnabled(bool enabled);
    // Link clicks only emit linkClicked and never replace the page.
    void setDelegateAllLinks(bool delegate);

    // Runs script in the page's current frame and returns its value.
    QVariant evaluateJavaScript(const QString& script);
    // Publishes object to the page's scripts as window.<name>, again for each
    // new document of the main frame.
    void publishObject(const QString& name, QObject* object);

    QNetworkAccessManager* networkAccessManager() const;
    // Requests of the page go through manager (not owned), which asks for
    // every body as it is, as the page's own manager does.
    void setNetworkAccessManager(VNetworkAccessManager* manager);
    QNetworkCookieJar* cookieJar() const;
    QWebSettings* pageSettings() const;

    // The developer inspector of the page, in a window of its own.
    void setInspectorEnabled(bool enabled);
    QWidget* inspector() const;

private slots:
    void onWindowObjectCleared();

private:
    void connectFrame();

    QList<QPair<QString, QPointer<QObject>>> mPublished;
    QPointer<QWebInspector> mInspector;
};
