// Commits a 1 Hz GPS text track (one NMEA sample a second for the whole
// movie) into each movie given with --movie=<path>, then takes it out again
// (untimed) so every iteration starts from the same file.
//   bm_media_boxes --movie=a.mp4 --movie=b.mp4 [benchmark flags]
#include "MovieEditor.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

using namespace MovieBoxes;

namespace
{
// Builds the text of the sample for one second. The time fields are that second's hours, minutes
// and seconds, each padded to two digits. The two coordinate fractions cycle every 9000 and 7000
// seconds, so neighbouring samples differ. For example, second 3725 gives 01 02 05, fractions 4725
// and 5725, and 3725000 in the last field.
QByteArray nmeaText(int second)
{
    const int h = second / 3600, m = second / 60 % 60, s = second % 60;
    return QString("$GPRMC,%1%2%3.00,A,4717.%4,N,00833.%5,E,12.5,90.0,121226,,,A*00\r\n"
                   "$GPGGA,%1%2%3.00,4717.%4,N,00833.%5,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n"
                   "$GPEMT,%6*00")
        .arg(h, 2, 10, QChar('0'))
        .arg(m, 2, 10, QChar('0'))
        .arg(s, 2, 10, QChar('0'))
        .arg(1000 + second % 9000, 4, 10, QChar('0'))
        .arg(2000 + second % 7000, 4, 10, QChar('0'))
        .arg(second * 1000)
        .toLatin1();
}

// The editor is opened once and reused. Each timed iteration adds a text track on the video
// track's time scale, fills it with one sample for each started second of video media, and
// commits. The untimed tail then deletes the track and commits again, so the next iteration edits
// the same file.
void addGpsTrack(benchmark::State& state, const std::string& path)
{
    const QString file = QString::fromStdString(path);
    MovieEditor editor;
    if (!editor.open(file)) {
        state.SkipWithError("cannot open the movie");
        return;
    }
    int samples = 0;
    for (auto _ : state) {
        const MovieReader& r = editor.reader();
        const int video = r.firstTrackOfType(fourcc("vide"));
        const TrackInfo v = r.track(video);
        TextTrackSpec spec;
        spec.timeScale = v.timeScale;
        const quint32 id = editor.addTextTrack(spec);
        const quint64 movieEnd = v.mediaDuration;
        // Rounds up so a partial last second still gets a sample. Media of 90500 units at scale
        // 1000 gives 91 samples.
        samples = int((movieEnd + v.timeScale - 1) / v.timeScale);
        for (int i = 0; i < samples; ++i) {
            const quint64 start = quint64(i) * v.timeScale;
            // The last sample covers only the time that remains, so the sample durations add up to
            // the media duration. In the 90500 example, sample 90 lasts 500.
            const quint64 d = std::min<quint64>(v.timeScale, movieEnd - start);
            editor.appendSample(id, nmeaText(i), quint32(std::max<quint64>(d, 1)));
        }
        if (!editor.commit()) {
            state.SkipWithError("commit failed");
            return;
        }
        // Taking the track out is kept out of the measured time.
        state.PauseTiming();
        editor.deleteTrack(id);
        // A failed clean-up is reported, and the benchmark stops at the loop's next check.
        if (!editor.commit())
            state.SkipWithError("clean-up commit failed");
        state.ResumeTiming();
    }
    // Both counters describe the last iteration. The file size is read after the clean-up commit.
    state.counters["samples"] = samples;
    state.counters["file_MB"] = double(editor.reader().fileSize()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    std::vector<std::string> movies;
    // Takes the --movie= arguments out so that benchmark::Initialize sees only its own flags.
    // argv[0] stays first in rest as the program name.
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--movie=", 8) == 0)
            movies.emplace_back(argv[i] + 8);
        else
            rest.push_back(argv[i]);
    }
    // Registers one benchmark per movie, named after the part of the path after the last '/'. If
    // there is no '/', npos + 1 wraps to 0 and the whole path is used. The lambda holds its own
    // copy of the path.
    for (const std::string& m : movies)
        benchmark::RegisterBenchmark(("AddGpsTrack/" + m.substr(m.find_last_of('/') + 1)).c_str(),
                                     [m](benchmark::State& s) { addGpsTrack(s, m); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
