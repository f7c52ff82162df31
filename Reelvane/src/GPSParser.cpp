// A parser of single NMEA 0183 sentences into a GPS record.

#include "reelvane.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Longer fields are cut at 15 characters, not rejected.
constexpr int kFieldSize = 16; // 15 characters and the terminating zero

// A value the sentence leaves unknown (an empty field), as the program's GPS
// data holds it; an unknown fix quality is -1. An explicit 0 stays 0.
constexpr float kUnsetValue = -9999.0f;
constexpr int32_t kUnsetCount = -9999;
constexpr int32_t kUnsetQuality = -1;

// Field n of the sentence; empty when the sentence has no such field.
struct Field
{
    char text[kFieldSize];
    Field(const char* sentence, int n)
    {
        // GPSParserParseNMEA writes nothing when the sentence has fewer fields, so the text starts
        // empty here.
        text[0] = '\0';
        GPSParserParseNMEA(sentence, n, text);
    }
    // atof and atoi give 0 for text that is no number; only the Or forms tell an empty field from
    // an explicit zero.
    double number() const { return std::atof(text); }
    int integer() const { return std::atoi(text); }
    float numberOr(float unset) const { return empty() ? unset : static_cast<float>(number()); }
    int32_t integerOr(int32_t unset) const { return empty() ? unset : integer(); }
    char first() const { return text[0]; }
    bool empty() const { return text[0] == '\0'; }
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any other character, the terminating zero included, is no digit.
    return -1;
}

// The first six characters of a time or date field, zero-padded.
void copySix(char* destination, const Field& field)
{
    // The destination holds seven bytes: up to six characters, then zeros up to the seventh, so a
    // field "12" ends as "12" and five zero bytes.
    size_t i = 0;
    for (; i < 6 && field.text[i]; ++i)
        destination[i] = field.text[i];
    for (; i < 7; ++i)
        destination[i] = '\0';
}

double position(const char* sentence, int numberField)
{
    const Field number(sentence, numberField);
    if (number.empty())
        return kUnsetValue; // no position, not 0 degrees
    // An empty hemisphere field gives a zero first character, which is read as north or east.
    const Field hemisphere(sentence, numberField + 1);
    return GPSParserPosition(number.text, hemisphere.first());
}
} // namespace

