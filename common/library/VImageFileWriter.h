#pragma once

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
    static bool copyFile(const QString& sourcePath, const QString& targetPath);

private:
    VImageFileWriter() = delete;
};
