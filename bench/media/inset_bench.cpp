// inset_bench movie <source movie> <length ms>
// inset_bench package <source movie>
// Runs the inset movie generator's movie or package step on the pictures
// already in its map picture folder (under XDG_DATA_HOME) and prints the
// result code, the result path and the milliseconds the step took.
#include <InsetMovieGenerator.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirrowscape-bench"));
    const QStringList args = app.arguments();
    const bool movie = args.size() == 4 && args.at(1) == QLatin1String("movie");
    const bool package = args.size() == 3 && args.at(1) == QLatin1String("package");
    if (!movie && !package) {
        std::fprintf(stderr, "usage: %s movie <source> <length ms> | package <source>\n", argv[0]);
        return 2;
    }
    QString source = args.at(2);
    InsetMovieGenerator generator(source, movie ? args.at(3).toLongLong() : 0, nullptr);
    generator.readInsetBounds();
    QString result;
    QElapsedTimer timer;
    timer.start();
    const int rc = movie ? generator.createInsetMov(result) : generator.createInsetZip(result);
    const qint64 ms = timer.elapsed();
    std::printf("%d %s %lld\n", rc, qPrintable(result), static_cast<long long>(ms));
    return rc == 0 ? 0 : 1;
}
