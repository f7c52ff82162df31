// Makes one picture of a movie through the engine library in a process of
// its own, as the first picture the engine makes, and writes its RGB24 bytes
// to a file:
//   enginepicture_helper <movie> <seconds> <width> <height> <output file>
// The library is the one REELVANE_PATH names. Exit 0: written; 1: no
// picture; 2: bad arguments or no library.
#include "EngineLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    EngineLibrary engine;
    if (args.size() != 6 || !engine.load())
        return 2;
    const int width = args.at(3).toInt();
    const int height = args.at(4).toInt();
    const int32_t movie = engine.QTP_OpenMovieWithoutWindow(args.at(1).toUtf8().constData(), 1);
    unsigned char* picture = engine.QTP_GetThumbnail(movie, args.at(2).toFloat(), width, height, 0, 0);
    engine.QTP_CloseMovie(movie);
    if (!picture)
        return 1;
    QFile out(args.at(5));
    const qint64 bytes = qint64(width) * height * 3;
    const bool written = out.open(QIODevice::WriteOnly)
                         && out.write(reinterpret_cast<const char*>(picture), bytes) == bytes;
    std::free(picture);
    return written ? 0 : 1;
}
