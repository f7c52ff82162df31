#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Camera settings as key and value texts, as the settings file stores them
// (keys without their switch prefix), with a changed flag and a switch that
// suspends the marking of changes.
class SettingsMap
{
public:
    SettingsMap() = default;

    void clear();
    QString find(const QString& key) const { return mEntries.value(key); }
    bool contains(const QString& key) const { return mEntries.contains(key); }
    // Loading: stores without marking.
    void insert(const QString& key, const QString& value) { mEntries.insert(key, value); }
    // A change: stores a new value and marks the map unless marking is suspended.
    void settingChanged(const QString& key, const QString& value);
    void setChanged(bool changed) { mChanged = changed; }
    bool isDirty() const { return mChanged; }
    void resetChanged() { mChanged = false; }
    void suspendMarkingDirty(bool suspend) { mSuspendMarking = suspend; }

    const QMap<QString, QString>& entries() const { return mEntries; }

    // Writes every entry into the lines of a settings file: the line of
    // prefix + key + separator gets the entry's value. Never adds a line.
    // "RES" = "P" is written as "P/" and the "SFPS" seconds (at least
    // minimumStillSeconds); "SFPS" itself has no line.
    void updateString(QStringList& lines, const QString& separator, const QString& prefix,
                      int minimumStillSeconds) const;

    // The value of an entry as the file writes it: "RES" = "P" becomes "P/"
    // and the "SFPS" seconds, raised to minimumStillSeconds; a null text for
    // "SFPS", which has no line of its own.
    QString fileValue(const QString& key, int minimumStillSeconds) const;

    // Replaces the line of a setting: the first line that begins (after
    // leading blanks) with the search text, else the first that contains it.
    static bool replaceSettingLine(QStringList& lines, const QString& search, const QString& newLine);

private:
    bool mChanged = false;
    bool mSuspendMarking = false;
    QMap<QString, QString> mEntries;
};
