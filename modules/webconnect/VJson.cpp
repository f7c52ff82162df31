/*
 * Converts between UTF-8 JSON text and Qt variants, and removes password entries from maps. read
 * parses with QJsonDocument and reports failures, including running out of memory, as error text.
 * write optionally strips passwords, serializes compactly, then escapes every non-ASCII character.
 * withoutPasswords and stripPasswords call each other to reach maps and lists nested at any depth.
 */
#include "VJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <new>

namespace
{
// Declared ahead because this function, stripPasswordsInList and withoutPasswords call one
// another.
QVariant stripPasswords(const QVariant& value);

QVariantList stripPasswordsInList(const QVariantList& list)
{
    QVariantList result;
    result.reserve(list.size());
    for (const QVariant& item : list)
        result.append(stripPasswords(item));
    return result;
}

QVariant stripPasswords(const QVariant& value)
{
    // Only maps and lists are rebuilt; scalars pass through unchanged, so a string value
    // containing a password is not touched.
    switch (static_cast<int>(value.type())) {
    case QVariant::Map:
        return VJson::withoutPasswords(value.toMap());
    case QVariant::List:
        return stripPasswordsInList(value.toList());
    default:
        return value;
    }
}

// JSON text keeps non-ASCII characters only inside strings, so escaping each
// UTF-16 unit outside ASCII keeps the text valid and makes it pure ASCII.
QByteArray escapeNonAscii(const QByteArray& utf8)
{
    // Text with no byte above 0x7F is returned as is, without decoding.
    bool ascii = true;
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) > 0x7F) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return utf8;
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    out.reserve(utf8.size() + 16);
    for (const QChar ch : text) {
        const ushort unit = ch.unicode();
        if (unit < 0x80)
            out.append(static_cast<char>(unit));
        else
            out.append(QStringLiteral("\\u%1").arg(unit, 4, 16, QLatin1Char('0')).toLatin1());
    }
    return out;
}
} // namespace

namespace VJson
{
ReadResult read(const QByteArray& utf8)
{
    ReadResult result;
    // Text too large for the memory at hand is an error like any other.
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
        // A null document is also treated as an error, even when the parser reported no error.
        if (error.error != QJsonParseError::NoError || document.isNull()) {
            result.error = QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset);
            if (result.error.isEmpty())
                result.error = QStringLiteral("not JSON");
            return result;
        }
        result.value = document.toVariant();
    } catch (const std::bad_alloc&) {
        result.value = QVariant();
        result.error = QStringLiteral("not enough memory to read %1 bytes").arg(utf8.size());
    }
    return result;
}

QVariantMap withoutPasswords(const QVariantMap& map)
{
    QVariantMap result;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // The comparison ignores case, so "Password" and "PASSWORD" are dropped, while "passwords"
        // and "user_password" are kept.
        if (it.key().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            continue;
        result.insert(it.key(), stripPasswords(it.value()));
    }
    return result;
}

QByteArray write(const QVariantMap& map, PasswordMode mode)
{
    const QVariantMap source = mode == kPasswords_Omit ? withoutPasswords(map) : map;
    const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(source)).toJson(QJsonDocument::Compact);
    return escapeNonAscii(text);
}
} // namespace VJson
