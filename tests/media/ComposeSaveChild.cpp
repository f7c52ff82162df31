// Saves a movie with a picture over it onto a target: started by the tests
// and killed while it writes.
#include <QCompose.h>

#include <QCoreApplication>
#include <QImage>

#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 64;
    const std::wstring source = QString::fromLocal8Bit(argv[1]).toStdWString();
    const std::wstring target = QString::fromLocal8Bit(argv[2]).toStdWString();
    QComposeRecord record{};
    record.path = source.c_str();
    if (iOpenMovieForEdit(&record, nullptr) != 0)
        return 1;
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QComposePlacement placement{10, 10, -1, -1};
    record.payload = &picture;
    record.placement = &placement;
    record.end = 60.0;
    record.opacity = 200;
    record.insertFlag = 1;
    if (iPastePictureIntoMovie(&record, nullptr) != 0)
        return 2;
    record.path = target.c_str();
    return iCloseMovie(&record, nullptr) == 0 ? 0 : 3;
}
