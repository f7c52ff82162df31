// Commits a GPS text track change after change into one movie, for the random
// kill trials of scripts/commit-kill-trials.sh:
//   media_boxes_commit_loop <movie> <count>
// Commit n adds a track whose texts carry the letter 'A' + (n / 2) % 3 when n
// is even, and deletes it again when n is odd. Before commit n it prints
// "begin n", after it "end n"; a process killed in between left the movie of
// commit n - 1 or of commit n.
#include "MovieEditor.h"
#include "MovieReader.h"

#include <QCoreApplication>

#include <cstdio>

using namespace MovieBoxes;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const int count = args[2].toInt();
    for (int n = 0; n < count; ++n) {
        std::printf("begin %d\n", n);
        std::fflush(stdout);
        MovieEditor e;
        if (!e.open(args[1]))
            return 3;
        const int text = e.reader().firstTrackOfType(fourcc("text"));
        if (n % 2 == 1) {
            if (text < 0 || !e.deleteTrack(e.reader().track(text).trackId))
                return 4;
        } else {
            if (text >= 0)
                return 4;
            const char tag = char('A' + (n / 2) % 3);
            const TrackInfo video = e.reader().track(e.reader().firstTrackOfType(fourcc("vide")));
            TextTrackSpec spec;
            spec.timeScale = video.timeScale;
            const quint32 id = e.addTextTrack(spec);
            for (int i = 0; i < 20; ++i)
                e.appendSample(id,
                               QString("$GPRMC,1200%1.00,A,4717.1,N,00833.9,E,0.1,0.0,121226,,,A*00\r\n$GPEMT,%2%1*00")
                                   .arg(i, 2, 10, QChar('0'))
                                   .arg(QChar(tag))
                                   .toLatin1(),
                               spec.timeScale / 5);
        }
        if (!e.commit())
            return 5;
        std::printf("end %d\n", n);
        std::fflush(stdout);
    }
    return 0;
}
