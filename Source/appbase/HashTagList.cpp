/*
 * Reads a hashtag list file into sorted tags and wraps them in a list model; the model falls back
 * to the built-in list when the file is too large.
 */
#include "HashTagList.h"

#include <VFileUtils.h>

#include <QFileInfo>
#include <QStringListModel>

#include <algorithm>

const char* const HashTagList::kBuiltInPath = ":/defaultHashList.txt";
const qint64 HashTagList::kMaxFileBytes = 1024 * 1024;

QStringList HashTagList::read(const QString& path)
{
    QStringList tags;
    QByteArray content;
    // When readFileWithin reports failure the list is empty.
    if (!VFileUtils::readFileWithin(path, kMaxFileBytes, &content))
        return tags;
    for (int start = 0; start < content.size();) {
        int end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        // Up to the first NUL of the line.
        const char* line = content.constData() + start;
        // A Windows line ending leaves a trailing carriage return, which trimmed() removes; e.g.
        // "travel\r" gives "travel".
        const QString tag = QString::fromLatin1(line, int(qstrnlen(line, uint(end - start)))).trimmed();
        if (!tag.isEmpty())
            tags.append(tag);
        start = end + 1;
    }
    // std::sort is not stable, so tags equal but for case come in no set order.
    std::sort(tags.begin(), tags.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return tags;
}

QStringListModel* HashTagList::model(const QString& path, QObject* parent)
{
    // A list too large to read is refused: the built-in one stands in.
    const bool refused = QFileInfo(path).isFile() && !VFileUtils::fileSizeWithin(path, kMaxFileBytes);
    return new QStringListModel(read(refused ? QString::fromLatin1(kBuiltInPath) : path), parent);
}
