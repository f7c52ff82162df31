/*
 * Keeps setting texts in a key-sorted map and a changed flag that only settingChanged raises, and
 * only while marking is not suspended. Entries stored by insert leave the flag as it is.
 * updateString writes the entries back into a settings file's lines: fileValue turns each entry
 * into the text the file holds, and replaceSettingLine puts it on the setting's line.
 */
#include "SettingsMap.h"

void SettingsMap::clear()
{
    // Clearing also lifts any suspension, so a map cleared in the middle of a suspended refresh
    // marks changes again.
    mEntries.clear();
    mChanged = false;
    mSuspendMarking = false;
}

void SettingsMap::settingChanged(const QString& key, const QString& value)
{
    // A value equal to the stored one returns before the insert, so writing back the same text
    // never marks the map, suspended or not.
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
    // Second pass, reached only when no line begins with the search text: the first line holding
    // it anywhere wins.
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

QString SettingsMap::fileValue(const QString& key, int minimumStillSeconds) const
{
    static const QString kStillSecondsKey = QStringLiteral("SFPS");
    if (key == kStillSecondsKey)
        return QString();
    // A key without an entry reads as an empty, non-null text, so its line is still rewritten with
    // an empty value; only SFPS answers null, which updateString skips.
    const QString value = mEntries.value(key, QStringLiteral(""));
    if (key != QLatin1String("RES") || value != QLatin1String("P"))
        return value.isNull() ? QStringLiteral("") : value;
    // Example with minimum 5: SFPS "3" gives "P/5"; SFPS "abc" counts as 0 and also gives "P/5";
    // SFPS "10" is kept as written and gives "P/10".
    QString seconds = mEntries.value(kStillSecondsKey);
    bool ok = false;
    int number = seconds.toInt(&ok);
    if (!ok)
        number = 0;
    if (number < minimumStillSeconds)
        seconds = QString::number(minimumStillSeconds);
    return QStringLiteral("P/") + seconds;
}

void SettingsMap::updateString(QStringList& lines, const QString& separator, const QString& prefix,
                               int minimumStillSeconds) const
{
    for (auto it = mEntries.constBegin(); it != mEntries.constEnd(); ++it)
    {
        const QString value = fileValue(it.key(), minimumStillSeconds);
        if (value.isNull())
            continue;
        const QString search = prefix + it.key() + separator;
        replaceSettingLine(lines, search, search + value);
    }
}
