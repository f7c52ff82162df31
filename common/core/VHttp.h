#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

// One HTTP request of the program: form fields and file parts, sent as a GET
// with a query, a multipart form POST or a single-part JSON request.
//
// Nothing blocks: each send returns its reply at once. A caller connects the
// reply's finished() to a handler of its own (which runs after this object
// has stored the outcome) and reads responseData(), status(),
// networkError() and httpStatusCode() there. Each send consumes the fields
// collected before it (a POST also its files), so one object can send several
// requests in turn. Used on one thread.
class VHttp : public QObject
{
    Q_OBJECT

public:
    enum Status_t
    {
        StatusIdle = 0,
        StatusSending = 1,
        StatusFinished = 2,
        StatusTimedOut = 3,
        StatusFailed = 4
    };

    VHttp();
    ~VHttp() override;

    void setUserAgent(const QString& userAgent);
    // Milliseconds; -1 means no time-out.
    void setTimeout(int milliseconds);

    void addField(const QString& name, const QString& value);
    void addField(const QString& name, int value);
    // Reads the whole file now; an unreadable file is sent as an empty part.
    void addFile(const QString& fieldName, const QString& filePath, const QString& contentType);

    QNetworkReply* sendGet(const QString& url);
    QNetworkReply* sendPost(const QString& url);
    // The body is the concatenated field values (one field holding the JSON
    // text). Certificate errors always fail the request: ignoreSslErrors is
    // accepted for existing callers and has no effect.
    QNetworkReply* sendSinglePartJsonPost(const QString& url, bool ignoreSslErrors, bool useGet,
                                          const QString& userAgent, const QString& headerName,
                                          const QString& headerValue);

    const QByteArray& responseData() const { return mResponseData; }
    int status() const { return mStatus; }
    int networkError() const { return mNetworkError; }
    int httpStatusCode() const { return mHttpStatusCode; }
    // The answer passed the size bound of answers: the request failed.
    bool answerTooLarge() const { return mAnswerTooLarge; }

    // When set in a test run ("IsTestRun"), the JSON request and the body of
    // a failed reply are written here, with secrets replaced, readable by the
    // user only. Ignored in other runs.
    QString mDumpFilePath;

private slots:
    void onReplyFinished(QNetworkReply* r);
    void onTimedOut();

private:
    void beginSend();
    QNetworkReply* issue(QNetworkRequest& request, const QByteArray& method, const QByteArray& body);
    void setCommonHeaders(QNetworkRequest& request, const QString& url, bool jsonAccepts);
    void startTimer(bool zeroAborts);
    void clearCollected(bool files);
    bool dumpEnabled() const;

    QByteArray mResponseData;
    int mTimeout = -1;
    QString mUserAgent;
    QList<QString> mFieldNames;
    QList<QString> mFieldValues;
    QList<QString> mFileFieldNames;
    QList<QString> mFileNames;
    QList<QString> mFileContentTypes;
    QList<QByteArray> mFileData;
    QNetworkReply* mReply = nullptr;
    int mStatus = StatusIdle;
    int mNetworkError = 0;
    int mHttpStatusCode = 0;

    // One time-out per request: restarted by each send, stopped when its
    // reply ends.
    QTimer* mTimeoutTimer = nullptr;
    bool mTimedOut = false;
    bool mAnswerTooLarge = false;
};
