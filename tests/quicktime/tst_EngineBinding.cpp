/*
 * Checks where the program finds the movie engine library, what it binds from it, and how the
 * binding's users behave when no usable engine is found. Each test function first compares
 * scenario() with its own scenario and skips otherwise; in the "search" scenario three functions
 * run in declaration order and share mSearchLayout: no engine at all, then a library without
 * QTP_OpenMovie in the build tree's folder, then the real engine in the installation's folder.
 * makeLayout points the program folder at a temporary tree, and placeEngine copies in the files
 * named by environment variables. Each outcome is judged from the return codes, from the gQTPState
 * and gInitFuncPtrs globals and from the log lines that LogCapture collects.
 */
#include <MediaFixtures.h>
#include <MoviePlayerQTMac.h>
#include <MovieExporter.h>
#include <MovieInterface.h>
#include <MwTestSupport.h>
#include <VAppSettings.h>
#include <VideoPlayer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace QuickTime;

// Where the program looks for the engine, and what it does when none is
// there. A bound engine stays bound for the life of the process, so each
// scenario (MW_BINDING_SCENARIO, "search" when unset) runs in a process of its
// own; the functions of the other scenarios skip.
class TestEngineBinding : public QObject
{
    Q_OBJECT

    // A program layout: <root>/bin (the program's folder), <root>/lib (the
    // build tree's library folder), <root>/lib/mirrowscape (an installation's).
    struct Layout
    {
        // The folder and everything placed in it are removed when the Layout is destroyed, so a
        // layout held by a local unique_ptr lasts for one test function only.
        QTemporaryDir root;
        QString bin() const { return root.path() + QStringLiteral("/bin"); }
        QString development() const { return root.path() + QStringLiteral("/lib"); }
        QString installed() const { return root.path() + QStringLiteral("/lib/mirrowscape"); }
        // Resolves symbolic links and "." or "..", so the comparison matches the path the program
        // logs even when the temporary folder is reached through a link. It answers an empty
        // string for a folder that does not exist.
        QString canonical(const QString& folder) const { return QFileInfo(folder).canonicalFilePath(); }
    };

    static QString scenario()
    {
        // An unset variable and an empty one both select "search".
        const QString name = qEnvironmentVariable("MW_BINDING_SCENARIO");
        return name.isEmpty() ? QStringLiteral("search") : name;
    }

    static std::unique_ptr<Layout> makeLayout()
    {
        auto layout = std::make_unique<Layout>();
        // Making installed() also creates <root>/lib, so development() exists without a mkpath of
        // its own. Any failure answers null, which the callers QVERIFY.
        if (!layout->root.isValid() || !QDir().mkpath(layout->bin()) || !QDir().mkpath(layout->installed()))
            return nullptr;
        // Set before any binding call, because the searched folders checked below are the ones
        // beside this bin folder.
        VAppSettings::setProgramDirPathForTesting(layout->bin());
        return layout;
    }

    // Copies an engine (or a stand-in) into the folder as "libreelvane.so".
    static bool placeEngine(const QString& fileVariable, const QString& folder)
    {
        const QString source = qEnvironmentVariable(qPrintable(fileVariable));
        const QString target = folder + QStringLiteral("/libreelvane.so");
        // QFile::copy does not overwrite an existing file, so a copy left by an earlier placement
        // would make the copy fail.
        QFile::remove(target);
        // An unset variable answers false, and the target stays removed.
        return !source.isEmpty() && QFile::copy(source, target);
    }

    static QString pathLine(const QString& folder)
    {
        // The folder gets "/reelvane" appended. For example, "/t/lib" gives: Loading Reelvane
        // library from path: "/t/lib/reelvane".
        return QStringLiteral("Loading Reelvane library from path: \"%1/reelvane\"").arg(folder);
    }

