#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

// The files below a folder whose names match one of the patterns (any
// case), hidden ones too, sorted by path.
inline QStringList filesBelow(const QString& folder, const QStringList& patterns)
{
    QStringList files;
    QDirIterator it(folder, patterns, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The pictures below a camera's folder: the ones a scan of its card wrote.
inline int picturesBelow(const QString& folder)
{
    return filesBelow(folder, {QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}).size();
}

// The movies on a camera's card.
inline QStringList moviesBelow(const QString& folder)
{
    return filesBelow(folder, {QStringLiteral("*.mov"), QStringLiteral("*.MOV")});
}

// 64 KiB more of a movie, written at its end in place as a camera still
// recording does: a free box, so it still opens as the same movie.
inline bool growInPlace(const QString& path)
{
    QFile file(path);
    QByteArray box(65536, '\0');
    box.replace(0, 8, QByteArray::fromHex("00010000") + "free");
    return file.open(QIODevice::Append) && file.write(box) == box.size();
}
