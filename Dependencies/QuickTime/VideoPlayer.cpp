#include "VideoPlayer.h"

#include <QsLog.h>
#include <VAppSettings.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace QuickTime
{
int gInitFuncPtrs = 1;
int gQTPState = QTP_NotReady;

const char kEngineLibraryName[] = "reelvane";

#define MW_QTP_DEFINE_POINTER(name) decltype(&::name) name = nullptr;
MW_QTP_DEFINE_POINTER(QTP_OpenMovie)
MW_QTP_BOUND_FUNCTIONS(MW_QTP_DEFINE_POINTER)
#undef MW_QTP_DEFINE_POINTER

namespace
{
// The shared-library file name of the engine on this platform.
QString engineFileName()
{
    return QStringLiteral("lib") + QLatin1String(kEngineLibraryName) + QStringLiteral(".so");
}

template <typename Pointer>
void resolveInto(QLibrary& library, const char* name, Pointer& pointer)
{
    pointer = reinterpret_cast<Pointer>(library.resolve(name));
}
} // namespace

QString developmentEngineFolder()
{
    return VAppSettings::programDirPath() + QStringLiteral("/../lib");
}

QString installedEngineFolder()
{
    return VAppSettings::programDirPath() + QStringLiteral("/../lib/mirrowscape");
}

int InitFunctionPtrs()
{
    if (gInitFuncPtrs == 0) {
        // Bound already; the state is only read from here on, so threads
        // that open movies at the same time do not write it over each other.
        if (gQTPState != QTP_IsReady)
            gQTPState = QTP_IsReady;
        return QTP_IsReady;
    }

    // The copy in the build tree wins over an installed one.
    QString folder = developmentEngineFolder();
    const QString developmentFile = QFileInfo(folder + QLatin1Char('/') + engineFileName()).canonicalFilePath();
    if (developmentFile.isEmpty() || !QFile::exists(developmentFile))
        folder = installedEngineFolder();
    QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        canonicalFolder = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = canonicalFolder + QLatin1Char('/') + QLatin1String(kEngineLibraryName);
    QLOG_INFO() << qPrintable(QStringLiteral("Loading Reelvane library from path: \"%1\"").arg(path));

    // Loaded once and never unloaded: the pointers refer into it for the
    // life of the process.
    auto* library = new QLibrary(path);
    QTP_OpenMovie = reinterpret_cast<decltype(QTP_OpenMovie)>(library->resolve("QTP_OpenMovie"));
    if (!QTP_OpenMovie) {
        QLOG_DEBUG() << qPrintable(library->errorString());
        // A library without the engine's entry point is let go, so that a
        // later search sees whatever file is there by then.
        if (library->isLoaded())
            library->unload();
        delete library;
        gQTPState = QTP_NotReady;
        return QTP_NotReady;
    }

#define MW_QTP_RESOLVE(name) resolveInto(*library, #name, name);
    MW_QTP_BOUND_FUNCTIONS(MW_QTP_RESOLVE)
#undef MW_QTP_RESOLVE

    gInitFuncPtrs = 0;
    gQTPState = QTP_IsReady;
    return QTP_IsReady;
}
} // namespace QuickTime
