/*
 * Returns only Acceptable or Invalid, never Intermediate; e.g. with 4 bytes allowed, "éé" passes
 * and "ééa" does not.
 */
#include "Utf8Validator.h"

Utf8Validator::Utf8Validator(int maxBytes, QObject* parent)
    : QValidator(parent)
    , mMaxBytes(maxBytes)
{
}

QValidator::State Utf8Validator::validate(QString& input, int&) const
{
    for (const QChar c : input)
    {
        const ushort code = c.unicode();
        if (code < 0x20 || code == 0x7f)
            return Invalid;
    }
    return input.toUtf8().size() <= mMaxBytes ? Acceptable : Invalid;
}
