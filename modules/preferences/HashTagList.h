#pragma once

#include <QString>
#include <QStringList>

class QObject;
class QStringListModel;

// The hashtag list file that hashtag editors complete from: one tag per
// line, each line taken as Latin-1 up to its first NUL, trimmed, empty lines
// skipped, the tags sorted without regard to case.
class HashTagList
{
public:
    // The tags of the file; empty when it cannot be read.
    static QStringList read(const QString& path);
    // A list model over read(path), owned by parent.
    static QStringListModel* model(const QString& path, QObject* parent);
};
