#include "VSecretMask.h"

#include <VHttpDumpFile.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>

const char* const VSecretMask::kHidden = "XXXXXX";

namespace
{
const char* const kSecretNames[] = {"auth_token", "access_token", "code", "state"};
const int kShortestSecretValue = 6;

QMutex gValuesMutex;
QStringList gValues;

bool isSecretName(const QString& name)
{
    for (const char* secret : kSecretNames) {
        if (name == QLatin1String(secret))
            return true;
    }
    return false;
}

QJsonValue maskedValue(const QJsonValue& value);

QJsonObject maskedObject(QJsonObject object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isSecretName(it.key()))
            it.value() = QString::fromLatin1(VSecretMask::kHidden);
        else
            it.value() = maskedValue(it.value());
    }
    return object;
}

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

// The two forms of "name=value" pairs that are hidden.
enum class PairForm
{
    // In an address: "name=value" after "?", "&", "#" or ";"; the value ends
    // at the next of those separators.
    Url,
    // In a reply: also at the start, after a quote or a blank, with an
    // optional quote after the name, ":" or "=", blanks around it and an
    // optional opening quote; the value ends at a separator, a quote or a
    // blank.
    Reply
};

bool isBlank(QChar c)
{
    return c.isSpace();
}

bool startsPair(PairForm form, const QString& text, int at)
{
    if (at == 0)
        return form == PairForm::Reply;
    const QChar before = text.at(at - 1);
    if (before == QLatin1Char('?') || before == QLatin1Char('&') || before == QLatin1Char('#')
        || before == QLatin1Char(';'))
        return true;
    return form == PairForm::Reply && (before == QLatin1Char('"') || isBlank(before));
}

bool endsValue(PairForm form, QChar c)
{
    if (c == QLatin1Char('&') || c == QLatin1Char('#') || c == QLatin1Char(';'))
        return true;
    return form == PairForm::Reply && (c == QLatin1Char('"') || isBlank(c));
}

// The position after the "name=" part of a pair of a secret at `at`, or -1.
// The blanks it passes follow a secret's name, so each stretch of text is
// passed at most once by a failed attempt and once by the copy: linear.
int valueStart(PairForm form, const QString& text, int at)
{
    const int n = text.size();
    for (const char* secret : kSecretNames) {
        const QLatin1String name(secret);
        if (!text.midRef(at, name.size()).startsWith(name))
            continue;
        int i = at + name.size();
        if (form == PairForm::Url)
            return i < n && text.at(i) == QLatin1Char('=') ? i + 1 : -1;
        if (i < n && text.at(i) == QLatin1Char('"'))
            ++i;
        while (i < n && isBlank(text.at(i)))
            ++i;
        if (i >= n || (text.at(i) != QLatin1Char('=') && text.at(i) != QLatin1Char(':')))
            return -1;
        ++i;
        while (i < n && isBlank(text.at(i)))
            ++i;
        if (i < n && text.at(i) == QLatin1Char('"'))
            ++i;
        return i;
    }
    return -1;
}

QString maskedPairs(PairForm form, const QString& text)
{
    QString result;
    result.reserve(text.size());
    const int n = text.size();
    int copied = 0;
    int at = 0;
    while (at < n) {
        const int value = startsPair(form, text, at) ? valueStart(form, text, at) : -1;
        if (value < 0) {
            ++at;
            continue;
        }
        int end = value;
        while (end < n && !endsValue(form, text.at(end)))
            ++end;
        result.append(text.midRef(copied, value - copied));
        result.append(QLatin1String(VSecretMask::kHidden));
        copied = at = end;
    }
    result.append(text.midRef(copied));
    return result;
}
} // namespace

void VSecretMask::addSecretValue(const QString& value)
{
    if (value.size() < kShortestSecretValue)
        return;
    QMutexLocker lock(&gValuesMutex);
    if (!gValues.contains(value))
        gValues.append(value);
}

QString VSecretMask::maskedText(const QString& text)
{
    QStringList values;
    {
        QMutexLocker lock(&gValuesMutex);
        values = gValues;
    }
    QString result = text;
    for (const QString& value : qAsConst(values))
        result.replace(value, QLatin1String(kHidden));
    return result;
}

QString VSecretMask::maskedUrl(const QString& url)
{
    return maskedText(maskedPairs(PairForm::Url, url));
}

QString VSecretMask::maskedReply(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return maskedText(
            QString::fromUtf8(QJsonDocument(maskedObject(document.object())).toJson(QJsonDocument::Compact)));
    return maskedText(maskedPairs(PairForm::Reply, QString::fromUtf8(body)));
}

QString VSecretMask::maskedExcerpt(const QByteArray& body)
{
    return VHttpDumpFile::excerptForLog(maskedReply(body), body.size());
}
