#pragma once

#include <QString>

class QDomElement;

// One named parameter of a session task, read from a child element of the
// task's "parameters": the tag name, the trimmed text and two flags, with
// typed readings that fall back to the caller's default.
class AutoSessionTaskParameter
{
public:
    AutoSessionTaskParameter() = default;
    AutoSessionTaskParameter(const QString& name, const QString& value);

    QString name() const { return mName; }
    QString value() const { return mValue; }
    bool isPath() const { return mIsPath; }
    bool isEnabled() const { return mEnabled; }
    bool isEmpty() const { return mName.isEmpty(); }

    // False for a null element.
    bool loadFromXml(const QDomElement& element);

    // Empty: the default; "1", or "true", "yes", "y" in any case: true;
    // anything else: false.
    bool valueBoolean(bool defaultValue) const;
    // Base 10, 32 bits; the default when the text does not convert.
    int valueInteger(int defaultValue) const;
    // Read in the 32-bit range as valueInteger and widened.
    long long valueLong(long long defaultValue) const;

private:
    QString mName;
    QString mValue;
    bool mIsPath = false;
    bool mEnabled = true;
};
