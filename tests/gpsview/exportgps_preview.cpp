// Shows the GPS export dialog for a movie with a short track, so that it can
// be looked at (for example under xvfb-run with a screenshot).
//   exportgps_preview [movie file name] [seconds before quitting]
#include <ExportGpsDialog.h>
#include <MwTestSupport.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VStringUtils.h>
#include <VGpsTrack.h>
#include <VMovie.h>

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    MwTest::setApplicationIdentity();
    // The program's built-in style sheet and the upload window's, which names
    // a label as this dialog does.
    mwInitCoreResources();
    app.setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/StyleSheets/stylesheet.qss"))
                      + UploadModule(nullptr, nullptr).styleSheet());
    const QStringList args = app.arguments();
    VMovie movie;
    movie.setPath(args.size() > 1 ? args.at(1) : QStringLiteral("/tmp/FILE0001.MOV"), false);
    movie.setName(QStringLiteral("Morning ride"));
    VGpsData fix;
    fix.setLatitude(47.0);
    fix.setLongitude(8.0);
    fix.setStatusValid(true);
    movie.gpsTrack(true)->append(fix);

    ExportGpsDialog dialog(QStringLiteral("Travlen"), &movie);
    dialog.show();
    if (args.size() > 2)
        QTimer::singleShot(int(args.at(2).toDouble() * 1000), &app, &QApplication::quit);
    return app.exec();
}
