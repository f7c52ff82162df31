// Shows the camera settings editor in the program's main window, at the
// window's default size and with the program's style sheets (its own and
// every module's), for a fake camera of each model, and saves a picture of
// every page the editor offers into the folder given as the first argument.
// With "--camera-card" it saves the card view of a camera with movies
// instead. For a look under xvfb-run.
#include "FakeCameraVolumes.h"

#include <ApplicationWindow.h>
#include <CameraList.h>
#include <ConfigureCameraWidget.h>
#include <ConfigureView.h>
#include <LeftMenuWidget.h>
#include <LibraryLists.h>
#include <MainStackedWidget.h>
#include <MirrowscapeApplication.h>
#include <ProgramModules.h>
#include <SideTabBar.h>
#include <Startup.h>
#include <VAppSettings.h>
#include <VEventList.h>
#include <VMovieList.h>
#include <VTabMatrixWidget.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

namespace
{
// One fake camera model. The name, upper-cased, becomes the mounted volume's folder and its label,
// and as given it starts the picture names. The vid and pid lines go into the volume's volume.ini,
// and templateName picks the firmware settings resource that is copied in as FW_RTC.txt.
struct Model
{
    const char* name;
    const char* vid;
    const char* pid;
    const char* templateName;
};

// The models are mounted one after another in this order. The camera-card mode uses only the entry
// at index 7, the last one.
const Model kModels[] = {
    {"720", "115B", "A251", "FW_RTC_Travlen.txt"},       {"1080", "115B", "A271", "FW_RTC_Travlen1080.txt"},
    {"GPS", "115B", "A531", "FW_RTC_TravlenGPS.txt"},    {"Vizo", "115B", "A532", "FW_RTC_TravlenVizo.txt"},
    {"Vyra", "0D64", "5566", "FW_RTC_TravlenVyra.txt"},  {"Ridi1700", "0D64", "1700", "FW_RTC_TravlenRidi1700.txt"},
    {"Vyra2", "0D64", "1800", "FW_RTC_TravlenVyra2.txt"}, {"Vyra3", "0D64", "1900", "FW_RTC_TravlenVyra3.txt"},
};

// Gives the file's bytes, or an empty array when it can't be opened, so a missing resource yields
// an empty FW_RTC.txt and the run goes on.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits for the window to settle, then saves the screen.
void shoot(const QString& path)
{
    // The fixed wait lets pending layout and paint events run before the grab. grabWindow(0) takes
    // the whole primary screen, not only the window.
    QTest::qWait(400);
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
}

// Every page of a tab matrix that the camera's editor shows.
void shootMatrix(VTabMatrixWidget* matrix, const QString& prefix)
{
    // An absent or hidden matrix gives no pictures.
    if (!matrix || !matrix->isVisible())
        return;
    QTabBar* top = matrix->topTabBar();
    // With the top bar hidden there is one position, the current one, so the side tabs are still
    // shot once.
    const int positions = top->isVisible() ? top->count() : 1;
    SideTabBar* side = matrix->sideTabBar();
    for (int p = 0; p < positions; ++p) {
        if (top->isVisible())
            top->setCurrentIndex(p);
        for (int s = 0; s < side->count(); ++s) {
            // Hidden side tabs are skipped, so only the pages the editor shows for this model are
            // saved.
            if (!side->isTabVisible(s))
                continue;
            side->setCurrentIndex(s);
            // simplified() trims the tab text and turns every whitespace run into one space, and
            // the spaces become underscores. For example, prefix "out/720-camera", position 0 and
            // tab "Video  Mode" give "out/720-camera-p1-Video_Mode.png".
            QString name = side->tabText(s).simplified().replace(QLatin1Char(' '), QLatin1Char('_'));
            shoot(QStringLiteral("%1-p%2-%3.png").arg(prefix).arg(p + 1).arg(name));
        }
    }
}
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, Startup::organisationName(), Startup::applicationName(),
                                       Startup::applicationVersion());
    const QStringList args = QCoreApplication::arguments();
    // Without the output folder the program exits with 2.
    if (args.size() < 2)
        return 2;
    const QString out = args.at(1);
    const bool cameraCard = args.contains(QStringLiteral("--camera-card"));
    QDir().mkpath(out);

    // The variable points at the temporary folder before the settings and the camera list are
    // initialised. The mount lambda below creates every fake volume inside that folder.
    QTemporaryDir volumes;
    qputenv("MIRROWSCAPE_FAKE_VOLUMES", QFile::encodeName(volumes.path()));
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), nullptr);
    CameraList::getCameraList()->init();

    VMovieList movies;
    VEventList events;
    LibraryLists::install(&movies, &events);
    // The window is made the program's main widget before the modules are registered and the
    // application is initialised with it.
    auto* window = new ApplicationWindow();
    mainWidget = window;
    ProgramModules::registerWith(&application);
    int count = 0;
    const char* const* types = Startup::moduleTypes(&count);
    // If initialisation fails, the program exits with 1 before anything is shown.
    if (!application.initializeApplication(QStringLiteral("Travlen Mirrowscape"), window,
                                           QStringLiteral(":StyleSheets/stylesheet.qss"), types, count))
        return 1;
    window->init();
    window->resize(1024, 700);
    window->show();
    QTest::qWait(500);

    // Builds the whole volume under a hidden ".staging" folder and renames it to the upper-cased
    // model name only after every file is written, so the folder appears complete at once. It
    // waits 1.5 seconds, then returns the absolute root. For example, "Vizo" ends up at
    // <volumes>/VIZO with label=VIZO.
    auto mount = [&volumes](const Model& model, int movieCount) {
        const QString root = volumes.filePath(QString::fromLatin1(model.name).toUpper());
        const QString staging = volumes.filePath(QStringLiteral(".staging"));
        QDir().mkpath(staging + QStringLiteral("/DCIM/100MEDIA"));
        FakeCameraVolumes::writeBytes(staging + QStringLiteral("/volume.ini"),
                  QByteArray("label=") + QByteArray(model.name).toUpper() + "\nvid=" + model.vid + "\npid=" + model.pid
                      + "\n");
        QByteArray settings = readFile(QStringLiteral(":/firmware/") + QLatin1String(model.templateName));
        FakeCameraVolumes::writeBytes(staging + QStringLiteral("/FW_RTC.txt"), settings);
        FakeCameraVolumes::writeCardMovies(staging, movieCount);
        QDir().rename(staging, root);
        QTest::qWait(1500);
        return QDir(root).absolutePath();
    };

    if (cameraCard) {
        // The camera-card mode mounts the last model with 9 movies. It shoots once at once and
        // again after three seconds, then exits without the editor pages.
        const QString root = mount(kModels[7], 9);
        FakeCameraVolumes::selectCamera(window, root);
        shoot(out + QStringLiteral("/camera-card-scanning.png"));
        QTest::qWait(3000);
        shoot(out + QStringLiteral("/camera-card.png"));
        return 0;
    }

    // Each model is mounted without movies and its editor's two matrices are shot. The Movies view
    // is then opened again and the volume removed, with a wait, before the next model is mounted.
    for (const Model& model : kModels) {
        QString root = mount(model, 0);
        ConfigureView::setCurrentCamera(root);
        window->openMainView(MainViewConfigureCamera, nullptr, nullptr);
        QTest::qWait(500);
        auto* view = qobject_cast<ConfigureView*>(window->mainStackedWidget()->currentView());
        ConfigureCameraWidget* editor = view ? view->editor() : nullptr;
        // A current view that isn't a ConfigureView, or that has no editor, ends the run with 1.
        if (!editor)
            return 1;
        // For example, "<out>/GPS" gives pictures named "<out>/GPS-camera-…" and
        // "<out>/GPS-switch-…".
        const QString prefix = out + QLatin1Char('/') + QLatin1String(model.name);
        shootMatrix(editor->cameraSettingsMatrix(), prefix + QStringLiteral("-camera"));
        shootMatrix(editor->switchMatrix(), prefix + QStringLiteral("-switch"));
        window->openMainView(MainViewMovies, nullptr, nullptr);
        QDir(root).removeRecursively();
        QTest::qWait(1500);
    }
    return 0;
}
