/*
 * Holds a settings file as its lines of raw bytes, so single lines can be edited and every other
 * line written back unchanged. load reads at most kMaximumSize bytes and passes them to setBytes,
 * which splits them on LF and drops one CR at the end of each line. text decodes a line as UTF-8
 * when it is valid and as Latin-1 otherwise. setValue rewrites what follows the first colon, and
 * toBytes joins the lines again with CR LF.
 */
#include "SettingsFileText.h"

#include <QFile>

namespace
{
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
} // namespace

SettingsFileText::LoadResult_t SettingsFileText::load(const QString& path)
{
    setBytes(QByteArray());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CannotOpen;
    if (file.size() > kMaximumSize)
        return TooLarge;
    // A device that reports no size is read up to the limit and one byte.
    const QByteArray bytes = file.read(kMaximumSize + 1);
    if (bytes.size() > kMaximumSize)
        return TooLarge;
    setBytes(bytes);
    return Loaded;
}

void SettingsFileText::setBytes(const QByteArray& bytes)
{
    mOriginal = bytes;
    mLines.clear();
    int start = 0;
    // A final LF adds no empty last line: "a\r\nb\n" gives "a" and "b", and toBytes then ends each
    // of them with CR LF.
    while (start < bytes.size())
    {
        const int newline = bytes.indexOf('\n', start);
        const int next = newline < 0 ? bytes.size() : newline + 1;
        int end = newline < 0 ? bytes.size() : newline;
        if (end > start && bytes.at(end - 1) == '\r')
            --end;
        mLines.append(bytes.mid(start, end - start));
        start = next;
    }
}

QString SettingsFileText::text(int index) const
{
    const QByteArray& bytes = mLines.at(index);
    // Only the first line may carry the byte-order mark; its three bytes are dropped before
    // decoding.
    if (index == 0 && bytes.startsWith(kUtf8ByteOrderMark))
        return decode(bytes.mid(3));
    return decode(bytes);
}

int SettingsFileText::documentationStart() const
{
    for (int i = 0; i < mLines.size(); ++i)
    {
        // Only lines that can begin with those words need decoding.
        const QByteArray& bytes = mLines.at(i);
        if (!bytes.contains("Format") && !bytes.contains("DATA STRUCTURE"))
            continue;
        if (isDocumentationStart(text(i).trimmed()))
            return i;
    }
    // When neither heading is found, the whole file counts as settings.
    return mLines.size();
}

void SettingsFileText::setValue(int index, const QByteArray& value)
{
    QByteArray& bytes = mLines[index];
    // A line without a colon is left as it is. Otherwise the value replaces everything after the
    // colon and the blanks that follow it, so "KEY:  5" set to 7 becomes "KEY:  7".
    int head = bytes.indexOf(':');
    if (head < 0)
        return;
    ++head;
    while (head < bytes.size() && isBlank(bytes.at(head)))
        ++head;
    bytes = bytes.left(head) + value;
}

void SettingsFileText::insertLines(int index, const QList<QByteArray>& lines)
{
    for (int i = 0; i < lines.size(); ++i)
        mLines.insert(index + i, lines.at(i));
}

int SettingsFileText::settingsRegionEnd() const
{
    int end = documentationStart();
    // Blank lines just before the documentation are not part of the settings region, so a setting
    // added at its end lands right after the last non-blank line.
    while (end > 0 && text(end - 1).trimmed().isEmpty())
        --end;
    return end;
}

QByteArray SettingsFileText::toBytes() const
{
    int size = 0;
    for (const QByteArray& line : mLines)
        size += line.size() + 2;
    QByteArray bytes;
    bytes.reserve(size);
    for (const QByteArray& line : mLines)
    {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

QString SettingsFileText::decode(const QByteArray& bytes)
{
    // The sized forms keep NUL bytes in the text.
    return isUtf8(bytes) ? QString::fromUtf8(bytes.constData(), bytes.size())
                         : QString::fromLatin1(bytes.constData(), bytes.size());
}

bool SettingsFileText::isUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int n = bytes.size();
    int i = 0;
    while (i < n)
    {
        const unsigned char c = p[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int length = 0;
        // The lead byte and the range allowed for the second byte reject overlong forms, UTF-16
        // surrogates and code points above U+10FFFF; E0 needs a second byte from A0 to BF, and ED
        // one from 80 to 9F.
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c == 0xE0)
            length = 3, low = 0xA0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            length = 3;
        else if (c == 0xED)
            length = 3, high = 0x9F;
        else if (c == 0xF0)
            length = 4, low = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            length = 4;
        else if (c == 0xF4)
            length = 4, high = 0x8F;
        else
            return false;
        // A sequence cut short by the end of the bytes makes the line count as not UTF-8.
        if (i + length > n || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += length;
    }
    return true;
}

bool SettingsFileText::isDocumentationStart(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1String("Format")) || trimmed.startsWith(QLatin1String("DATA STRUCTURE"));
}

QString SettingsFileText::keyOf(const QString& text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    // The key is the trimmed text before the first colon; a line without a colon has an empty key.
    return colon < 0 ? QString() : text.left(colon).trimmed();
}
