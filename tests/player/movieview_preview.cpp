// Not a test: shows the movie widget playing a movie, for a look under a
// virtual screen.
//   movieview_preview <movie> [milliseconds until it quits] [width height]
#include <MovieInterface.h>
#include <MoviePlayerView.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace
{
// Counts the paints of the engine's movie view: at most one per picture.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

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
    PaintCounter counter;
    if (QWidget* movieView = view.findChild<QWidget*>(QStringLiteral("ReelvaneMovieView")))
        movieView->installEventFilter(&counter);
    QElapsedTimer watch;
    watch.start();
    view.play();
    QTimer::singleShot(argc > 2 ? atoi(argv[2]) : 6000, &app, &QApplication::quit);
    const int result = app.exec();
    std::fprintf(stderr, "movie view painted %d times in %lld ms; position %.3f s\n", counter.paints,
                 static_cast<long long>(watch.elapsed()), double(view.currentMovieTimeInSeconds()));
    return result;
}
