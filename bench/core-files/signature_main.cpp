// Prints the movie signature of each file named: the side-by-side peer of
// `head -c 10000000 FILE | md5sum` in compare.sh.
#include <VFileUtils.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    for (const QString& path : app.arguments().mid(1)) {
        const QString signature = VFileUtils::createMD5Signature(path);
        if (signature.isEmpty())
            status = 1;
        std::printf("%s  %s\n", qPrintable(signature), qPrintable(path));
    }
    return status;
}
