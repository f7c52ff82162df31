#pragma once

#include <QWebPage>

// The page of the program's web views: its loads go through a
// VNetworkAccessManager; script alerts show a message box (through the modal
// responder) and are logged as errors; script console messages are logged.
class VWebPage : public QWebPage
{
    Q_OBJECT

public:
    explicit VWebPage(QObject* parent = nullptr);

protected:
    void javaScriptAlert(QWebFrame* frame, const QString& msg) override;
    bool javaScriptConfirm(QWebFrame* frame, const QString& msg) override;
    bool javaScriptPrompt(QWebFrame* frame, const QString& msg, const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(const QString& message, int lineNumber, const QString& sourceID) override;
    QString userAgentForUrl(const QUrl& url) const override;
};
