/*
 * Stateless text helpers used across the program. They cover eliding a string to a pixel width,
 * turning flags, numbers and dates into text and back, formatting play times and byte counts for
 * display, reading and writing whole files, and keyed SHA-1 hashing and XOR scrambling of bytes.
 * No state is kept between calls, so any order of calls works. The list readers append to the
 * caller's list rather than replacing it.
 */
#include "VStringUtils.h"

#include <QLocale>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFontMetrics>
#include <QTextStream>
#include <QWidget>
#include <QtEndian>

QString VStringUtils::ellipseString(const QFontMetrics& metrics, const QString& text, int maxWidth,
                                    const QString& ellipsis)
{
    // The whole text is kept only when it is strictly narrower than maxWidth; a text exactly that
    // wide is shortened below.
    if (metrics.horizontalAdvance(text) < maxWidth)
        return text;
    const int ellipsisWidth = metrics.horizontalAdvance(ellipsis);
    // Grows the prefix one character at a time. With maxWidth 100, an ellipsis 15 wide and a first
    // 8 characters 90 wide, 90 + 15 > 100, so 7 characters plus the ellipsis are returned. If even
    // one character overflows, only the ellipsis is left.
    for (int n = 1; n <= text.size(); ++n) {
        if (metrics.horizontalAdvance(text.left(n)) + ellipsisWidth > maxWidth)
            return text.left(n - 1) + ellipsis;
    }
    // Every prefix fits with the ellipsis, though the whole text does not:
    // drop the last character so the result stays within the width.
    return text.left(text.size() - 1) + ellipsis;
}

QString VStringUtils::ellipseString(const QWidget* widget, const QString& text, const QString& ellipsis)
{
    // Measures with the widget's own font against its present width, so the result must be
    // recomputed after a resize.
    return ellipseString(widget->fontMetrics(), text, widget->width(), ellipsis);
}

QString VStringUtils::translated(const char* text, const char* comment)
{
    return QCoreApplication::translate("QObject", text, comment);
}

QPair<QString, QString> VStringUtils::configLineValue(const QString& line)
{
    // For example, "key" gives ("key", ""), " a = b " gives ("a", "b"), and "a=b=c", with three
    // parts, gives two empty strings.
    const QStringList parts = line.split(QLatin1Char('='), Qt::KeepEmptyParts);
    if (parts.size() == 1)
        return {line.trimmed(), QString()};
    if (parts.size() == 2)
        return {parts.at(0).trimmed(), parts.at(1).trimmed()};
    return {QString(), QString()};
}

