// Not a test: shows the player view on a main window playing a movie with a
// GPS track, for a look under a virtual screen. With a picture path it saves
// two screenshots of the window a second apart (<path>-1.png, <path>-2.png)
// and quits; "--fullscreen" enters full screen first.
//   xvfb-run -a build/tests/playerpage_preview /tmp/shot [--fullscreen]
#include "PlayerFixtures.h"

#include <GpsGraphModule.h>
#include <MapWindowModule.h>
#include <Player.h>
#include <ScrubberModule.h>
#include <PlayerView.h>

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

using namespace PlayerTest;

namespace
{
QString makeMovie(const QString& folder)
{
    const QString path = folder + QStringLiteral("/preview.mp4");
    // A test picture with a moving bar and a running clock.
    if (!MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=640x360:rate=25"), QStringLiteral("-t"),
                                QStringLiteral("40"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"), path}))
        return QString();
    QVector<MediaFixtures::Sample> samples;
    for (int i = 0; i < 40; ++i) {
        const double a = i * 0.15;
        samples.append({MediaFixtures::rmc(kStart.addSecs(i), 47.60 + 0.0001 * i, -122.33 + 0.0001 * qSin(a), 21.6) + "\n",
                        1000});
    }
    return MediaFixtures::addTextTrack(path, samples, 1000) ? path : QString();
}

QString builtInStyleSheet()
{
    // The main style sheet is in the core's resources; a core call loads them.
    VAppSettings::applicationValue(QStringLiteral("HideSharingFunctionality"), true);
    QFile style(QStringLiteral(":/StyleSheets/stylesheet.qss"));
    return style.open(QIODevice::ReadOnly) ? QString::fromUtf8(style.readAll()) : QString();
}

void grab(QWidget* window, const QString& path)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    screen->grabWindow(0).save(path);
    Q_UNUSED(window);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MwTest::setApplicationIdentity();
    const QStringList args = app.arguments();
    const QString shot = args.size() > 1 && !args.at(1).startsWith(QLatin1String("--")) ? args.at(1) : QString();
    const bool fullScreen = args.contains(QStringLiteral("--fullscreen"));

    WindowScope scope;
    QTemporaryDir dir;
    const QString path = makeMovie(dir.path());
    if (path.isEmpty()) {
        qWarning("cannot make the preview movie");
        return 1;
    }
    auto* movie = new VMovie(&app);
    if (!movie->load(path))
        return 1;
    movie->setName(QStringLiteral("Along the lake"));
    movie->setStartTimeOffset(5.0f);
    movie->setStopTimeOffset(15.0f);

    // The main style sheet followed by the modules', as the program joins them.
    QString sheet = builtInStyleSheet();
    ScrubberModule scrubberModule(nullptr, nullptr);
    GpsGraphModule graphModule(nullptr, nullptr);
    MapWindowModule mapModule(nullptr, nullptr);
    sheet += scrubberModule.styleSheet() + graphModule.styleSheet() + mapModule.styleSheet();
    app.setStyleSheet(sheet);

    scope.window.resize(1100, 720);
    auto* view = new PlayerView(&scope.window);
    scope.window.setCentralWidget(view);
    view->setMovieFile(movie);
    scope.window.show();

    if (!shot.isEmpty()) {
        QTimer::singleShot(fullScreen ? 3000 : 4000, [&] {
            if (fullScreen)
                view->player()->toggleFullScreenPlayer();
        });
        QTimer::singleShot(6000, [&] { grab(&scope.window, shot + QStringLiteral("-1.png")); });
        QTimer::singleShot(7000, [&] {
            grab(&scope.window, shot + QStringLiteral("-2.png"));
            app.quit();
        });
    }
    const int result = app.exec();
    view->setParent(nullptr);
    delete view;
    return result;
}
