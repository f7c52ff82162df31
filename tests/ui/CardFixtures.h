#pragma once

#include <DeviceMovie.h>
#include <VModalResponder.h>
#include <VObjectMetadata.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include <functional>

namespace CardFixtures
{
inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lays out one movie of a card: the file, the camera's THM picture and the
// side-cars a device movie lists for it in the data folder beside it.
// Answers the side-car files made.
inline QStringList makeCardMovie(const QString& moviePath)
{
    writeBytes(moviePath, "movie");
    const QFileInfo info(moviePath);
    writeBytes(info.absolutePath() + "/" + info.completeBaseName() + ".THM", "thm");
    const QString dataFolder = DeviceMovie::dataFolderFor(moviePath);
    QDir().mkpath(dataFolder);
    DeviceMovie movie(moviePath);
    movie.setMetadataDir(dataFolder);
    movie.instantiateMetadata(true);
    QStringList sideCars;
    for (VObjectMetadata* item : movie.metadata()) {
        if (item->type() == kMetadataType_CameraMovieFrame)
            continue;
        const QString sideCar = item->buildPath(kMetadataPathType_Resource, QString(), true);
        if (!sideCar.isEmpty() && writeBytes(sideCar, "side-car"))
            sideCars << sideCar;
    }
    return sideCars;
}

// Records the message boxes asked for ("title | text") and answers them
// with the given button while it lives.
struct Boxes
{
    QStringList asked;
    explicit Boxes(int answer = QMessageBox::Ok)
    {
        VModalResponder::setResponder([this, answer](const VModalResponder::Request& request) {
            asked << request.title + " | " + request.text;
            return answer;
        });
    }
    ~Boxes() { VModalResponder::clearResponder(); }
};
} // namespace CardFixtures
