#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QPair>
#include <QString>
#include <QStringList>

class QFontMetrics;
class QWidget;

// A flag that may be unset.
enum BoolIfSet_t
{
    BoolUnset = -1,
    BoolFalse = 0,
    BoolTrue = 1
};

// Static text helpers. Everything is re-entrant except the ellipsis
// functions, which measure with fonts on the GUI thread.
class VStringUtils
{
public:
    static QString ellipseString(const QFontMetrics& metrics, const QString& text, int maxWidth,
                                 const QString& ellipsis = QStringLiteral("..."));
    static QString ellipseString(const QWidget* widget, const QString& text,
                                 const QString& ellipsis = QStringLiteral("..."));

    // The text in the current language, looked up in the shared "QObject"
    // context with the translator's comment.
    static QString translated(const char* text, const char* comment = nullptr);

    static QPair<QString, QString> configLineValue(const QString& line);
    static QString boolToString(bool value);
    static QString boolIfSetToString(int value);
    static BoolIfSet_t parseBoolIfSet(const QString& text);
    // The answer named by spelledOut is given only for its words ("true",
    // "yes" in any case, or exactly "1"; "false", "no", "0" for false);
    // every other text gives the opposite.
    static bool parseBoolean(const QString& text, bool spelledOut);
    static QString dateToString(const QDateTime& dateTime);
    static QDateTime stringToDate(const QString& text);
    static int stringToInt(const QString& text, int defaultValue, bool* ok = nullptr);
    static double stringToDouble(const QString& text, double defaultValue, bool* ok = nullptr);
    static int getIntFromChar(const char* chars, int maxChars, int defaultValue);
    static QString stripBracketsFromUuid(const QString& uuid);
    static QString& appendIfNotEmpty(QString& target, const QString& text, const QString& test);
    static void replaceLineInList(QStringList& lines, const QString& search, const QString& newLine);

    static QString timeString(qint64 timeMs, qint64 referenceMs = 0, bool withMilliseconds = false);
    static QString byteCountToString(qint64 count);
    static QString formatFileSize(qint64 size);

    static QString readStringFromFile(const QString& path);
    static void readStringListFromFile(const QString& path, QStringList& lines);
    // Treats CR LF, a lone CR and a lone LF each as one line end.
    static void readStringListFromFileEx(const QString& path, QStringList& lines);
    static bool writeStringToFile(const QString& path, const QString& text, bool append = false);
    // Writes the bytes as they are.
    static bool writeByteArrayToFile(const QString& path, const QByteArray& bytes, bool append = false);

    // HMAC-SHA1 of message under key (both as Latin-1 bytes), in Base64.
    static QString encryptStringUsingHmacSha1(const QString& message, const QString& key);
    // Symmetric keystream scrambler; an empty salt is filled in with the
    // current date and time and handed back to the caller.
    static QByteArray& encryptStringWithXor(QByteArray& data, const QByteArray& key, QByteArray& salt);
};
