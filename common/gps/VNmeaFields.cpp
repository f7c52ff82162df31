#include "VNmeaFields.h"

#include <charconv>
#include <cstring>

VNmeaFields::VNmeaFields(const char* text, int size)
{
    int start = 0;
    for (int i = 0; i <= size; ++i) {
        if (i == size || text[i] == ',') {
            if (count < kMaxFields) {
                begin[count] = text + start;
                length[count] = i - start;
            }
            ++count;
            start = i + 1;
        }
    }
}

bool VNmeaFields::equals(int i, const char* text) const
{
    if (i >= count || i >= kMaxFields)
        return false;
    const int n = int(std::strlen(text));
    return length[i] == n && std::memcmp(begin[i], text, size_t(n)) == 0;
}

QByteArray VNmeaFields::beforeStar(int i) const
{
    if (i >= count || i >= kMaxFields)
        return QByteArray();
    const void* star = std::memchr(begin[i], '*', size_t(length[i]));
    const int n = star ? int(static_cast<const char*>(star) - begin[i]) : length[i];
    return QByteArray::fromRawData(begin[i], n);
}

namespace
{
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void trim(const char*& begin, const char*& end)
{
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    if (begin < end && *begin == '+')
        ++begin;
}
} // namespace

bool VNmeaNumber::toDouble(const char* text, int length, double& value)
{
    const char* begin = text;
    const char* end = text + length;
    trim(begin, end);
    if (begin == end)
        return false;
    double parsed = 0;
    const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    value = parsed;
    return true;
}

bool VNmeaNumber::toInt(const char* text, int length, qint64& value)
{
    const char* begin = text;
    const char* end = text + length;
    trim(begin, end);
    if (begin == end)
        return false;
    long long parsed = 0;
    const auto result = std::from_chars(begin, end, parsed, 10);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    value = parsed;
    return true;
}
