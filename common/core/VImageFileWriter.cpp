#include "VImageFileWriter.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>

#include <QsLog.h>

#include "VFileUtils.h"

QByteArray VImageFileWriter::encodeImage(const QImage& image, const QString& format, int quality)
{
    if (image.isNull() || format.isEmpty())
        return QByteArray();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        QLOG_ERROR() << "VImageFileWriter::encodeImage(): encoding as" << format << "failed:" << writer.errorString();
        return QByteArray();
    }
    return data;
}

bool VImageFileWriter::writeImage(const QImage& image, const QString& targetPath, const QString& format, int quality)
{
    if (image.isNull() || targetPath.isEmpty())
        return false;
    const QString formatName = format.isEmpty() ? VFileUtils::imageFormatFromPath(targetPath) : format;
    const QByteArray data = encodeImage(image, formatName, quality);
    if (data.isEmpty()) {
        QLOG_ERROR() << "VImageFileWriter::writeImage(): nothing written to" << targetPath;
        return false;
    }
    return writeEncoded(data, targetPath);
}

bool VImageFileWriter::writeEncoded(const QByteArray& data, const QString& targetPath)
{
    if (data.isEmpty() || targetPath.isEmpty())
        return false;
    QSaveFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly)) {
        QLOG_ERROR() << "VImageFileWriter::writeEncoded(): cannot write" << targetPath << file.errorString();
        return false;
    }
    if (file.write(data) != data.size()) {
        QLOG_ERROR() << "VImageFileWriter::writeEncoded(): writing" << targetPath << "failed:" << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!VFileUtils::commitSaveFile(file)) {
        QLOG_ERROR() << "VImageFileWriter::writeEncoded(): cannot replace" << targetPath << file.errorString();
        return false;
    }
    return true;
}

bool VImageFileWriter::copyFile(const QString& sourcePath, const QString& targetPath)
{
    return !targetPath.isEmpty() && VFileUtils::copyFile(sourcePath, targetPath);
}
