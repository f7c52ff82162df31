#pragma once

#include <QString>
#include <QStringList>

class QObject;
class QStringListModel;

// The hashtag list file that hashtag editors complete from: one tag per
// line, each line taken as Latin-1 up to its first NUL, trimmed, empty lines
// skipped, the tags sorted without regard to case.
//
// The list comes from the update server: a file larger than kMaxFileBytes
// is not read.
class HashTagList
{
public:
    // The built-in list, in use until a downloaded one has arrived.
    static const char* const kBuiltInPath;  // ":/defaultHashList.txt"
    static const qint64 kMaxFileBytes;      // 1 MiB

    // The tags of the file; empty when it cannot be read or is larger than
    // the bound.
    static QStringList read(const QString& path);
    // A list model over the tags of path, owned by parent; over the built-in
    // list's when the file at path is larger than the bound.
    static QStringListModel* model(const QString& path, QObject* parent);
};
