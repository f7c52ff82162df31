// Opens the Movies, Last 12 Months, Latest Import and Last Date views over a
// library of N movies held in memory (320 x 240 thumbnails), scrolls the
// Movies grid from top to bottom rendering each frame offscreen, then flags
// 100 movies and adds 100 movies, timing the GUI thread per list update and
// each view's share of it. Times are wall-clock; the thread's processor time
// follows in brackets, as a busy machine stretches the wall clock.
//
//   QT_QPA_PLATFORM=offscreen ui_grids_bench [--with-style-sheet] [N...]   (default 1000 5000)
// --with-style-sheet applies the built-in application style sheet first.
#include <LibraryLists.h>
#include <MovieListView.h>
#include <MovieView.h>
#include <VAppSettings.h>
#include <VEventList.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectMetadataImage.h>
#include <VStringUtils.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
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

// Wall-clock and thread processor time, in milliseconds since start().
class Clock
{
public:
    void start()
    {
        mWall.start();
        mCpu = cpuNow();
    }
    double wall() const { return mWall.nsecsElapsed() / 1e6; }
    double cpu() const { return cpuNow() - mCpu; }

private:
    static double cpuNow()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    }
    QElapsedTimer mWall;
    double mCpu = 0;
};

struct Stats
{
    std::vector<double> wall;
    std::vector<double> cpu;
    void add(double ms, double cpuMs)
    {
        wall.push_back(ms);
        cpu.push_back(cpuMs);
    }
    int count() const { return int(wall.size()); }
    // The value below which the given share of the samples lie (1: the maximum).
    static double quantile(std::vector<double> samples, double share)
    {
        if (samples.empty())
            return 0;
        std::sort(samples.begin(), samples.end());
        const size_t at = std::min(samples.size() - 1, size_t(share * (samples.size() - 1) + 0.5));
        return samples[at];
    }
    // "max W [C] ms, p99 W [C], median W [C]" (wall [processor]).
    QByteArray text() const
    {
        return QStringLiteral("max %1 [%2] ms, p99 %3 [%4], median %5 [%6]")
            .arg(quantile(wall, 1), 0, 'f', 2)
            .arg(quantile(cpu, 1), 0, 'f', 2)
            .arg(quantile(wall, 0.99), 0, 'f', 2)
            .arg(quantile(cpu, 0.99), 0, 'f', 2)
            .arg(quantile(wall, 0.5), 0, 'f', 2)
            .arg(quantile(cpu, 0.5), 0, 'f', 2)
            .toUtf8();
    }
};

// Each open view's share of one list update: the list calls its receivers in
// the order they connected, so marks connected between the views' own
// connections split the update's time among the views.
class UpdateSplitter
{
public:
    explicit UpdateSplitter(VMovieList* list) : mList(list) { mark(); }
    // Connects a mark after the receivers connected so far.
    void mark()
    {
        const int index = mMarks++;
        QObject::connect(mList, &VObjectList::updated, [this, index]() {
            if (index == 0) {
                mClock.start();
                mLastWall = mLastCpu = 0;
                return;
            }
            const double wall = mClock.wall();
            const double cpu = mClock.cpu();
            if (int(mPerView.size()) < index)
                mPerView.resize(index);
            mPerView[index - 1].add(wall - mLastWall, cpu - mLastCpu);
            mLastWall = wall;
            mLastCpu = cpu;
        });
    }
    void reset() { mPerView.assign(mPerView.size(), Stats()); }
    // One line for each view, in the order they opened.
    void print(const char* what, const QStringList& names) const
    {
        for (size_t i = 0; i < mPerView.size(); ++i)
            std::printf("    %s update, %-15s %s\n", what, qPrintable(names.value(int(i)) + QLatin1Char(':')),
                        mPerView[i].text().constData());
    }

private:
    VMovieList* mList;
    int mMarks = 0;
    Clock mClock;
    double mLastWall = 0;
    double mLastCpu = 0;
    std::vector<Stats> mPerView;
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
    const QStringList names{"Movies", "Last 12 Months", "Latest Import", "Last Date"};
    UpdateSplitter split(&movies);
    for (MainViewType_t type : {MainViewMovies, MainViewLast12Months, MainViewLatestImport, MainViewLastDate}) {
        views.emplace_back(new MovieView(type, nullptr));
        views.back()->resize(1000, 700);
        views.back()->opened();
        split.mark();
    }
    split.reset();
    MovieListView* grid = views.front()->grid();
    views.front()->show();
    QApplication::processEvents();

    // Scroll top to bottom, one viewport height at a time, rendering each frame.
    Stats frames;
    QImage frame(grid->viewport()->size(), QImage::Format_RGB32);
    QScrollBar* bar = grid->verticalScrollBar();
    Clock clock;
    for (int value = 0;; value += std::max(1, bar->pageStep())) {
        bar->setValue(std::min(value, bar->maximum()));
        clock.start();
        grid->viewport()->render(&frame);
        frames.add(clock.wall(), clock.cpu());
        if (value >= bar->maximum())
            break;
    }

    // Each list update reaches every open view; time the announcement, and
    // each view's share of it. Every update is followed by the grids' own
    // deferred work (the re-layout after new rows), timed with the update.
    Stats flags;
    for (int i = 0; i < 100; ++i) {
        clock.start();
        movies.at(i * (n / 100))->setFlagged(true, true);
        QApplication::processEvents();
        flags.add(clock.wall(), clock.cpu());
    }
    std::printf("%6d movies: %d scroll frames: %s\n", n, frames.count(), frames.text().constData());
    std::printf("    flag update, all views and repaint: %s\n", flags.text().constData());
    split.print("flag", names);
    split.reset();
    Stats adds;
    for (int i = 0; i < 100; ++i) {
        VMovie* movie = makeMovie(dir, n + i, thumbnail, now);
        clock.start();
        movies.append(movie, true);
        QApplication::processEvents();
        adds.add(clock.wall(), clock.cpu());
    }
    std::printf("    add update, all views and relayout: %s\n", adds.text().constData());
    split.print("add", names);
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
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("--with-style-sheet")) {
            mwInitCoreResources();
            app.setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":StyleSheets/stylesheet.qss")));
        } else {
            sizes << arg.toInt();
        }
    }
    if (sizes.isEmpty())
        sizes = {1000, 5000};
    for (int n : sizes)
        run(qMax(100, n));
    return 0;
}
