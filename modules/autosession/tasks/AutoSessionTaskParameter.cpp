/*
 * Fills one task parameter from an XML element and reads its text as a boolean, an integer or a
 * long. Each typed reading falls back to the caller's default. loadFromXml takes the tag as the
 * name and the trimmed text as the value.
 */
#include "AutoSessionTaskParameter.h"

#include <VStringUtils.h>

#include <QDomElement>

AutoSessionTaskParameter::AutoSessionTaskParameter(const QString& name, const QString& value)
    : mName(name), mValue(value)
{
}

bool AutoSessionTaskParameter::loadFromXml(const QDomElement& element)
{
    if (element.isNull())
        return false;
    mName = element.tagName();
    mValue = element.text().trimmed();
    // A missing enabled attribute is read as the text true, so a parameter stays enabled unless
    // the file says otherwise.
    mEnabled = VStringUtils::parseBoolean(element.attribute(QStringLiteral("enabled"), QStringLiteral("true")), false);
    // Reset here so a second load into the same object does not keep an earlier is-path flag.
    mIsPath = false;
    if (element.hasAttribute(QStringLiteral("is-path")))
        mIsPath = VStringUtils::parseBoolean(element.attribute(QStringLiteral("is-path")), false);
    return true;
}

bool AutoSessionTaskParameter::valueBoolean(bool defaultValue) const
{
    if (mValue.isEmpty())
        return defaultValue;
    // Only an empty value yields the default: "on" or "2" read as false, not as the default.
    return mValue == QLatin1String("1") || mValue.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || mValue.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0
        || mValue.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0;
}

int AutoSessionTaskParameter::valueInteger(int defaultValue) const
{
    bool ok = false;
    // Base-10 toInt: "12" gives 12, while "12a", an empty text or a number beyond the int range
    // fail and give the default.
    const int result = mValue.toInt(&ok, 10);
    return ok ? result : defaultValue;
}

long long AutoSessionTaskParameter::valueLong(long long defaultValue) const
{
    // The 32-bit range only, widened.
    bool ok = false;
    const int result = mValue.toInt(&ok, 10);
    return ok ? static_cast<long long>(result) : defaultValue;
}
