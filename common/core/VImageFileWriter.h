#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "VTemporaryFiles.h"

#include <memory>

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

// An encoded picture written and flushed to a temporary file beside its
// target on one thread, and put in place later, maybe on another thread, by
// one rename. Staging may run where the slow flush blocks nobody; the target
// changes only at commit(). A staged file that is never committed is
// removed with the object.
class VStagedImageFile
{
public:
    // Null when the data could not be written completely (the folder is
    // missing, the disk is full); then nothing is left behind.
    static std::unique_ptr<VStagedImageFile> stage(const QByteArray& data, const QString& targetPath);
    ~VStagedImageFile();
    VStagedImageFile(const VStagedImageFile&) = delete;
    VStagedImageFile& operator=(const VStagedImageFile&) = delete;

    const QString& targetPath() const { return mTargetPath; }
    // Renames the staged file over the target. On failure the target stays
    // as it was and the staged file is removed. Once only.
    bool commit();

private:
    VStagedImageFile(const QString& stagedPath, const QString& targetPath);

    QString mStagedPath;
    QString mTargetPath;
    // Removed by an end of the process that does not wait for its writer.
    VTemporaryFiles::Held mTemporary;
};
