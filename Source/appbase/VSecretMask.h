#pragma once

#include <QByteArray>
#include <QString>

// Log text of web addresses and replies with their secrets hidden: the values
// of "auth_token", "access_token" and "code", in a query or a fragment, and
// the same members of a JSON object, show as "XXXXXX".
class VSecretMask
{
public:
    static const char* const kHidden; // "XXXXXX"

    static QString maskedUrl(const QString& url);
    // A JSON object with those members hidden; any other text as it stands,
    // with the same pairs hidden.
    static QString maskedReply(const QByteArray& body);
};
