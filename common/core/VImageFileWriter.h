#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Writes pictures and copies picture files so that the target is replaced in
// one step: the new content goes to a temporary file beside the target, which
// then takes the target's name. A failed write leaves the old file as it was.
class VImageFileWriter
{
public:
    // format: an image format name ("JPG", "PNG"); empty picks it from the
    // target's suffix. quality -1 is the writer's default.
    static bool writeImage(const QImage& image, const QString& targetPath, const QString& format, int quality = -1);
    // The encoded picture, or empty when it cannot be encoded. Touches no file,
    // so any thread may encode while another writes.
    static QByteArray encodeImage(const QImage& image, const QString& format, int quality = -1);
    // Writes bytes already encoded (encodeImage) to the target.
    static bool writeEncoded(const QByteArray& data, const QString& targetPath);
    static bool copyFile(const QString& sourcePath, const QString& targetPath);

private:
    VImageFileWriter() = delete;
};
