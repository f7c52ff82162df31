/*
 * Wraps QWebView so that windows use one page type and keep their script objects across documents.
 * The view starts with a VWebPage of its own as child; setWebPage moves the main frame's
 * window-object-cleared connection and the inspector to the new page. publishObject records each
 * name with its object, and onWindowObjectCleared adds the live ones again to each new document of
 * the main frame, so an object published before a load still reaches the loaded page.
 */
#include "VWebView.h"

#include "VWebPage.h"

#include <VNetworkAccessManager.h>

#include <QNetworkAccessManager>
#include <QWebFrame>
#include <QWebInspector>
#include <QWebSettings>

VWebView::VWebView(QWidget* parent) : QWebView(parent)
{
    setWebPage(new VWebPage(this));
}

VWebPage* VWebView::webPage() const
{
    return qobject_cast<VWebPage*>(page());
}

void VWebView::setWebPage(VWebPage* newPage)
{
    setPage(newPage);
    // A new page brings a new main frame whose signal must be connected again, or the published
    // objects are lost at its next load.
    connectFrame();
    if (mInspector)
        mInspector->setPage(newPage);
}

void VWebView::connectFrame()
{
    // Unique, so setting the same page twice does not add each object twice per document.
    connect(page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this, &VWebView::onWindowObjectCleared,
            Qt::UniqueConnection);
}

void VWebView::showHtml(const QString& html, const QUrl& baseUrl)
{
    setHtml(html, baseUrl);
}

QString VWebView::pageText() const
{
    return page()->mainFrame()->toPlainText();
}

bool VWebView::findOnPage(const QString& text, bool caseSensitive)
{
    QWebPage::FindFlags flags = QWebPage::FindWrapsAroundDocument;
    if (caseSensitive)
        flags |= QWebPage::FindCaseSensitively;
    return findText(text, flags);
}

void VWebView::setScriptingEnabled(bool enabled)
{
    QWebSettings* s = page()->settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, enabled);
    s->setAttribute(QWebSettings::PluginsEnabled, enabled);
}

void VWebView::setDelegateAllLinks(bool delegate)
{
    page()->setLinkDelegationPolicy(delegate ? QWebPage::DelegateAllLinks : QWebPage::DontDelegateLinks);
}

QVariant VWebView::evaluateJavaScript(const QString& script)
{
    return page()->currentFrame()->evaluateJavaScript(script);
}

void VWebView::publishObject(const QString& name, QObject* object)
{
    for (auto& entry : mPublished) {
        // A name published again replaces its entry, so one name keeps one object.
        if (entry.first == name) {
            entry.second = object;
            page()->mainFrame()->addToJavaScriptWindowObject(name, object);
            return;
        }
    }
    mPublished.append(qMakePair(name, QPointer<QObject>(object)));
    page()->mainFrame()->addToJavaScriptWindowObject(name, object);
}

void VWebView::onWindowObjectCleared()
{
    for (const auto& entry : qAsConst(mPublished)) {
        // Objects deleted since they were published are skipped, as their QPointer is then null.
        if (entry.second)
            page()->mainFrame()->addToJavaScriptWindowObject(entry.first, entry.second);
    }
}

QNetworkAccessManager* VWebView::networkAccessManager() const
{
    return page()->networkAccessManager();
}

void VWebView::setNetworkAccessManager(VNetworkAccessManager* manager)
{
    page()->setNetworkAccessManager(manager);
}

QNetworkCookieJar* VWebView::cookieJar() const
{
    return page()->networkAccessManager()->cookieJar();
}

QWebSettings* VWebView::pageSettings() const
{
    return page()->settings();
}

void VWebView::setInspectorEnabled(bool enabled)
{
    page()->settings()->setAttribute(QWebSettings::DeveloperExtrasEnabled, enabled);
    // Enabling makes the inspector only when there is none, and disabling drops it, so enabling
    // again makes a new one.
    if (enabled && !mInspector) {
        mInspector = new QWebInspector(this);
        mInspector->setWindowFlags(Qt::Window);
        mInspector->setPage(page());
    } else if (!enabled && mInspector) {
        mInspector->deleteLater();
        mInspector = nullptr;
    }
}

QWidget* VWebView::inspector() const
{
    return mInspector;
}
