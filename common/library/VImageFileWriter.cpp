/*
 * Writes an image or copies a file through QSaveFile: the bytes go to a temporary file beside the
 * target, which replaces it only on commit(). Every failure returns before commit, so an existing
 * target is left as it was.
 */
#include "VImageFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <QsLog.h>

#include "VFileUtils.h"

bool VImageFileWriter::writeImage(const QImage& image, const QString& targetPath, const QString& format, int quality)
{
    if (image.isNull() || targetPath.isEmpty())
        return false;
    QByteArray formatName = format.toLatin1();
    // An empty format name is taken from the target path's suffix instead.
    if (formatName.isEmpty())
        formatName = VFileUtils::imageFormatFromPath(targetPath).toLatin1();
    QSaveFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly)) {
        QLOG_ERROR() << "VImageFileWriter::writeImage(): cannot write" << targetPath << file.errorString();
        return false;
    }
    QImageWriter writer(&file, formatName);
    // A negative quality leaves the writer's own default.
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        QLOG_ERROR() << "VImageFileWriter::writeImage(): writing" << targetPath << "failed:" << writer.errorString();
        // Discards the temporary file so that nothing replaces the target.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool VImageFileWriter::copyFile(const QString& sourcePath, const QString& targetPath)
{
    if (targetPath.isEmpty())
        return false;
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    // Copies in 64 KiB chunks. A read error (-1) or a short write abandons the copy, and a read of
    // 0 bytes marks the end of the source.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 count = source.read(buffer, sizeof(buffer));
        if (count < 0) {
            target.cancelWriting();
            return false;
        }
        if (count == 0)
            break;
        if (target.write(buffer, count) != count) {
            target.cancelWriting();
            return false;
        }
    }
    return target.commit();
}
