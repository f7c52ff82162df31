// Scans a card folder with DevicesTask and prints, in milliseconds, the time
// to the first movie found, to the end of the first thumbnail pass (the
// report of the last movie that has a THM file) and to the end of the scan.
// The card's "Mirrowscape-Data" folders are removed first, so that every run
// makes the same thumbnails.
//   ui_camera_bench CARD
#include <DeviceMovie.h>
#include <DevicesTask.h>

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_camera_bench CARD\n");
        return 2;
    }
    const QString card = QString::fromLocal8Bit(argv[1]);
    int withThm = 0;
    QDirIterator it(card, QDir::AllDirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList dataFolders;
    while (it.hasNext()) {
        const QString folder = it.next();
        if (QFileInfo(folder).fileName() == QLatin1String("Mirrowscape-Data"))
            dataFolders << folder;
    }
    for (const QString& folder : dataFolders)
        QDir(folder).removeRecursively();
    QDirIterator thm(card, {QStringLiteral("*.THM")}, QDir::Files, QDirIterator::Subdirectories);
    while (thm.hasNext()) {
        thm.next();
        ++withThm;
    }

    QElapsedTimer clock;
    qint64 firstFound = -1, firstPass = withThm == 0 ? 0 : -1, end = -1;
    int found = 0, ready = 0;
    DevicesTask task;
    QObject::connect(&task, &DevicesTask::movieOnCameraFound, [&](DeviceMovie* movie, const QString&) {
        if (found++ == 0)
            firstFound = clock.elapsed();
        movie->setParent(&app);
    });
    QObject::connect(&task, &DevicesTask::importMovieFromCameraFinished, [&](DeviceMovie*, const QString&) {
        if (++ready == withThm)
            firstPass = clock.elapsed();
    });
    QObject::connect(&task, &DevicesTask::importFromCameraFinished, [&](const QString&) {
        end = clock.elapsed();
        app.quit();
    });
    clock.start();
    task.startWithDevicePath(card);
    app.exec();
    task.wait();
    QTextStream(stdout) << "movies " << found << " with-thm " << withThm << " pictures " << ready << " first-cell-ms "
                        << firstFound << " first-pass-ms " << firstPass << " scan-ms " << end << "\n";
    return 0;
}
