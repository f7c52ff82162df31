// Writes one library picture with the size of written files limited, as on a
// full disk, and tells by its exit code what the operation reported:
//   picturewrite_helper <limit> movie <movie file>            the frame at 0.5 s
//   picturewrite_helper <limit> custom <movie file> <picture> a custom thumbnail
//   picturewrite_helper <limit> event <movie file> <event uid> the event picture
// limit: bytes per file, 0 for none. Exit 0: success reported, 1: failure
// reported, 2: the movie could not be loaded.
#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <sys/resource.h>

#include "MovieInterface.h"
#include "VEvent.h"
#include "VMovie.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    QuickTime::MovieInterface::initReelvane();
    VMovie movie;
    if (!movie.load(args.at(3)))
        return 2;
    VEvent event;
    if (args.at(2) == QLatin1String("event")) {
        event.setMetadataDir(movie.metadataDir());
        event.setUid(args.value(4));
        event.addMovie(&movie, false);
    }

    const rlim_t limit = args.at(1).toULongLong();
    if (limit > 0) {
        // A write past the limit then fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit bound = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &bound) != 0)
            return 2;
    }

    bool ok = false;
    if (args.at(2) == QLatin1String("movie"))
        ok = movie.setFrameMediaTime(500, true);
    else if (args.at(2) == QLatin1String("custom"))
        ok = movie.setCustomThumbnail(args.value(4));
    else if (args.at(2) == QLatin1String("event"))
        ok = event.copyFrameFromMovie(true);
    else
        return 2;
    return ok ? 0 : 1;
}
