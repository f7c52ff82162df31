#pragma once

#include <DeviceMovie.h>
#include <VModalResponder.h>
#include <VObjectMetadata.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QtTest>
#include <QStringList>

#include <cstdio>
#include <fcntl.h>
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
inline QStringList makeCardMovie(const QString& moviePath, const QByteArray& bytes = "movie")
{
    writeBytes(moviePath, bytes);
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

// The files as they are now, as an import or a scan sees them.
inline QList<DeviceMovieFile> seen(const QStringList& paths)
{
    QList<DeviceMovieFile> files;
    for (const QString& path : paths)
        files << DeviceMovieFile::of(path);
    return files;
}

// A device movie as the camera scan makes it, having seen its file.
inline DeviceMovie* scannedMovie(const QString& path)
{
    auto* movie = new DeviceMovie(path);
    movie->setScannedFile(DeviceMovieFile::of(path));
    return movie;
}

// Puts the card folder other in the place of the fake volume at mountPath
// in one step, as another card put in the camera: the same mount path and
// volume name, another volume, and no unmount for the watcher to see.
// Swapping again puts the first card back. The other card gets the first
// one's volume.ini and settings file when it has none.
inline bool swapCard(const QString& mountPath, const QString& other)
{
    QDir().mkpath(other);
    for (const char* name : {"volume.ini", "FW_RTC.txt"}) {
        const QString target = other + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo::exists(target) && !QFile::copy(mountPath + QLatin1Char('/') + QLatin1String(name), target))
            return false;
    }
    return ::renameat2(AT_FDCWD, QFile::encodeName(mountPath).constData(), AT_FDCWD,
                       QFile::encodeName(other).constData(), RENAME_EXCHANGE)
        == 0;
}

// Every entry below a folder, hidden ones too, with its kind, size, time
// and bytes: two equal snapshots mean nothing was made, removed or touched.
inline QStringList snapshot(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        QString line = QDir(folder).relativeFilePath(entry.filePath());
        if (entry.isDir()) {
            line += QStringLiteral("/");
        } else {
            QFile file(entry.filePath());
            file.open(QIODevice::ReadOnly);
            line += QStringLiteral(" %1 %2 %3")
                        .arg(entry.size())
                        .arg(entry.lastModified().toMSecsSinceEpoch())
                        .arg(QString::fromLatin1(
                            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()));
        }
        entries << line;
    }
    entries.sort();
    return entries;
}

// Records the message boxes asked for ("title | text") and answers them
// with the given button while it lives. Under a real X server, with
// MW_UI_SCREENSHOT naming a file pattern, each box is shown and the screen
// saved (%1: the box's title) for a person to look at.
struct Boxes
{
    QStringList asked;
    explicit Boxes(int answer = QMessageBox::Ok)
    {
        VModalResponder::setResponder([this, answer](const VModalResponder::Request& request) {
            asked << request.title + " | " + request.text;
            const QString screenshot = qEnvironmentVariable("MW_UI_SCREENSHOT");
            if (!screenshot.isEmpty() && request.dialog) {
                request.dialog->show();
                QTest::qWaitForWindowExposed(request.dialog);
                QCoreApplication::processEvents();
                request.dialog->screen()->grabWindow(0).save(
                    screenshot.arg(QString(request.title).replace(' ', '-')));
                request.dialog->hide();
            }
            return answer;
        });
    }
    ~Boxes() { VModalResponder::clearResponder(); }
};
} // namespace CardFixtures