extern "C" {

int32_t GPSParserCheckSumValid(char* sentence)
{
    // Only a sentence starting with '$' is looked at.
    if (!sentence || sentence[0] != '$')
        return 0;
    char* star = std::strchr(sentence, '*');
    if (!star) {
        char* cr = std::strchr(sentence, '\r');
        if (!cr)
            return 0;
        *cr = '\0';
        // Without a '*' there is no checksum to test: the sentence is accepted once it is cut at
        // its carriage return.
        return 1;
    }
    int expected = 0;
    const int high = hexDigit(star[1]);
    // The second digit is read only when the first one is valid, so a '*' at the very end never
    // reads past the terminator. Unreadable digits make the expected sum 0.
    const int low = high >= 0 ? hexDigit(star[2]) : -1;
    if (high >= 0 && low >= 0)
        expected = high * 16 + low;
    unsigned char sum = 0;
    // The XOR of every character between '$' and '*': for a body "AB", 0x41 ^ 0x42 gives 0x03, so
    // "*03" matches.
    for (const char* p = sentence + 1; p < star; ++p)
        sum ^= static_cast<unsigned char>(*p);
    *star = '\0';
    // The sentence is cut at '*' even when the sums differ, so field parsing stops before the
    // checksum.
    return sum == expected ? 1 : 0;
}

int32_t GPSParserParseNMEA(const char* sentence, int32_t field, char* destination)
{
    if (!destination || !sentence || field < 0)
        return 0;
    const char* p = sentence;
    // Field 0 is the sentence's type (as "$GPRMC"); each later field begins after one more comma.
    for (int32_t skipped = 0; skipped < field; ++skipped) {
        p = std::strchr(p, ',');
        if (!p)
            return 0;
        ++p;
    }
    int32_t copied = 0;
    // A field ends at a comma, a '*', the end of the string or 15 characters; the count copied is
    // returned.
    while (copied < kFieldSize - 1 && p[copied] && p[copied] != ',' && p[copied] != '*') {
        destination[copied] = p[copied];
        ++copied;
    }
    destination[copied] = '\0';
    return copied;
}

double GPSParserPosition(const char* field, char hemisphere)
{
    // Dividing the ddmm.mmmm value by 100 leaves degrees in the integer part and minutes over 100
    // in the fraction: "4807.038" gives v 48.07038, d 48, 7.038 minutes, 48.1173 degrees.
    const double v = (field ? std::atof(field) : 0.0) / 100.0;
    double d;
    // Non-positive or NaN values take no integer part. Large ones are capped before the conversion
    // to uint32_t, which is undefined out of range.
    if (!(v > 0.0))
        d = 0.0;
    else if (v >= 4294967295.0)
        d = 4294967295.0;
    else
        d = static_cast<double>(static_cast<uint32_t>(v));
    const double degrees = d + (v - d) * 100.0 / 60.0;
    return (hemisphere == 'S' || hemisphere == 'W') ? -degrees : degrees;
}

int32_t GPSParserProcessRMC(char* sentence, GPSDataRec* record)
{
    // Each handler writes only the fields its sentence carries; every other field keeps what the
    // record held before.
    copySix(record->utc, Field(sentence, 1));
    record->valid = Field(sentence, 2).first() == 'A' ? 1 : 0;
    record->latitude = position(sentence, 3);
    record->longitude = position(sentence, 5);
    record->sog = Field(sentence, 7).numberOr(kUnsetValue);
    record->cog = Field(sentence, 8).numberOr(kUnsetValue);
    copySix(record->date, Field(sentence, 9));
    const Field variation(sentence, 10);
    // A west variation is stored negative; an empty direction field counts as east.
    record->variation = variation.empty()                    ? kUnsetValue
                        : Field(sentence, 11).first() == 'W' ? -static_cast<float>(variation.number())
                                                             : static_cast<float>(variation.number());
    // An empty mode field stores the zero character.
    record->fixMode = Field(sentence, 12).first();
    return 1;
}

int32_t GPSParserProcessGLL(char* sentence, GPSDataRec* record)
{
    record->latitude = position(sentence, 1);
    record->longitude = position(sentence, 3);
    copySix(record->utc, Field(sentence, 5));
    record->valid = Field(sentence, 6).first() == 'A' ? 1 : 0;
    return 1;
}

int32_t GPSParserProcessGGA(char* sentence, GPSDataRec* record)
{
    copySix(record->utc, Field(sentence, 1));
    record->latitude = position(sentence, 2);
    record->longitude = position(sentence, 4);
    // An empty quality is unknown, not "no fix"; unknown is not valid. No
    // altitude (no 3D fix) is unknown, not sea level.
    const int32_t quality = Field(sentence, 6).integerOr(kUnsetQuality);
    // valid holds the quality itself, so a quality of 2 stores 2, not just 0 or 1.
    record->valid = quality == kUnsetQuality ? 0 : quality;
    record->fixQuality = quality;
    record->satellitesTracked = Field(sentence, 7).integerOr(kUnsetCount);
    record->hDop = Field(sentence, 8).numberOr(kUnsetValue);
    record->altitude = Field(sentence, 9).numberOr(kUnsetValue);
    // Field 10 is skipped: it holds the altitude's unit.
    record->heightOfGeoid = Field(sentence, 11).numberOr(kUnsetValue);
    return 1;
}

int32_t GPSParserProcessVTG(char* sentence, GPSDataRec* record)
{
    record->cog = Field(sentence, 1).numberOr(kUnsetValue);
    // Field 1 is the course over ground and field 5 the speed, as VTG orders them.
    record->sog = Field(sentence, 5).numberOr(kUnsetValue);
    return 1;
}

int32_t GPSParserProcessGSA(char* sentence, GPSDataRec* record)
{
    const Field fix(sentence, 2);
    // An empty fix field reads as 0 here but leaves valid at 0; mode 1 means no fix.
    record->fix = fix.integer();
    // A sentence without a fix mode says nothing of the fix's validity.
    record->valid = !fix.empty() && record->fix != 1 ? 1 : 0;
    record->pDop = Field(sentence, 15).numberOr(kUnsetValue);
    record->hDop = Field(sentence, 16).numberOr(kUnsetValue);
    record->vDop = Field(sentence, 17).numberOr(kUnsetValue);
    return 1;
}

int32_t GPSParserProcessGSV(char* sentence, GPSDataRec* record)
{
    const Field field(sentence, 3);
    const double inView = field.number();
    // atof can give an infinite or huge number. Only values inside int32_t's range are converted;
    // any other value stores 0.
    record->satellitesInView = field.empty() ? kUnsetCount
                               : std::isfinite(inView) && std::fabs(inView) < 2147483647.0 ? static_cast<int32_t>(inView)
                                                                                           : 0;
    return 1;
}

int32_t GPSParserProcessNMEA(char* sentence, GPSDataRec* record)
{
    if (!sentence || !record)
        return 0;
    // The check also cuts the sentence at '*' or at the carriage return, so the handlers never see
    // a checksum.
    if (!GPSParserCheckSumValid(sentence))
        return 0;
    // Six characters cover '$', a two-character talker and the three-character type. Any talker's
    // RMC, GLL and the rest are therefore matched.
    if (std::strlen(sentence) < 6)
        return 0;
    const char* type = sentence + 3;
    if (std::strncmp(type, "RMC", 3) == 0)
        return GPSParserProcessRMC(sentence, record);
    if (std::strncmp(type, "GLL", 3) == 0)
        return GPSParserProcessGLL(sentence, record);
    if (std::strncmp(type, "GGA", 3) == 0)
        return GPSParserProcessGGA(sentence, record);
    if (std::strncmp(type, "VTG", 3) == 0)
        return GPSParserProcessVTG(sentence, record);
    if (std::strncmp(type, "GSA", 3) == 0)
        return GPSParserProcessGSA(sentence, record);
    if (std::strncmp(type, "GSV", 3) == 0)
        return GPSParserProcessGSV(sentence, record);
    // Any other sentence type returns 0 and leaves the record as it was.
    return 0;
}

} // extern "C"
