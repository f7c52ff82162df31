/*
 * Reads the hashtag file line by line into a sorted list and wraps that list in a list model.
 */
#include "HashTagList.h"

#include <QFile>
#include <QStringListModel>

#include <algorithm>

QStringList HashTagList::read(const QString& path)
{
    QStringList tags;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tags;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        const int nul = line.indexOf('\0');
        // A NUL ends the tag early: the line "abc\0xyz" yields "abc".
        if (nul >= 0)
            line.truncate(nul);
        const QString tag = QString::fromLatin1(line).trimmed();
        if (!tag.isEmpty())
            tags.append(tag);
    }
    // Case is ignored in the order, so "beach" sorts before "Sunset". Duplicates are kept.
    std::sort(tags.begin(), tags.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return tags;
}

QStringListModel* HashTagList::model(const QString& path, QObject* parent)
{
    return new QStringListModel(read(path), parent);
}
