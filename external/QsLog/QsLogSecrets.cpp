#include "QsLogSecrets.h"

#include <algorithm>

#include <QByteArray>
#include <QReadWriteLock>
#include <QStringList>
#include <QVector>

#include <atomic>

namespace QsLogging
{
const char* const kHiddenSecret = "XXXXXX";

namespace
{
const char* const kSecretNames[] = {"auth_token", "access_token", "code", "state"};
const int kShortestSecretValue = 6;

QReadWriteLock gValuesLock;
QStringList gValues;
std::atomic<int> gValueCount{0};

// --- registered values ---

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The value of the hex digits at text[at], count of them, or -1.
int hexValue(const QString& text, int at, int count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// One byte percent-encoded at text[at]: "%", then "25" any number of times
// (an address encoded again), then the byte's two digits. The end, or -1.
int matchEncodedByte(const QString& text, int at, uchar byte)
{
    if (at >= text.size() || text.at(at) != QLatin1Char('%'))
        return -1;
    int digits = at + 1;
    for (;;) {
        const int value = hexValue(text, digits, 2);
        if (value == byte)
            return digits + 2;
        if (value != 0x25)
            return -1;
        digits += 2;
    }
}

bool sameAscii(QChar a, QChar b)
{
    if (a.unicode() >= 128 || b.unicode() >= 128)
        return false;
    return QChar::toLower(a.unicode()) == QChar::toLower(b.unicode());
}

// The end of one character of a value standing at text[at] in one of its
// forms, or -1.
int matchCharacter(const QString& text, int at, QChar c, const QByteArray& utf8)
{
    const int n = text.size();
    if (at >= n)
        return -1;
    const QChar t = text.at(at);
    if (t == QLatin1Char('%')) {
        // Encoded first: a "%" of the value itself may stand as "%25".
        int end = at;
        for (const char byte : utf8) {
            end = matchEncodedByte(text, end, uchar(byte));
            if (end < 0)
                break;
        }
        if (end >= 0)
            return end;
    }
    if (t == c || sameAscii(t, c))
        return at + 1;
    if (t == QLatin1Char('+') && c == QLatin1Char(' '))
        return at + 1;
    if (t == QLatin1Char('\\') && at + 1 < n) {
        if (text.at(at + 1) == c && !c.isLetterOrNumber())
            return at + 2;
        if (text.at(at + 1) == QLatin1Char('u') && hexValue(text, at + 2, 4) == c.unicode())
            return at + 6;
        return -1;
    }
    return -1;
}

struct Pattern
{
    QString value;
    QVector<QByteArray> utf8; // of each character
};

// The end of the whole value standing at text[at], or -1.
int matchValue(const QString& text, int at, const Pattern& pattern)
{
    int end = at;
    for (int i = 0; i < pattern.value.size(); ++i) {
        end = matchCharacter(text, end, pattern.value.at(i), pattern.utf8.at(i));
        if (end < 0)
            return -1;
    }
    return end;
}

QString maskedValue(const QString& text, const Pattern& pattern)
{
    QString result;
    const int n = text.size();
    int copied = 0;
    int at = 0;
    while (at < n) {
        const int end = matchValue(text, at, pattern);
        if (end < 0) {
            ++at;
            continue;
        }
        if (result.isNull())
            result.reserve(n);
        result.append(text.midRef(copied, at - copied));
        result.append(QLatin1String(kHiddenSecret));
        copied = at = end;
    }
    if (copied == 0)
        return text;
    result.append(text.midRef(copied));
    return result;
}

// --- pairs of secret names ---

bool isBlank(QChar c)
{
    return c.isSpace();
}

bool startsPair(SecretPairForm form, const QString& text, int at)
{
    if (at == 0)
        return form == SecretPairForm::Reply;
    const QChar before = text.at(at - 1);
    if (before == QLatin1Char('?') || before == QLatin1Char('&') || before == QLatin1Char('#')
        || before == QLatin1Char(';'))
        return true;
    return form == SecretPairForm::Reply && (before == QLatin1Char('"') || isBlank(before));
}

bool endsValue(SecretPairForm form, QChar c)
{
    if (c == QLatin1Char('&') || c == QLatin1Char('#') || c == QLatin1Char(';'))
        return true;
    return form == SecretPairForm::Reply && (c == QLatin1Char('"') || isBlank(c));
}

// The position after the "name=" part of a pair of a secret at `at`, or -1.
// The blanks it passes follow a secret's name, so each stretch of text is
// passed at most once by a failed attempt and once by the copy: linear.
int valueStart(SecretPairForm form, const QString& text, int at)
{
    const int n = text.size();
    for (const char* secret : kSecretNames) {
        const QLatin1String name(secret);
        if (!text.midRef(at, name.size()).startsWith(name))
            continue;
        int i = at + name.size();
        if (form == SecretPairForm::Url)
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
} // namespace

bool isSecretPairName(const QString& name)
{
    for (const char* secret : kSecretNames) {
        if (name == QLatin1String(secret))
            return true;
    }
    return false;
}

void addSecretValue(const QString& value)
{
    if (value.size() < kShortestSecretValue)
        return;
    QWriteLocker lock(&gValuesLock);
    if (!gValues.contains(value)) {
        // Longest first: a value that holds another (an e-mail holding a
        // shorter one) is hidden whole, not around the other's mark.
        auto at = std::find_if(gValues.begin(), gValues.end(),
                               [&](const QString& kept) { return kept.size() < value.size(); });
        gValues.insert(at, value);
        gValueCount.store(gValues.size());
    }
}

QString maskedSecretValues(const QString& text)
{
    if (gValueCount.load() == 0 || text.isEmpty())
        return text;
    QStringList values;
    {
        QReadLocker lock(&gValuesLock);
        values = gValues;
    }
    QString result = text;
    for (const QString& value : qAsConst(values)) {
        Pattern pattern;
        pattern.value = value;
        pattern.utf8.reserve(value.size());
        for (const QChar c : value)
            pattern.utf8.append(QString(c).toUtf8());
        result = maskedValue(result, pattern);
    }
    return result;
}

QString maskedSecretPairs(SecretPairForm form, const QString& text)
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
        result.append(QLatin1String(kHiddenSecret));
        copied = at = end;
    }
    result.append(text.midRef(copied));
    return result;
}

QString maskedSecrets(const QString& text)
{
    return maskedSecretValues(maskedSecretPairs(SecretPairForm::Url, text));
}
} // namespace QsLogging
