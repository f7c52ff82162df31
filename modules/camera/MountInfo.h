#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One line of /proc/<pid>/mountinfo.
struct MountInfoEntry
{
    int mountId = -1;
    int parentId = -1;
    unsigned int major = 0;
    unsigned int minor = 0;
    QString root;        // the folder of the file system seen at the mount point
    QString mountPoint;  // escapes decoded
    QString fsType;
    QString source;      // the mount source, escapes decoded (for example /dev/sdb1)
};

// Reads the mountinfo format; lines that do not parse are skipped.
class MountInfoParser
{
public:
    static QList<MountInfoEntry> parse(const QByteArray& text);
    static bool parseLine(const QByteArray& line, MountInfoEntry& entry);
    // Decodes the kernel's octal escapes (\040 blank, \011 tab, \012 new
    // line, \134 back slash) and the UTF-8 of the result.
    static QString unescape(const QByteArray& field);
};
