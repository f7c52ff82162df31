#include "VWebPage.h"

#include <VModalResponder.h>
#include <VNetworkAccessManager.h>

#include <QMessageBox>
#include <QWebFrame>
#include <QsLog.h>

VWebPage::VWebPage(QObject* parent) : QWebPage(parent)
{
    // The page's loads go through the program's own network access, which
    // asks for every body as it is; a view may set another one of that kind.
    setNetworkAccessManager(new VNetworkAccessManager(this));
}

void VWebPage::javaScriptAlert(QWebFrame* frame, const QString& msg)
{
    // What QWebPage shows, through the seam that lets tests answer it.
    const QString host = frame ? frame->url().host() : QString();
    QMessageBox box(QMessageBox::Information, tr("JavaScript Alert - %1").arg(host), QString(), QMessageBox::Ok,
                    view());
    box.setTextFormat(Qt::PlainText);
    box.setText(msg);
    VModalResponder::exec(box);
    QLOG_ERROR() << "VWebPage::javaScriptAlert() called with msg=" + msg;
}

bool VWebPage::javaScriptConfirm(QWebFrame* frame, const QString& msg)
{
    return QWebPage::javaScriptConfirm(frame, msg);
}

bool VWebPage::javaScriptPrompt(QWebFrame* frame, const QString& msg, const QString& defaultValue, QString* result)
{
    return QWebPage::javaScriptPrompt(frame, msg, defaultValue, result);
}

void VWebPage::javaScriptConsoleMessage(const QString& message, int lineNumber, const QString& sourceID)
{
    QWebPage::javaScriptConsoleMessage(message, lineNumber, sourceID);
    // One substitution of the three: a message or an address holding "%2"
    // or "%3" (a percent-encoded address) stays as it is.
    QLOG_INFO() << QStringLiteral("VWebPage::javaScriptConsoleMessage() called with message=%1, lineNumber=%2, sourceID=%3")
                       .arg(message, QString::number(lineNumber), sourceID);
}

QString VWebPage::userAgentForUrl(const QUrl& url) const
{
    return QWebPage::userAgentForUrl(url);
}
