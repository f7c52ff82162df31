#pragma once

// The JSON reader and writer of the web connect client, over QJsonDocument.
// The reader never throws: text that is not JSON, or too large to hold in
// memory, gives an error result that callers treat as a failed or empty
// reply. The writer makes compact object text with keys in ascending order
// and only ASCII characters (everything else written as \uXXXX escapes).

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace VJson
{
struct ReadResult
{
    QVariant value; // a map for an object, a list for an array; invalid on error
    QString error;  // empty when the text was read

    bool ok() const { return error.isEmpty(); }
};

// Reads UTF-8 JSON text.
ReadResult read(const QByteArray& utf8);

enum PasswordMode
{
    kPasswords_Include, // every entry written (request bodies)
    kPasswords_Omit     // entries whose key is "password" in any letter case left out, at any depth (logs)
};

// Writes the map as compact JSON object text.
QByteArray write(const QVariantMap& map, PasswordMode mode = kPasswords_Include);

// The map (and every map nested in it) without its "password" entries.
QVariantMap withoutPasswords(const QVariantMap& map);
} // namespace VJson
