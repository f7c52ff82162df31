#include "HessianTrace.h"

#include "HessianWrappers.h"

namespace hessian
{
namespace
{
// Reads an 'S'/'X' string at pos: its tag, 16-bit count and UTF-8 text.
// Sets the end of the text and returns its start; npos when the bytes there
// do not hold a whole string.
size_t textAt(const std::string& bytes, size_t pos, size_t* end)
{
    if (pos + 3 > bytes.size() || (bytes[pos] != 'S' && bytes[pos] != 'X'))
        return std::string::npos;
    const size_t count = (size_t(static_cast<unsigned char>(bytes[pos + 1])) << 8)
                         | static_cast<unsigned char>(bytes[pos + 2]);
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
    std::string out;
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t keyEnd = 0;
        const size_t keyStart = textAt(bytes, pos, &keyEnd);
        if (keyStart != std::string::npos
            && Wrappers::isSecretKey(bytes.substr(keyStart, keyEnd - keyStart))) {
            out.append(bytes, pos, keyEnd - pos);
            pos = keyEnd;
            size_t valueEnd = 0;
            const size_t valueStart = textAt(bytes, pos, &valueEnd);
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
        out += bytes[pos++];
    }
    return out;
}
} // namespace hessian
