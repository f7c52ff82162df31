#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The camera settings file "FW_RTC.txt" as bytes: its lines (line ends
// taken off), where its documentation region begins, and the text and key of
// each line. A line that is not changed goes back byte for byte, whatever its
// encoding (a byte-order mark, Latin-1 bytes and NUL bytes included); every
// line is written ending in CR LF.
class SettingsFileText
{
public:
    // A settings file holds a few kilobytes; anything over this is not one,
    // and reading it would only hold up the window.
    static constexpr qint64 kMaximumSize = 1024 * 1024;

    enum LoadResult_t
    {
        Loaded = 0,
        CannotOpen = 1,
        TooLarge = 2
    };

    // Reads a file; on failure the text holds no lines.
    LoadResult_t load(const QString& path);
    void setBytes(const QByteArray& bytes);
    // The bytes as they were loaded.
    const QByteArray& originalBytes() const { return mOriginal; }

    int lineCount() const { return mLines.size(); }
    const QByteArray& line(int index) const { return mLines.at(index); }
    // The line as text: UTF-8 when its bytes are UTF-8, else Latin-1; the
    // byte-order mark of the first line is left out.
    QString text(int index) const;
    // The first line of the documentation region (the first whose trimmed
    // text begins with "Format" or "DATA STRUCTURE"), or lineCount().
    int documentationStart() const;

    // Replaces what follows the first colon of a line and the blanks after
    // it, so that the key, the line's own separator and spacing stay.
    void setValue(int index, const QByteArray& value);
    void setLine(int index, const QByteArray& bytes) { mLines[index] = bytes; }
    void insertLines(int index, const QList<QByteArray>& lines);
    // Where lines are added to the settings region: after its last line that
    // is not blank.
    int settingsRegionEnd() const;

    // The lines joined, each ending in CR LF.
    QByteArray toBytes() const;

    static QString decode(const QByteArray& bytes);
    static bool isUtf8(const QByteArray& bytes);
    static bool isDocumentationStart(const QString& trimmed);
    // The key of a line: the text before its first colon, blanks trimmed;
    // empty when the line has no colon.
    static QString keyOf(const QString& text);

private:
    QByteArray mOriginal;
    QList<QByteArray> mLines;
};
