/*
 * Redacts the parts of an HTTP request and reply that may hold secrets, and writes them to a dump
 * file readable by its owner only. One case-insensitive name pattern decides for JSON member
 * names, query item names and header names. redactBody rewrites valid JSON member by member and
 * falls back to two text patterns otherwise. writeRequest replaces the file with the URL, the body
 * and the headers, appendFailedReply adds a reply body at its end, and both go through writeBytes;
 * bodyForLog and excerptForLog only build log text.
 */
#include "VHttpDumpFile.h"

#include <QsLog.h>
#include <QsLogSecrets.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const VHttpDumpFile::kRedacted = "<redacted>";

namespace
{
const QRegularExpression& sensitiveNamePattern()
{
    // Unanchored, so a name matches anywhere inside: "passwordHint", "csrfToken" and even "bypass"
    // all count as sensitive.
    static const QRegularExpression pattern(
        QStringLiteral("pass(word|wd)?|token|secret|signature|authori[sz]ation|cookie|api[_-]?key|credential|hmac|salt|activation[_-]?code"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A member with a sensitive name is replaced whole by "<redacted>", whatever its type; other
// members and array elements are walked recursively. Example:
// {"user":{"password":"x"},"list":[{"token":1}]} gives
// {"user":{"password":"<redacted>"},"list":[{"token":"<redacted>"}]}.
QJsonValue redactJson(const QJsonValue& value)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (VHttpDumpFile::isSensitiveName(it.key()))
                it.value() = QString::fromLatin1(VHttpDumpFile::kRedacted);
            else
                it.value() = redactJson(it.value());
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i)
            array[i] = redactJson(array.at(i));
        return array;
    }
    return value;
}
} // namespace

bool VHttpDumpFile::isSensitiveName(const QString& name)
{
    return sensitiveNamePattern().match(name).hasMatch();
}

QString VHttpDumpFile::redactUrl(const QString& url)
{
    QUrl parsed(url);
    // A URL that QUrl cannot parse is replaced whole, so nothing of it reaches the file.
    if (!parsed.isValid())
        return QString::fromLatin1(kRedacted);
    if (!parsed.password().isEmpty())
        parsed.setPassword(QString::fromLatin1(kRedacted));
    if (parsed.hasQuery()) {
        QUrlQuery query(parsed);
        // Names are read fully encoded and decoded only for the match, so "%74oken=abc" is caught
        // as "token"; only the value of a matching item changes, while names and order stay.
        QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyEncoded);
        for (auto& item : items) {
            if (isSensitiveName(QUrl::fromPercentEncoding(item.first.toLatin1())))
                item.second = QString::fromLatin1(kRedacted);
        }
        query.setQueryItems(items);
        parsed.setQuery(query);
    }
    return parsed.toString(QUrl::FullyEncoded);
}

QByteArray VHttpDumpFile::redactBody(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Only a JSON object or array takes the member-by-member path, and it is written back compact,
    // so the dump's whitespace differs from the body that was sent.
    if (error.error == QJsonParseError::NoError && (document.isObject() || document.isArray())) {
        const QJsonValue redacted = redactJson(document.isObject() ? QJsonValue(document.object())
                                                                    : QJsonValue(document.array()));
        return redacted.isObject() ? QJsonDocument(redacted.toObject()).toJson(QJsonDocument::Compact)
                                   : QJsonDocument(redacted.toArray()).toJson(QJsonDocument::Compact);
    }

    // Not JSON: quoted members of broken JSON, then form pairs.
    QString text = QString::fromUtf8(body);
    // Group 1 keeps a quoted sensitive name and its colon, and the quoted value after it, escaped
    // quotes included, becomes "<redacted>": {"api_key": "a\"b", broken gives {"api_key":
    // "<redacted>", broken.
    static const QRegularExpression quoted(
        QStringLiteral("(\"[^\"]*(?:pass(?:word|wd)?|token|secret|signature|authori[sz]ation|cookie|api[_-]?key|"
                       "credential|hmac)[^\"]*\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(quoted, QStringLiteral("\\1\"") + QString::fromLatin1(kRedacted) + QStringLiteral("\""));
    // A name counts only at the start or after &, ?, white space or ;, and its value runs to the
    // next of these; the separator stays in group 1. Example: "user=bob&password=x y" gives
    // "user=bob&password=<redacted> y".
    static const QRegularExpression pair(
        QStringLiteral("((?:^|[&?\\s;])[^&=\\s;]*(?:pass(?:word|wd)?|token|secret|signature|authori[sz]ation|cookie|"
                       "api[_-]?key|credential|hmac)[^&=\\s;]*=)[^&\\s;]*"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(pair, QStringLiteral("\\1") + QString::fromLatin1(kRedacted));
    return text.toUtf8();
}

QString VHttpDumpFile::bodyForLog(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Any body that is not a JSON object or array, a form included, shows only as its length, e.g.
    // "<512 bytes>".
    if (error.error == QJsonParseError::NoError && (document.isObject() || document.isArray()))
        return excerptForLog(QString::fromUtf8(redactBody(body)), body.size());
    return QStringLiteral("<%1 bytes>").arg(body.size());
}

const int VHttpDumpFile::kLogExcerptChars = 1024;

QString VHttpDumpFile::excerptForLog(const QString& text, qint64 totalBytes, int maxChars)
{
    // Hidden before the cut: a secret that spans the cut would leave its
    // first part, which the logger no longer knows as the secret.
    const QString masked = QsLogging::maskedSecrets(text);
    // The limit counts characters of the masked text, and totalBytes is only printed: with
    // maxChars 1024, a masked text of 3000 characters gives its first 1024 and "... (<totalBytes>
    // bytes)". A negative maxChars keeps none of it.
    if (masked.size() <= maxChars)
        return masked;
    return masked.left(qMax(0, maxChars)) + QStringLiteral("... (%1 bytes)").arg(totalBytes);
}

bool VHttpDumpFile::writeRequest(const QString& path, const QString& url, const QByteArray& body,
                                 const HeaderList& headers)
{
    QByteArray bytes = redactUrl(url).toUtf8();
    bytes += "\n----^^^Url-------vvvData--------------------------------------------------------\n";
    bytes += redactBody(body);
    // Each header adds a line "----name" and its value on the next line; a sensitive name such as
    // "Authorization" or "Cookie" gets "<redacted>" as its whole value.
    for (const auto& header : headers) {
        bytes += "\n----";
        bytes += header.first;
        bytes += '\n';
        bytes += isSensitiveName(QString::fromLatin1(header.first)) ? QByteArray(kRedacted) : header.second;
    }
    return writeBytes(path, bytes, false);
}

bool VHttpDumpFile::appendFailedReply(const QString& path, const QByteArray& body)
{
    return writeBytes(path, QByteArray("\n----") + redactBody(body), true);
}

bool VHttpDumpFile::writeBytes(const QString& path, const QByteArray& bytes, bool append)
{
    const QByteArray nativePath = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; the 0600
    // mode applies only when the file is created.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(nativePath.constData(), flags, 0600);
    if (fd < 0) {
        QLOG_WARN() << "VHttpDumpFile: cannot open the dump file" << path << ":" << std::strerror(errno);
        return false;
    }
    // An existing file may have been made with wider rights.
    ::fchmod(fd, 0600);
    qint64 done = 0;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop goes on from done; an interrupted call is
    // retried, and a zero or failing write stops the loop with what was written so far left in the
    // file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += n;
    }
    ::close(fd);
    if (!ok) {
        QLOG_WARN() << "VHttpDumpFile: cannot write the dump file" << path;
    }
    return ok;
}
