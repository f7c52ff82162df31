// Opens the Movies, Last 12 Months, Latest Import and Last Date views over a
// library of N movies held in memory (320 x 240 thumbnails), scrolls the
// Movies grid from top to bottom rendering each frame offscreen, then flags
// 100 movies and adds 100 movies, timing the GUI thread per list update.
//
//   QT_QPA_PLATFORM=offscreen ui_grids_bench [N...]   (default 1000 5000)
#include <LibraryLists.h>
#include <MovieListView.h>
#include <MovieView.h>
#include <VEventList.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectMetadataImage.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
VMovie* makeMovie(const QTemporaryDir& dir, int i, const QImage& thumbnail, const QDateTime& imported)
{
    auto* movie = new VMovie;
    movie->setUid(QStringLiteral("uid-%1").arg(i));
    movie->setPath(dir.filePath(QStringLiteral("M%1.mp4").arg(i)), false);
    movie->setName(QStringLiteral("Ride number %1 along the coast").arg(i));
    movie->setTimeStamp(imported, kTimestampField_Imported);
    auto* item = qobject_cast<VObjectMetadataImage*>(movie->metadata(kMetadataType_MovieFrame, true, true));
    item->setImage(thumbnail);
    return movie;
}

struct Stats
{
    double max = 0;
    double total = 0;
    int count = 0;
    void add(double ms)
    {
        max = std::max(max, ms);
        total += ms;
        ++count;
    }
};

void run(int n)
{
    QTemporaryDir dir;
    VMovieList movies;
    VEventList events;
    LibraryLists::install(&movies, &events);
    QImage thumbnail(320, 240, QImage::Format_RGB32);
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < n; ++i) {
        thumbnail.fill(QColor::fromHsv(i % 360, 150, 200));
        movies.append(makeMovie(dir, i, thumbnail.copy(), now.addDays(-(i % 700))), false);
    }

    std::vector<std::unique_ptr<MovieView>> views;
    for (MainViewType_t type : {MainViewMovies, MainViewLast12Months, MainViewLatestImport, MainViewLastDate}) {
        views.emplace_back(new MovieView(type, nullptr));
        views.back()->resize(1000, 700);
        views.back()->opened();
    }
    MovieListView* grid = views.front()->grid();
    views.front()->show();
    QApplication::processEvents();

    // Scroll top to bottom, one viewport height at a time, rendering each frame.
    Stats frames;
    QImage frame(grid->viewport()->size(), QImage::Format_RGB32);
    QScrollBar* bar = grid->verticalScrollBar();
    for (int value = 0;; value += std::max(1, bar->pageStep())) {
        bar->setValue(std::min(value, bar->maximum()));
        QElapsedTimer timer;
        timer.start();
        grid->viewport()->render(&frame);
        frames.add(timer.nsecsElapsed() / 1e6);
        if (value >= bar->maximum())
            break;
    }

    // Each list update reaches every open view; time the announcement.
    Stats flags;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer timer;
        timer.start();
        movies.at(i * (n / 100))->setFlagged(true, true);
        flags.add(timer.nsecsElapsed() / 1e6);
    }
    Stats adds;
    for (int i = 0; i < 100; ++i) {
        VMovie* movie = makeMovie(dir, n + i, thumbnail, now);
        QElapsedTimer timer;
        timer.start();
        movies.append(movie, true);
        adds.add(timer.nsecsElapsed() / 1e6);
    }
    std::printf("%6d movies: %d frames, max %.2f ms, mean %.2f ms | flag update (4 views) max %.2f ms, mean %.2f ms"
                " | add update (4 views) max %.2f ms, mean %.2f ms\n",
                n, frames.count, frames.max, frames.total / frames.count, flags.max, flags.total / flags.count,
                adds.max, adds.total / adds.count);
    views.clear();
    LibraryLists::install(nullptr, nullptr);
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("TRAVLEN"));
    app.setApplicationName(QStringLiteral("Mirrowscape"));
    QList<int> sizes;
    for (const QString& arg : app.arguments().mid(1))
        sizes << arg.toInt();
    if (sizes.isEmpty())
        sizes = {1000, 5000};
    for (int n : sizes)
        run(qMax(100, n));
    return 0;
}