QString VStringUtils::boolToString(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString VStringUtils::boolIfSetToString(int value)
{
    if (value == BoolTrue)
        return QStringLiteral("true");
    if (value == BoolFalse)
        return QStringLiteral("false");
    return QString();
}

BoolIfSet_t VStringUtils::parseBoolIfSet(const QString& text)
{
    if (text == QLatin1String("true"))
        return BoolTrue;
    if (text == QLatin1String("false"))
        return BoolFalse;
    return BoolUnset;
}

bool VStringUtils::parseBoolean(const QString& text, bool spelledOut)
{
    if (spelledOut) {
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
               || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    }
    // Empty text gets the opposite answer in the two branches: false when spelledOut is true, true
    // here.
    const bool isFalse = text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
                         || text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0
                         || text == QLatin1String("0");
    return !isFalse;
}

QString VStringUtils::dateToString(const QDateTime& dateTime)
{
    return dateTime.toString(Qt::ISODate);
}

QDateTime VStringUtils::stringToDate(const QString& text)
{
    if (text.isEmpty())
        return QDateTime();
    return QDateTime::fromString(text, Qt::ISODate);
}

int VStringUtils::stringToInt(const QString& text, int defaultValue, bool* ok)
{
    if (text.isEmpty())
        return defaultValue;
    bool parsed = false;
    const int value = text.toInt(&parsed);
    // When ok is given, a failed parse returns defaultValue and sets *ok false. Empty text
    // returned above before *ok was written, so *ok keeps the caller's value.
    if (ok) {
        *ok = parsed;
        return parsed ? value : defaultValue;
    }
    return value;
}

double VStringUtils::stringToDouble(const QString& text, double defaultValue, bool* ok)
{
    if (text.isEmpty())
        return defaultValue;
    bool parsed = false;
    const double value = text.toDouble(&parsed);
    if (ok) {
        *ok = parsed;
        return parsed ? value : defaultValue;
    }
    return value;
}

int VStringUtils::getIntFromChar(const char* chars, int maxChars, int defaultValue)
{
    if (!chars || chars[0] == '\0')
        return defaultValue;
    // Parse in place: the NMEA reader calls this for every date and time field.
    int length = 0;
    // A maxChars of 0 or less scans to the terminator. For example, "123456" with maxChars 2 scans
    // "12" and returns 12.
    while (chars[length] != '\0' && (maxChars <= 0 || length < maxChars))
        ++length;
    bool ok = false;
    // fromRawData wraps the bytes without copying, so only the counted length is parsed; a field
    // such as "1a" gives defaultValue.
    const int value = QByteArray::fromRawData(chars, length).toInt(&ok);
    return ok ? value : defaultValue;
}

QString VStringUtils::stripBracketsFromUuid(const QString& uuid)
{
    QString result = uuid;
    if (result.startsWith(QLatin1Char('{')))
        result.remove(0, 1);
    if (result.endsWith(QLatin1Char('}')))
        result.chop(1);
    return result;
}

QString& VStringUtils::appendIfNotEmpty(QString& target, const QString& text, const QString& test)
{
    // test only gates the append and is never added itself. Returns target so that calls can be
    // chained.
    if (!text.isEmpty() && !test.isEmpty())
        target += text;
    return target;
}

void VStringUtils::replaceLineInList(QStringList& lines, const QString& search, const QString& newLine)
{
    for (int i = 0; i < lines.size(); ++i) {
        // Matches by case-sensitive substring and replaces only the first match, in place; with no
        // match the list is unchanged.
        if (lines.at(i).contains(search)) {
            lines.removeAt(i);
            lines.insert(i, newLine);
            return;
        }
    }
}

QString VStringUtils::timeString(qint64 timeMs, qint64 referenceMs, bool withMilliseconds)
{
    // Anything under one second, negatives included, shows as "0:00", without milliseconds even
    // when they are asked for.
    if (timeMs < 1000)
        return QStringLiteral("0:00");
    // For 3725500 ms: hours is 1, secondsInHour is 3725 - 3600 = 125, minutes is 2, seconds is 5
    // and millis is 500. The result is "1:02:05", or "1:02:05:500" with milliseconds.
    const qint64 hours = timeMs / 3600000;
    const qint64 secondsInHour = timeMs / 1000 - hours * 3600;
    const qint64 minutes = secondsInHour / 60;
    const qint64 seconds = secondsInHour - minutes * 60;
    const qint64 millis = timeMs % 1000;
    const qint64 reference = referenceMs > 0 ? referenceMs : timeMs;

    QString text;
    // The hours field follows the reference: 65000 ms against a 4000000 ms reference gives
    // "0:01:05", while 65000 ms alone gives "1:05".
    if (reference >= 3600000)
        text += QString::number(hours) + QLatin1Char(':');
    // Two-digit minutes whenever an hours field is shown, so all positions of
    // one long movie share a layout.
    if (timeMs >= 3600000 || reference >= 3600000)
        text += QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'));
    else
        text += QString::number(minutes);
    text += QLatin1Char(':');
    text += QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
    if (withMilliseconds)
        text += QLatin1Char(':') + QStringLiteral("%1").arg(millis, 3, 10, QLatin1Char('0'));
    return text;
}

QString VStringUtils::byteCountToString(qint64 count)
{
    // Decimal units with strict bounds and integer division: 1000 gives "1000 bytes", 1999 gives
    // "1 kByte" and 2500000000 gives "2.50 GB".
    if (count > 1000000000)
        return QCoreApplication::translate("QObject", "%1 GB").arg(double(count) / 1e9, 0, 'f', 2);
    if (count > 1000000)
        return QCoreApplication::translate("QObject", "%1 MB").arg(count / 1000000);
    if (count > 1000)
        return QCoreApplication::translate("QObject", "%1 kByte").arg(count / 1000);
    return QCoreApplication::translate("QObject", "%1 bytes").arg(count);
}

QString VStringUtils::formatFileSize(qint64 size)
{
    const double s = double(size);
    // Binary units in the user's locale: 1536 gives "1.50 KB" with the locale's decimal separator.
    // Zero or negative sizes give an empty string.
    if (s >= 1048576.0) {
        return QLocale().toString(s / 1048576.0, 'f', 2)
               + QCoreApplication::translate("QObject", " MB", "abbreviation for file size in megabtyes");
    }
    if (s >= 1024.0) {
        return QLocale().toString(s / 1024.0, 'f', 2)
               + QCoreApplication::translate("QObject", " KB", "abbreviation for files size in kilobytes");
    }
    if (s > 0.0) {
        return QLocale().toString(s, 'g', 6)
               + QCoreApplication::translate("QObject", " Bytes", "for file size in bytes");
    }
    return QString();
}

QString VStringUtils::readStringFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void VStringUtils::readStringListFromFile(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QString line;
    while (stream.readLineInto(&line))
        lines.append(line);
}

void VStringUtils::readStringListFromFileEx(const QString& path, QStringList& lines)
{
    QFile file(path);
    // Opened without Text so that carriage returns reach the loop. For example, "a\r\nb\rc\n"
    // gives "a", "b", "c", and "a\n\n" gives "a" and "".
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            lines.append(current);
            current.clear();
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
}

bool VStringUtils::writeStringToFile(const QString& path, const QString& text, bool append)
{
    QFile file(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Text;
    mode |= append ? QIODevice::Append : QIODevice::Truncate;
    if (!file.open(mode))
        return false;
    QByteArray bytes = text.toUtf8();
    // Each appended text gets a line end after it, so repeated appends give one entry per line; a
    // truncating write adds none.
    if (append)
        bytes.append('\n');
    file.write(bytes);
    return true;
}

bool VStringUtils::writeByteArrayToFile(const QString& path, const QByteArray& bytes, bool append)
{
    QFile file(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    mode |= append ? QIODevice::Append : QIODevice::Truncate;
    if (!file.open(mode))
        return false;
    file.write(bytes);
    if (append)
        file.write("\n", 1);
    return true;
}

QString VStringUtils::encryptStringUsingHmacSha1(const QString& message, const QString& key)
{
    const int blockSize = 64;
    QByteArray keyBytes = key.toLatin1();
    // A key over 64 bytes is first reduced to its 20-byte SHA-1, and every key is then zero-padded
    // to the 64-byte block.
    if (keyBytes.size() > blockSize)
        keyBytes = QCryptographicHash::hash(keyBytes, QCryptographicHash::Sha1);
    keyBytes = keyBytes.leftJustified(blockSize, '\0');

    QByteArray innerPad(blockSize, char(0x36));
    QByteArray outerPad(blockSize, char(0x5c));
    for (int i = 0; i < blockSize; ++i) {
        innerPad[i] = char(innerPad.at(i) ^ keyBytes.at(i));
        outerPad[i] = char(outerPad.at(i) ^ keyBytes.at(i));
    }
    // The 20-byte digest becomes 28 Base64 characters.
    const QByteArray inner = QCryptographicHash::hash(innerPad + message.toLatin1(), QCryptographicHash::Sha1);
    const QByteArray digest = QCryptographicHash::hash(outerPad + inner, QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toBase64());
}

QByteArray& VStringUtils::encryptStringWithXor(QByteArray& data, const QByteArray& key, QByteArray& salt)
{
    // The generated salt is handed back through the reference, and the data can be restored only
    // with that same salt.
    if (salt.isEmpty())
        salt = QDateTime::currentDateTime().toString(Qt::TextDate).toLocal8Bit();
    QByteArray keystream;
    keystream.reserve(data.size() + 20);
    // Each 20-byte block is SHA-1 over key, salt and a big-endian 32-bit counter. For example, 45
    // bytes of data use counters 0 to 2, giving 60 bytes of which 45 are used.
    for (quint32 counter = 0; keystream.size() < data.size(); ++counter) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(key);
        hash.addData(salt);
        uchar counterBytes[4];
        qToBigEndian(counter, counterBytes);
        hash.addData(reinterpret_cast<const char*>(counterBytes), 4);
        keystream += hash.result();
    }
    // XOR with the same keystream undoes itself, so a second call with the same key and salt
    // restores the data.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(data.at(i) ^ keystream.at(i));
    return data;
}
