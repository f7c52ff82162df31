#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Writes the request dump of VHttp for test runs: the URL, a separator line,
// the body and the raw headers, and later the body of a failed reply.
// Passwords, tokens, signatures, keys and authorization headers are replaced
// by "<redacted>" before anything reaches the file, which is created readable
// and writable by its owner only (0600).
class VHttpDumpFile
{
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    static const char* const kRedacted; // "<redacted>"

    // Replaces the file's contents.
    static bool writeRequest(const QString& path, const QString& url, const QByteArray& body,
                             const HeaderList& headers);
    // Appends a line feed, "----" and the reply body.
    static bool appendFailedReply(const QString& path, const QByteArray& body);

    // Whether a header, field or query name names a secret.
    static bool isSensitiveName(const QString& name);
    static QString redactUrl(const QString& url);
    // JSON bodies are redacted member by member; other bodies by their
    // "name=value" pairs and quoted "name": "value" pairs.
    static QByteArray redactBody(const QByteArray& body);
    // A reply body as the log may show it: a JSON object or array redacted,
    // anything else only by its length ("<n bytes>"); cut as excerptForLog().
    static QString bodyForLog(const QByteArray& body);
    // A text made from a body of totalBytes for a log line: the logger's
    // secrets hidden (QsLogSecrets.h), then at most maxChars characters, and
    // past them "... (<totalBytes> bytes)": no secret shows in part where the
    // cut falls inside it.
    static const int kLogExcerptChars; // 1024
    static QString excerptForLog(const QString& text, qint64 totalBytes, int maxChars = kLogExcerptChars);

private:
    static bool writeBytes(const QString& path, const QByteArray& bytes, bool append);
};
