/*
 * Hides secrets in log text by handing it to the logger's secret rules, so masking here matches
 * what the logger applies to its own lines. A reply that parses as a JSON object is walked
 * recursively, and every member whose name the logger calls secret gets kHidden. Any other reply
 * goes through the logger's reply-form pair rule instead.
 */
#include "VSecretMask.h"

#include <QsLogSecrets.h>
#include <VHttpDumpFile.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

const char* const VSecretMask::kHidden = "XXXXXX"; // QsLogging::kHiddenSecret

namespace
{
// Declared first because maskedObject() and maskedValue() call each other.
QJsonValue maskedValue(const QJsonValue& value);

// A secret-named member's value is replaced whole, whatever its type, so a nested object under
// such a name is never visited.
QJsonObject maskedObject(QJsonObject object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (QsLogging::isSecretPairName(it.key()))
            it.value() = QString::fromLatin1(VSecretMask::kHidden);
        else
            it.value() = maskedValue(it.value());
    }
    return object;
}

// Scalars come back unchanged; only objects and arrays are descended into.
QJsonValue maskedValue(const QJsonValue& value)
{
    if (value.isObject())
        return maskedObject(value.toObject());
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = maskedValue(*it);
        return array;
    }
    return value;
}
} // namespace

void VSecretMask::addSecretValue(const QString& value)
{
    // The logger hides it in every line it writes.
    QsLogging::addSecretValue(value);
}

void VSecretMask::addSecretsOfUrl(const QUrl& url)
{
    for (const QString& part : {url.query(QUrl::FullyEncoded), url.fragment(QUrl::FullyEncoded)}) {
        for (const QString& pair : part.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const int equals = pair.indexOf(QLatin1Char('='));
            // Nine characters at most ("%E2%82%AC") make one: a longer value
            // could not be registered once decoded.
            if (pair.size() - equals - 1 > 9 * QsLogging::kLongestSignInSecretValue)
                continue;
            // A pair without '=' (equals is -1) or with an empty name (equals is 0) registers
            // nothing. '+' becomes a blank before percent-decoding, as in form encoding.
            if (equals > 0 && QsLogging::isSecretPairName(pair.left(equals)))
                QsLogging::addSignInSecretValue(QUrl::fromPercentEncoding(
                    pair.mid(equals + 1).replace(QLatin1Char('+'), QLatin1Char(' ')).toLatin1()));
        }
    }
}

QString VSecretMask::maskedText(const QString& text)
{
    return QsLogging::maskedSecretValues(text);
}

QString VSecretMask::maskedUrl(const QString& url)
{
    // Secret pairs are hidden in the address form first; registered values are then hidden in what
    // remains.
    return QsLogging::maskedSecretValues(QsLogging::maskedSecretPairs(QsLogging::SecretPairForm::Url, url));
}

QString VSecretMask::maskedLine(const QString& text)
{
    return QsLogging::maskedSecrets(text);
}

QString VSecretMask::maskedReply(const QByteArray& body)
{
    return maskedText(maskedReplyPairs(body));
}

QString VSecretMask::maskedExcerpt(const QByteArray& body)
{
    // excerptForLog() hides the registered values before it cuts.
    return VHttpDumpFile::excerptForLog(maskedReplyPairs(body), body.size());
}

QString VSecretMask::maskedReplyPairs(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Only a top-level object is re-serialised compactly, so its spacing can differ from the body.
    // A JSON array is masked as plain reply text.
    if (document.isObject())
        return QString::fromUtf8(QJsonDocument(maskedObject(document.object())).toJson(QJsonDocument::Compact));
    return QsLogging::maskedSecretPairs(QsLogging::SecretPairForm::Reply, QString::fromUtf8(body));
}
