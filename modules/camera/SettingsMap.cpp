#include "SettingsMap.h"

void SettingsMap::clear()
{
    mEntries.clear();
    mChanged = false;
    mSuspendMarking = false;
}

void SettingsMap::settingChanged(const QString& key, const QString& value)
{
    const auto it = mEntries.constFind(key);
    if (it != mEntries.constEnd() && it.value() == value)
        return;
    mEntries.insert(key, value);
    if (!mSuspendMarking && !mChanged)
        mChanged = true;
}

bool SettingsMap::replaceSettingLine(QStringList& lines, const QString& search, const QString& newLine)
{
    // A line that starts with the key is the setting itself; a value of an
    // earlier line that happens to hold the same text is not.
    for (int i = 0; i < lines.size(); ++i)
    {
        const QString& line = lines.at(i);
        int start = 0;
        while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
            ++start;
        if (line.midRef(start).startsWith(search))
        {
            lines[i] = newLine;
            return true;
        }
    }
    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines.at(i).contains(search))
        {
            lines[i] = newLine;
            return true;
        }
    }
    return false;
}

void SettingsMap::updateString(QStringList& lines, const QString& separator, const QString& prefix,
                               int minimumStillSeconds) const
{
    static const QString kStillSecondsKey = QStringLiteral("SFPS");
    for (auto it = mEntries.constBegin(); it != mEntries.constEnd(); ++it)
    {
        if (it.key() == kStillSecondsKey)
            continue;
        QString value = it.value();
        if (it.key() == QLatin1String("RES") && value == QLatin1String("P"))
        {
            QString seconds = mEntries.value(kStillSecondsKey);
            bool ok = false;
            int number = seconds.toInt(&ok);
            if (!ok)
                number = 0;
            if (number < minimumStillSeconds)
                seconds = QString::number(minimumStillSeconds);
            value = QStringLiteral("P/") + seconds;
        }
        const QString search = prefix + it.key() + separator;
        replaceSettingLine(lines, search, search + value);
    }
}
