// Not a test: shows the windowed movie player playing a movie, for a look
// under a virtual screen.
//   movieplayer_preview <movie> [milliseconds until it quits]
#include <MoviePlayer.h>

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2 || !QuickTime::MovieInterface::initReelvane())
        return 2;
    QuickTime::MoviePlayer player(nullptr, false, true);
    player.setWindowTitle(QStringLiteral("Movie player"));
    player.resize(640, 400);
    player.show();
    if (player.openMovieFile(QString::fromLocal8Bit(argv[1]), 0, 0) == 0)
        return 1;
    player.playMovie();
    QTimer::singleShot(argc > 2 ? atoi(argv[2]) : 6000, &app, &QApplication::quit);
    return app.exec();
}
