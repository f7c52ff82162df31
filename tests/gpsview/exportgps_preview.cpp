// Shows the GPS export dialog for a movie with a short track, so that it can
// be looked at (for example under xvfb-run with a screenshot).
//   exportgps_preview [movie file name] [seconds before quitting] [picture of the screen] [empty-name]
// With "empty-name" the file name is cleared and Export pressed, so the
// picture shows the refusal.
#include <ExportGpsDialog.h>
#include <MwTestSupport.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VStringUtils.h>
#include <VGpsTrack.h>
#include <VMovie.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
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
    const int ms = args.size() > 2 ? int(args.at(2).toDouble() * 1000) : -1;
    const QString shot = args.value(3);
    if (args.value(4) == QLatin1String("empty-name")) {
        QTimer::singleShot(qMax(0, ms - 1000), &dialog, [&dialog]() {
            dialog.findChild<QLineEdit*>(QStringLiteral("mFileNameEdit"))->clear();
            emit dialog.findChild<QPushButton*>(QStringLiteral("mExportButton"))->released();
        });
    }
    if (ms >= 0) {
        QTimer::singleShot(ms, &app, [shot]() {
            if (!shot.isEmpty())
                QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
            QCoreApplication::exit(0);
        });
    }
    return app.exec();
}