    std::unique_ptr<Layout> mSearchLayout;

private slots:
    void noEngineMeansNothingWorks()
    {
        if (scenario() != QLatin1String("search"))
            QSKIP("another scenario");
        auto layout = makeLayout();
        QVERIFY(layout);
        LogCapture log;

        // After a search that found nothing, the state stays QTP_NotReady and gInitFuncPtrs is 1.
        // After a successful bind, gInitFuncPtrs is 0.
        QCOMPARE(InitFunctionPtrs(), int(QTP_NotReady));
        QCOMPARE(gQTPState, int(QTP_NotReady));
        QCOMPARE(gInitFuncPtrs, 1);
        // Nothing in the build tree: the installation's folder is searched.
        QVERIFY2(log.contains(pathLine(QDir::cleanPath(layout->canonical(layout->installed())))),
                 qPrintable(log.lines.join('\n')));

        log.clear();
        // initReelvane searches again rather than reusing the failed result, which is why the path
        // line is logged a second time.
        QVERIFY(!MovieInterface::initReelvane());
        QVERIFY(log.contains(QStringLiteral("Loading Reelvane library  - failed.")));
        QVERIFY(log.contains(QStringLiteral("Loading Reelvane library from path:")));

        // The users of the binding fail without calling anything.
        MovieInterface movie;
        QVERIFY(!movie.openWindowLess(layout->root.filePath(QStringLiteral("any.mp4")), QSize(), false));
        QVERIFY(log.contains(
            QStringLiteral("MovieInterface::openWindowLess() failed as InitFunctionPtrs() != QTP_IsReady")));
        // -1 stands for "no length" when nothing could be opened.
        QCOMPARE(movie.length(), qint64(-1));
        QVERIFY(movie.frame(-1, QString(), QSize()).isNull());
        QVERIFY(log.contains(QStringLiteral("MovieInterface::frame(): error: not ready.")));

        const QString destination = layout->root.filePath(QStringLiteral("clip.mp4"));
        MovieExporter exporter;
        QSignalSpy done(&exporter, &MovieExporter::saveClipDone);
        QSignalSpy progress(&exporter, &MovieExporter::saveClipProgress);
        // The refused save answers -1 and leaves clipId at 0. The checks that follow wait 200 ms
        // to show that no completion or progress signal follows and that no file is written.
        QCOMPARE(exporter.SaveClipToMovie(layout->root.filePath(QStringLiteral("any.mp4")), destination, 1.0f, 2.0f),
                 -1);
        QCOMPARE(exporter.clipId(), 0);
        QVERIFY(!done.wait(200));
        QCOMPARE(progress.count(), 0);
        QVERIFY(!QFile::exists(destination));
    }

    void libraryWithoutOpenMovieIsNoEngine()
    {
        if (scenario() != QLatin1String("search"))
            QSKIP("another scenario");
        mSearchLayout = makeLayout();
        QVERIFY(mSearchLayout);
        QVERIFY(placeEngine(QStringLiteral("MW_FAKE_ENGINE_NOOPEN"), mSearchLayout->development()));
        LogCapture log;
        QCOMPARE(InitFunctionPtrs(), int(QTP_NotReady));
        QVERIFY(log.contains(pathLine(mSearchLayout->canonical(mSearchLayout->development()))));
        QCOMPARE(gInitFuncPtrs, 1);
        QVERIFY(!MovieInterface::initReelvane());
    }

