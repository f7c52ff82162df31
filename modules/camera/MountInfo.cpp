/*
 * Parses the kernel's mountinfo text into entries. parse splits the text on new lines and keeps
 * each line that parseLine accepts; parseLine reads the fixed fields, finds the separator and
 * decodes the path fields with unescape.
 */
#include "MountInfo.h"

QList<MountInfoEntry> MountInfoParser::parse(const QByteArray& text)
{
    QList<MountInfoEntry> entries;
    for (const QByteArray& line : text.split('\n'))
    {
        MountInfoEntry entry;
        if (parseLine(line, entry))
            entries.append(entry);
    }
    return entries;
}

bool MountInfoParser::parseLine(const QByteArray& line, MountInfoEntry& entry)
{
    // A blank inside a path appears as \040 in the text, so splitting on blanks cannot cut a path
    // in two.
    const QList<QByteArray> fields = line.trimmed().split(' ');
    // id parent maj:min root mountpoint options [optional...] - fstype source superoptions
    if (fields.size() < 10)
        return false;
    int separator = -1;
    // The search starts at field 6 because fields 0 to 5 are fixed, while the number of optional
    // fields before the separator varies.
    for (int i = 6; i < fields.size(); ++i)
    {
        if (fields.at(i) == "-")
        {
            separator = i;
            break;
        }
    }
    // The file-system type and the source must follow the separator, so at least two fields must
    // come after it.
    if (separator < 0 || separator + 2 >= fields.size())
        return false;
    bool okId = false, okParent = false, okMajor = false, okMinor = false;
    entry.mountId = fields.at(0).toInt(&okId);
    entry.parentId = fields.at(1).toInt(&okParent);
    const QList<QByteArray> device = fields.at(2).split(':');
    if (device.size() != 2)
        return false;
    entry.major = device.at(0).toUInt(&okMajor);
    entry.minor = device.at(1).toUInt(&okMinor);
    if (!okId || !okParent || !okMajor || !okMinor)
        return false;
    entry.root = unescape(fields.at(3));
    entry.mountPoint = unescape(fields.at(4));
    entry.fsType = unescape(fields.at(separator + 1));
    entry.source = unescape(fields.at(separator + 2));
    return !entry.mountPoint.isEmpty();
}

QString MountInfoParser::unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i)
    {
        const char c = field.at(i);
        // A backslash followed by three octal digits becomes one byte, so \040 gives a blank; any
        // other backslash is copied as it is.
        if (c == '\\' && i + 3 < field.size())
        {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok)
            {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}
