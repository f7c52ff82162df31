// Times the camera settings editor over a fixture camera on a fake volume:
// loading the editor (made without camera, then given one, as the configure
// view does) and switching between the two switch positions. Prints the
// median and the worst time of each, in milliseconds.
//   config_editor_bench [LOADS [SWITCHES]]          (defaults 50 and 200)
// With --show MODEL [PAGE] it shows one editor for a window picture until
// the window is closed or 20 s have passed; MODEL is a settings template
// name ("TravlenGPS", "Travlen1080", ...), PAGE a side tab name of the
// switch pages ("audioSettingsTab", ...).
#include <ConfigureCameraResources.h>
#include <ConfigureCameraWidget.h>
#include <SideTabBar.h>
#include <VTabMatrixWidget.h>

#include <Camera.h>
#include <CameraList.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
struct ModelIds
{
    const char* templateName;
    const char* vid;
    const char* pid;
};

const ModelIds kModels[] = {
    {"Travlen", "115B", "A251"},   {"Travlen1080", "115B", "A271"}, {"TravlenGPS", "115B", "A531"},
    {"TravlenVizo", "115B", "A532"}, {"TravlenVyra", "0D64", "5566"}, {"TravlenRidi1700", "0D64", "1700"},
    {"TravlenVyra2", "0D64", "1800"}, {"TravlenVyra3", "0D64", "1900"},
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Makes the fake volume of the model under root, starts the camera list
// over root and returns the camera.
Camera* mountFixture(const QString& root, const QString& model)
{
    for (const ModelIds& ids : kModels)
    {
        if (model != QLatin1String(ids.templateName))
            continue;
        QFile source(QStringLiteral(":/firmware/FW_RTC_%1.txt").arg(model));
        if (!source.open(QIODevice::ReadOnly))
            return nullptr;
        QByteArray settings = source.readAll();
        settings.replace("\n", "\r\n");
        const QString mount = root + QStringLiteral("/CAM");
        QDir().mkpath(mount);
        if (!writeFile(mount + QStringLiteral("/volume.ini"),
                       QStringLiteral("label=CAMERA\nvid=%1\npid=%2\n")
                           .arg(QLatin1String(ids.vid), QLatin1String(ids.pid))
                           .toUtf8())
            || !writeFile(mount + QStringLiteral("/FW_RTC.txt"), settings))
            return nullptr;
        qputenv("MIRROWSCAPE_FAKE_VOLUMES", QFile::encodeName(root));
        CameraList* list = CameraList::getCameraList();
        list->init();
        return list->cameraAtIndex(list->findCameraByPath(mount));
    }
    return nullptr;
}

void report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double median = times.empty() ? 0 : times[times.size() / 2];
    const double worst = times.empty() ? 0 : times.back();
    std::printf("%-8s runs %4zu  median %7.2f ms  worst %7.2f ms\n", what, times.size(), median, worst);
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    mwInitCameraResources();
    mwInitConfigureCameraResources();
    QTemporaryDir root;
    const QStringList args = app.arguments().mid(1);

    if (args.value(0) == QLatin1String("--show"))
    {
        Camera* camera = mountFixture(root.path(), args.value(1));
        if (!camera)
        {
            std::fprintf(stderr, "no fixture camera for %s\n", qPrintable(args.value(1)));
            return 2;
        }
        ConfigureCameraWidget editor(nullptr, nullptr);
        editor.setCamera(camera);
        if (!args.value(2).isEmpty())
            editor.switchMatrix()->sideTabBar()->setCurrentNamedTab(args.value(2));
        // The height the configure view gives it in a main window of 720 lines.
        editor.resize(720, 680);
        editor.show();
        QTimer::singleShot(20000, &app, &QApplication::quit);
        return app.exec();
    }

    const int loads = args.value(0, QStringLiteral("50")).toInt();
    const int switches = args.value(1, QStringLiteral("200")).toInt();
    Camera* camera = mountFixture(root.path(), QStringLiteral("TravlenGPS"));
    if (!camera)
        return 2;

    std::vector<double> loadTimes;
    QElapsedTimer clock;
    for (int i = 0; i < loads; ++i)
    {
        clock.start();
        auto editor = std::make_unique<ConfigureCameraWidget>(nullptr, nullptr);
        editor->setCamera(camera);
        loadTimes.push_back(clock.nsecsElapsed() / 1e6);
    }

    std::vector<double> switchTimes;
    ConfigureCameraWidget editor(nullptr, nullptr);
    editor.setCamera(camera);
    editor.show();
    app.processEvents();
    QTabBar* top = editor.switchMatrix()->topTabBar();
    for (int i = 0; i < switches; ++i)
    {
        clock.start();
        top->setCurrentIndex((top->currentIndex() + 1) % 2);
        app.processEvents();
        switchTimes.push_back(clock.nsecsElapsed() / 1e6);
    }
    report("load", loadTimes);
    report("switch", switchTimes);
    return 0;
}
