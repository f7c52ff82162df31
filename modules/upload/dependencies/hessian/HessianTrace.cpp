#include "HessianTrace.h"

#include "HessianWrappers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace hessian
{
namespace
{
// Longer texts are not taken for map keys here (a real key is a short
// name); this keeps the cost of every byte position bounded.
const size_t kMaxKeyChars = 256;

// The words that make a key secret (see Wrappers::isSecretKey), lower case.
const char* const kSecretWords[] = {"password", "passwd", "token", "signature", "authorization", "secret"};

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the secret words occur in the bytes (ASCII letters compared without
// case): wordStart[e] is one more than the largest start of a word that
// ends at or before e, or 0. Then [a, b) holds a whole word exactly when
// wordStart[b] > a.
std::vector<uint32_t> secretWordStarts(const std::string& bytes)
{
    size_t lengths[sizeof kSecretWords / sizeof kSecretWords[0]];
    for (size_t w = 0; w < sizeof kSecretWords / sizeof kSecretWords[0]; ++w)
        lengths[w] = std::strlen(kSecretWords[w]);
    std::vector<uint32_t> wordStart(bytes.size() + 1, 0);
    uint32_t latest = 0;
    for (size_t end = 1; end <= bytes.size(); ++end) {
        const char last = lower(bytes[end - 1]);
        for (size_t w = 0; w < sizeof kSecretWords / sizeof kSecretWords[0]; ++w) {
            const size_t length = lengths[w];
            const char* word = kSecretWords[w];
            if (length > end || word[length - 1] != last)
                continue;
            const size_t start = end - length;
            size_t i = 0;
            while (i + 1 < length && lower(bytes[start + i]) == word[i])
                ++i;
            if (i + 1 == length)
                latest = std::max(latest, static_cast<uint32_t>(start + 1));
        }
        wordStart[end] = latest;
    }
    return wordStart;
}

// Reads an 'S'/'X' string at pos: its tag, 16-bit count and UTF-8 text of
// at most maxChars characters. Sets the end of the text and returns its
// start; npos when the bytes there do not hold such a whole string.
size_t textAt(const std::string& bytes, size_t pos, size_t maxChars, size_t* end)
{
    if (pos + 3 > bytes.size() || (bytes[pos] != 'S' && bytes[pos] != 'X'))
        return std::string::npos;
    const size_t count = (size_t(static_cast<unsigned char>(bytes[pos + 1])) << 8)
                         | static_cast<unsigned char>(bytes[pos + 2]);
    if (count > maxChars)
        return std::string::npos;
    size_t p = pos + 3;
    for (size_t i = 0; i < count; ++i) {
        if (p >= bytes.size())
            return std::string::npos;
        const unsigned char c = static_cast<unsigned char>(bytes[p]);
        p += c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : 3;
    }
    if (p > bytes.size())
        return std::string::npos;
    *end = p;
    return pos + 3;
}
} // namespace

std::string maskSecretsInReply(const std::string& bytes)
{
    // Offsets are kept in 32 bits; a reply is far smaller.
    if (bytes.size() >= 0xFFFFFFFFu)
        return Wrappers::kHiddenValue;
    const std::vector<uint32_t> wordStart = secretWordStarts(bytes);
    std::string out;
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t keyEnd = 0;
        size_t keyStart = std::string::npos;
        // Only a string that can hold a secret word is read as a key.
        if ((bytes[pos] == 'S' || bytes[pos] == 'X') && pos + 3 <= bytes.size()) {
            const size_t reach = std::min(bytes.size(), pos + 3 + 3 * kMaxKeyChars);
            if (wordStart[reach] > pos + 3)
                keyStart = textAt(bytes, pos, kMaxKeyChars, &keyEnd);
        }
        if (keyStart != std::string::npos && wordStart[keyEnd] > keyStart) {
            out.append(bytes, pos, keyEnd - pos);
            pos = keyEnd;
            size_t valueEnd = 0;
            const size_t valueStart = textAt(bytes, pos, 0xFFFF, &valueEnd);
            if (valueStart != std::string::npos) {
                out.append(bytes, pos, valueStart - pos);
                out += Wrappers::kHiddenValue;
                pos = valueEnd;
            } else if (pos < bytes.size() && bytes[pos] != 'N') {
                // A cut or odd value: hide the rest rather than risk a secret.
                out += Wrappers::kHiddenValue;
                pos = bytes.size();
            }
            continue;
        }
        // Up to the next byte that may start a string.
        const size_t next = bytes.find_first_of("SX", pos + 1);
        const size_t stop = next == std::string::npos ? bytes.size() : next;
        out.append(bytes, pos, stop - pos);
        pos = stop;
    }
    return out;
}
} // namespace hessian
