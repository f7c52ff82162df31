// Shows the GPS editor for a movie given as the first argument; with a second
// argument (a file name) saves a picture of the window and quits.
#include <GPSEditorDialog.h>
#include <VApplication.h>
#include <VMovie.h>

#include <QTimer>

int main(int argc, char* argv[])
{
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    VMovie movie;
    if (!movie.load(args.at(1)))
        return 1;
    auto* dialog = new GPSEditorDialog();
    dialog->show();
    dialog->init(&movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::ImportMode);
    if (args.size() > 2) {
        QTimer::singleShot(1500, [dialog, &args]() {
            dialog->grab().save(args.at(2));
            QCoreApplication::quit();
        });
    }
    return application.exec();
}
