/*
 * Splits one NMEA sentence into comma-separated fields that point into the caller's text, and
 * reads field values without the locale: whole and decimal numbers, the sentence type from the
 * address word, and the hhmmss[.sss] UTC time. VNmeaFields keeps only pointers and lengths, so the
 * text must outlive it and the QByteArrays it returns, which are raw views of the same bytes. The
 * number readers share one trim step, and utcTime relies on fractionMillis for its optional
 * fraction.
 */
#include "VNmeaFields.h"

#include <charconv>
#include <cmath>
#include <cstring>

VNmeaFields::VNmeaFields(const char* text, int size)
{
    int start = 0;
    // The loop runs up to i == size so that the last field, which has no comma after it, is closed
    // too. For example, "a,,b" gives three fields with an empty middle one, and empty text gives
    // one empty field.
    for (int i = 0; i <= size; ++i) {
        if (i == size || text[i] == ',') {
            // Fields past kMaxFields are counted but not stored, so count can exceed kMaxFields,
            // and every accessor checks both bounds.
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
    // An index past the stored fields never matches, not even an empty text.
    if (i >= count || i >= kMaxFields)
        return false;
    const int n = int(std::strlen(text));
    return length[i] == n && std::memcmp(begin[i], text, size_t(n)) == 0;
}

QByteArray VNmeaFields::beforeStar(int i) const
{
    if (i >= count || i >= kMaxFields)
        return QByteArray();
    // Only the field's own bytes are searched. Without a '*' the whole field is returned: "A*3C"
    // gives "A", and "A" gives "A".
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

// Drops leading and trailing white space, then one leading '+', which from_chars does not accept.
// A '-' stays for from_chars to read.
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
    // from_chars ignores the locale, so "12.5" reads the same everywhere, and the general format
    // takes both fixed and exponent forms.
    const auto result = std::from_chars(begin, end, parsed, std::chars_format::general);
    // Text left after the number, as in "12.5x", fails, and so does an out-of-range value. The
    // finite check rejects "nan" and "inf", which from_chars would accept.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool VNmeaNumber::toInt64(const char* text, int length, qint64& value)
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

bool VNmeaNumber::toInt(const char* text, int length, qint64& value)
{
    qint64 parsed = 0;
    // The 64-bit value is read first, so "2147483648" fails the 32-bit range check instead of
    // wrapping.
    if (!toInt64(text, length, parsed) || parsed < -2147483648LL || parsed > 2147483647LL)
        return false;
    value = parsed;
    return true;
}

VNmeaSentence::Type_t VNmeaSentence::type(const char* text, int size)
{
    // Five characters are the two-letter talker and the three-letter type.
    if (size < 5)
        return Unknown;
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    // A talker needs two upper-case letters, and a first 'P' marks a proprietary sentence. So
    // "PGRMC" is Unknown even though its characters 2 to 4 read "RMC".
    if (!upper(text[0]) || !upper(text[1]) || text[0] == 'P')
        return Unknown;
    // The address must end after character 4: "GPRMC,..." and "GPRMC*" pass, while "GPRMCX" does
    // not.
    if (size > 5 && text[5] != ',' && text[5] != '*' && !isSpace(text[5]))
        return Unknown; // a longer address word
    static const struct
    {
        char name[4];
        Type_t type;
    } kTypes[] = {{"RMC", Rmc}, {"GGA", Gga}, {"GLL", Gll}, {"GSV", Gsv},
                  {"VTG", Vtg}, {"GSA", Gsa}, {"EMT", Emt}, {"TXT", Txt}};
    // Only characters 2 to 4 are compared, so "GP", "GN" or any other talker maps to the same
    // type.
    for (const auto& known : kTypes) {
        if (std::memcmp(text + 2, known.name, 3) == 0)
            return known.type;
    }
    return Unknown;
}

bool VNmeaSentence::utcTime(const char* text, int length, int& millisOfDay)
{
    if (length < 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[2] - '0') * 10 + (text[3] - '0');
    const int seconds = (text[4] - '0') * 10 + (text[5] - '0');
    if (hours > 23 || minutes > 59 || seconds > 59)
        return false;
    int millis = 0;
    int pos = 6;
    VNmeaNumber::fractionMillis(text, length, pos, millis);
    // With no '.', pos stays at 6, so the field must be exactly six digits. Anything left after
    // the time and its fraction, as in "123456Z", fails.
    if (pos != length)
        return false;
    // For example, "123456.78" gives ((12*60+34)*60+56)*1000+780 = 45296780.
    millisOfDay = ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
    return true;
}

int VNmeaNumber::fractionMillis(const char* text, int length, int& pos, int& millis)
{
    millis = 0;
    if (pos >= length || text[pos] != '.')
        return -1;
    ++pos;
    int digits = 0;
    while (pos < length && text[pos] >= '0' && text[pos] <= '9') {
        // Only the first three digits count; any further ones are passed over, so the value is
        // truncated.
        if (digits < 3)
            millis = millis * 10 + (text[pos] - '0');
        ++digits;
        ++pos;
    }
    // Fewer than three digits are scaled up: ".5" gives 500 and ".05" gives 50.
    for (int d = digits; d < 3; ++d)
        millis *= 10;
    return digits;
}
