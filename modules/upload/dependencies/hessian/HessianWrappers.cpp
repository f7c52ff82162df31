/*
 * Implements the text forms of the wrapper values, the secret-key test that keeps secrets out of
 * logs, the protocol's 16-bit character counts, and lookups in a reply Map by a QString key. Every
 * lookup goes through findValue(), which converts the key to Latin-1 and searches the map's
 * std::map. The extract functions fall back to a default, an empty string or an empty
 * EngineError_t when the key is missing, maps to null, or holds another kind.
 */
#include "HessianWrappers.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace hessian
{
namespace Wrappers
{
const char kHiddenValue[] = "XXXXXX";

namespace
{
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, pattern);
    // n is the length the whole text would need, so the result is clipped to the buffer's 63
    // characters; a negative n yields an empty string.
    const int n = std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
}

std::string eightBit(const QString& key)
{
    // toLatin1() turns characters outside Latin-1 into '?', so such a key only matches an entry
    // spelled with '?'.
    return key.toLatin1().toStdString();
}

const Object* findValue(const Map* map, const QString& key)
{
    if (!map)
        return nullptr;
    const auto it = map->value().find(eightBit(key));
    // A key present with a null value gives null too, so mapContainsKey() is false for it.
    return it == map->value().end() ? nullptr : it->second;
}

bool isContinuationByte(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The 16-bit characters a UTF-8 byte starts: none for a continuation byte,
// two (a surrogate pair) for the lead byte of a character beyond U+FFFF.
unsigned sixteenBitUnits(unsigned char c)
{
    // Example: "é" is C3 A9, which counts 1 + 0 = 1; a four-byte character led by F0 counts 2, and
    // its three continuation bytes count 0.
    return isContinuationByte(c) ? 0 : c >= 0xF0 ? 2 : 1;
}
} // namespace

std::string Integer::toString() const
{
    return format("%d", mValue);
}

std::string Long::toString() const
{
    return format("%lld", static_cast<long long>(mValue));
}

std::string Double::toString() const
{
    // "%f" of the largest double takes some 320 characters.
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, "%f", mValue);
    // Clipped and made empty on error as in format().
    return n < 0 ? std::string() : std::string(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
}

List::~List()
{
    // The list owns its elements, so they are deleted with it.
    for (Object* element : mValue)
        delete element;
}

Map::~Map()
{
    for (auto& entry : mValue)
        delete entry.second;
}

std::string Map::toString() const
{
    std::string text;
    for (const auto& entry : mValue) {
        text += "{ ";
        text += entry.first;
        text += " => ";
        // The key alone decides, so the value is hidden whatever its kind.
        if (isSecretKey(entry.first))
            text += kHiddenValue;
        else
            text += entry.second ? entry.second->toString() : std::string("<Null>");
        text += "}\n";
    }
    return text;
}

std::string Fault::toString() const
{
    return "HessianFault: {code=" + mCode + ", message=" + mMessage + "}";
}

bool isSecretKey(const std::string& key)
{
    // A lower-case copy makes "UserPassword" or "API_TOKEN" match. Any key containing a word
    // counts as secret, e.g. "tokenCount".
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The same words as kSecretWords in HessianTrace.cpp, which masks the raw reply bytes.
    static const char* const kWords[] = {"password", "passwd", "token", "signature", "authorization", "secret"};
    for (const char* word : kWords) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

uint16_t utf8CharCount(const std::string& s)
{
    const size_t n = s.size() % 65536;
    uint16_t count = 0;
    for (size_t i = 0; i < n; ++i)
        count += sixteenBitUnits(static_cast<unsigned char>(s[i]));
    return count;
}

size_t utf8CharCountFull(const std::string& s)
{
    // Counts in size_t over all of s, so unlike utf8CharCount() nothing is cut off or wraps.
    size_t count = 0;
    for (const char c : s)
        count += sixteenBitUnits(static_cast<unsigned char>(c));
    return count;
}

QString hessianMapToString(Map* map)
{
    if (!map)
        return QString();
    return QString::fromLatin1(QByteArray::fromStdString(map->toString()));
}

int extractMapIntegerValue(const Map* map, const QString& key, int defaultValue)
{
    const auto* integer = dynamic_cast<const Integer*>(findValue(map, key));
    // Only an Integer counts; a Long or String under the key gives defaultValue.
    return integer ? integer->value() : defaultValue;
}

std::string extractMapStringValue(const Map* map, const QString& key)
{
    const Object* value = findValue(map, key);
    // Any kind gives its toString(), e.g. a nested Map gives its multi-line text with secrets
    // hidden.
    return value ? value->toString() : std::string();
}

QString extractMapQStringValue(const Map* map, const QString& key)
{
    const std::string text = extractMapStringValue(map, key);
    // An empty text gives a null QString; the bytes are read as Latin-1.
    return text.empty() ? QString() : QString::fromLatin1(text.data(), int(text.size()));
}

EngineError_t extractError(const Map* map)
{
    EngineError_t error;
    // ".error" must hold a Map; otherwise all three fields stay empty.
    const auto* inner = dynamic_cast<const Map*>(findValue(map, QStringLiteral(".error")));
    if (!inner)
        return error;
    error.reason = extractMapQStringValue(inner, QStringLiteral("_reason"));
    error.cause = extractMapQStringValue(inner, QStringLiteral("cause"));
    error.detailMessage = extractMapQStringValue(inner, QStringLiteral("detailMessage"));
    return error;
}

bool mapContainsKey(const Map* map, const QString& key)
{
    return findValue(map, key) != nullptr;
}
} // namespace Wrappers
} // namespace hessian
