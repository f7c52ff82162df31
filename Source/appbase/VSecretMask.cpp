#include "VSecretMask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

const char* const VSecretMask::kHidden = "XXXXXX";

namespace
{
const char* const kSecretNames[] = {"auth_token", "access_token", "code"};

bool isSecretName(const QString& name)
{
    for (const char* secret : kSecretNames) {
        if (name == QLatin1String(secret))
            return true;
    }
    return false;
}

QJsonObject maskedObject(QJsonObject object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isSecretName(it.key()))
            it.value() = QString::fromLatin1(VSecretMask::kHidden);
        else if (it.value().isObject())
            it.value() = maskedObject(it.value().toObject());
    }
    return object;
}
} // namespace

QString VSecretMask::maskedUrl(const QString& url)
{
    // "name=value" after "?", "&", "#" or ";", up to the next separator.
    static const QRegularExpression pair(QStringLiteral("([?&#;](?:auth_token|access_token|code)=)[^&#;]*"));
    QString text = url;
    return text.replace(pair, QStringLiteral("\\1") + QLatin1String(kHidden));
}

QString VSecretMask::maskedReply(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return QString::fromUtf8(QJsonDocument(maskedObject(document.object())).toJson(QJsonDocument::Compact));
    static const QRegularExpression pair(
        QStringLiteral("((?:^|[?&#;\"\\s])(?:auth_token|access_token|code)\"?\\s*[=:]\\s*\"?)[^&#;\"\\s]*"));
    QString text = QString::fromUtf8(body);
    return text.replace(pair, QStringLiteral("\\1") + QLatin1String(kHidden));
}