    void retrySearchesAgainAndFindsTheInstalledEngine()
    {
        if (scenario() != QLatin1String("search"))
            QSKIP("another scenario");
        QVERIFY(mSearchLayout);
        // Without this removal the retry would stop at the build tree's copy again. The QVERIFY
        // also fails if the previous function placed nothing.
        QVERIFY(QFile::remove(mSearchLayout->development() + QStringLiteral("/libreelvane.so")));
        QVERIFY(placeEngine(QStringLiteral("MW_ENGINE_FILE"), mSearchLayout->installed()));
        LogCapture log;

        QVERIFY(MovieInterface::initReelvane());
        QVERIFY2(log.contains(pathLine(mSearchLayout->canonical(mSearchLayout->installed()))),
                 qPrintable(log.lines.join('\n')));
        const QStringList expected = {
            QStringLiteral("Loading Reelvane library - success."),
            QStringLiteral("Initializing Reelvane library with QuickTime player."),
            QStringLiteral("QuickTime initialization - success."),
            QStringLiteral("Travlen InitializeMovies initialization - success."),
        };
        for (const QString& line : expected)
            QVERIFY2(log.contains(line), qPrintable(line));
        // gInitFuncPtrs drops to 0 once the binding succeeds, and the binding now holds the open,
        // thumbnail and clip-saving entry points checked below.
        QCOMPARE(gInitFuncPtrs, 0);
        QCOMPARE(gQTPState, int(QTP_IsReady));
        QVERIFY(QuickTime::QTP_OpenMovie && QuickTime::QTP_OpenMovieWithoutWindow && QuickTime::QTP_GetThumbnail
                && QuickTime::QTP_SaveClipToMovie);
        QVERIFY(QuickTime::QTP_SetCallBackSaveClipDone && QuickTime::QTP_SetCallBackSaveClipProgress
                && QuickTime::QTP_GetSavedClipRange);

        // Bound: later calls answer at once, without a search.
        log.clear();
        QCOMPARE(InitFunctionPtrs(), int(QTP_IsReady));
        QVERIFY(!log.contains(QStringLiteral("Loading Reelvane library")));
    }

    void developmentCopyWins()
    {
        if (scenario() != QLatin1String("developmentCopyWins"))
            QSKIP("another scenario");
        auto layout = makeLayout();
        QVERIFY(layout);
        QVERIFY(placeEngine(QStringLiteral("MW_ENGINE_FILE"), layout->development()));
        QVERIFY(placeEngine(QStringLiteral("MW_FAKE_ENGINE_FAILINGINIT"), layout->installed()));
        LogCapture log;
        QVERIFY(MovieInterface::initReelvane());
        QVERIFY(log.contains(pathLine(layout->canonical(layout->development()))));
        // The real engine issues handles from 1; the stand-in would answer 4242.
        const int handle = QuickTime::QTP_OpenMovie(nullptr, "", 0, 0);
        QVERIFY(handle > 0 && handle != 4242);
        // Closing a handle from the real engine answers 1.
        QCOMPARE(QuickTime::QTP_CloseMovie(handle), 1);
    }

    void failingInitialisation()
    {
        if (scenario() != QLatin1String("failingInitialisation"))
            QSKIP("another scenario");
        auto layout = makeLayout();
        QVERIFY(layout);
        // Only the installation's folder holds an engine here.
        QVERIFY(placeEngine(QStringLiteral("MW_FAKE_ENGINE_FAILINGINIT"), layout->installed()));
        LogCapture log;
        QVERIFY(!MovieInterface::initReelvane());
        const QStringList expected = {
            QStringLiteral("Loading Reelvane library - success."),
            QStringLiteral("QuickTime initialization - failed."),
            QStringLiteral("QuickTime error code: 5"),
            QStringLiteral("Travlen InitializeMovies initialization - failed."),
            QStringLiteral("Travlen InitializeMovies error code: 3"),
        };
        for (const QString& line : expected)
            QVERIFY2(log.contains(line), qPrintable(log.lines.join('\n')));
        // Bound all the same; only the initialisation failed.
        QCOMPARE(gQTPState, int(QTP_IsReady));
    }

    // A view asking for fewer decoder threads opens its movies with the open
    // of an engine that has no such choice.
    void olderEngineWithoutThreadChoiceStillOpens()
    {
        if (scenario() != QLatin1String("failingInitialisation"))
            QSKIP("another scenario");
        QCOMPARE(InitFunctionPtrs(), int(QTP_IsReady));
        QVERIFY(!QuickTime::QTP_OpenMovieWithDecoderThreads);
        LogCapture log;
        QTMovieViewWidget view;
        view.setDecoderThreads(1);
        // The stand-in's movie has no time scale: opened, then refused.
        QVERIFY(!view.open(QStringLiteral("/nowhere/any.mp4")));
        QVERIFY2(log.contains(QStringLiteral("QTMovieViewWidget::open(): cannot open")),
                 qPrintable(log.lines.join('\n')));
        QCOMPARE(view.movieHandle(), 0);
    }
};

MW_TEST_MAIN(TestEngineBinding)

#include "tst_EngineBinding.moc"
