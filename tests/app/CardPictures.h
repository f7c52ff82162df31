#pragma once

#include <QDir>
#include <QDirIterator>
#include <QString>

// The pictures below a camera's folder: the ones a scan of its card wrote.
inline int picturesBelow(const QString& folder)
{
    int count = 0;
    QDirIterator it(folder, {QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}
