#pragma once

#include <QString>

class QDomElement;

// One parameter of the session itself, a child element of the root's
// "parameters": kept with the session, read by nothing else.
class AutoSessionParameter
{
public:
    QString name() const { return mName; }
    QString value() const { return mValue; }
    bool isEnabled() const { return mEnabled; }

    // False for a null element.
    bool loadFromXml(const QDomElement& element);

private:
    QString mName;
    QString mValue;
    bool mEnabled = true;
};
