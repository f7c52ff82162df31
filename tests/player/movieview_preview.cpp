// Not a test: shows the movie widget playing a movie, for a look under a
// virtual screen.
//   movieview_preview <movie> [milliseconds until it quits] [width height]
#include <MovieInterface.h>
#include <MoviePlayerView.h>

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2 || !QuickTime::MovieInterface::initReelvane())
        return 2;
    MoviePlayerView view;
    view.setWindowTitle(QStringLiteral("Movie widget"));
    view.resize(argc > 4 ? atoi(argv[3]) : 640, argc > 4 ? atoi(argv[4]) : 400);
    if (view.init(MoviePlayerView::PlayerTypeQTKit) != MoviePlayerView::NoError)
        return 3;
    view.show();
    if (!view.open(QString::fromLocal8Bit(argv[1])))
        return 1;
    view.play();
    QTimer::singleShot(argc > 2 ? atoi(argv[2]) : 6000, &app, &QApplication::quit);
    return app.exec();
}
