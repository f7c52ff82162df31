#pragma once

#include <QByteArray>

// One NMEA sentence cut at its commas without copying: field 0 is the address
// word; the checksum and anything after it stay with the last field.
struct VNmeaFields
{
    static constexpr int kMaxFields = 64;

    const char* begin[kMaxFields];
    int length[kMaxFields];
    int count = 0; // all fields, also those beyond kMaxFields

    VNmeaFields(const char* text, int size);

    QByteArray field(int i) const
    {
        return i < count && i < kMaxFields ? QByteArray::fromRawData(begin[i], length[i]) : QByteArray();
    }
    bool isEmpty(int i) const { return i >= count || i >= kMaxFields || length[i] == 0; }
    int size(int i) const { return i < count && i < kMaxFields ? length[i] : 0; }
    char at(int i, int pos) const { return begin[i][pos]; }
    // Exactly the given text.
    bool equals(int i, const char* text) const;
    // The field cut at its first "*".
    QByteArray beforeStar(int i) const;
};

// The address word of a sentence: any two-letter talker ("GP", "GN", "GL",
// "GA", "GB", "BD", ...) followed by the sentence type. Proprietary sentences
// ("$P...") have no talker and are never one of the known types.
namespace VNmeaSentence
{
enum Type_t
{
    Unknown,
    Rmc,
    Gga,
    Gll,
    Gsv,
    Vtg,
    Gsa,
    Emt,
    Txt
};
// The type of a sentence given without its "$".
Type_t type(const char* text, int size);
// The UTC time field hhmmss[.sss] as milliseconds of the day; false when the
// field is not such a time (too short, not digits, 24 hours or more, 60
// minutes or seconds or more).
bool utcTime(const char* text, int length, int& millisOfDay);
} // namespace VNmeaSentence

// Locale-independent number reading. Surrounding white space is ignored; the
// rest must be a whole number that fits in 32 bits (for toInt) or 64 bits
// (for toInt64), or a finite decimal number: "nan" and "inf" are not numbers
// here.
namespace VNmeaNumber
{
bool toDouble(const char* text, int length, double& value);
bool toInt(const char* text, int length, qint64& value);
bool toInt64(const char* text, int length, qint64& value);
inline bool toDouble(const QByteArray& text, double& value)
{
    return toDouble(text.constData(), text.size(), value);
}
inline bool toInt(const QByteArray& text, qint64& value)
{
    return toInt(text.constData(), text.size(), value);
}
inline bool toInt64(const QByteArray& text, qint64& value)
{
    return toInt64(text.constData(), text.size(), value);
}
// An optional fraction of a second at pos ("." and digits): its first three
// digits give the milliseconds, truncated; pos moves past it. Returns the
// number of digits, or -1 when there is no ".".
int fractionMillis(const char* text, int length, int& pos, int& millis);
// The field's number, or the unset value for an empty field or one that is
// not a number: a field the receiver left empty is not a 0.
inline double doubleOr(const QByteArray& text, double unset)
{
    double value = 0;
    return toDouble(text, value) ? value : unset;
}
inline qint64 intOr(const QByteArray& text, qint64 unset)
{
    qint64 value = 0;
    return toInt(text, value) ? value : unset;
}
} // namespace VNmeaNumber
