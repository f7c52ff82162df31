// Shows the GPS editor for a movie given as the first argument; a GPS file
// given as the third argument is imported once the help is closed. With a
// second argument (a file name) saves a picture of the help (the name with
// "-help" before its suffix) and one of the window, and quits. A fourth
// argument unlocks the GPS and drags the track scrubber to that many
// milliseconds of the track ("end" for its end); a fifth argument "lock"
// locks it again there, "save" locks and presses Save, and the picture is
// then one of the whole screen, with the box the save shows.
#include <GPSEditorDialog.h>
#include <ScrubberSlider.h>
#include <ScrubberWidget.h>
#include <VApplication.h>
#include <VModalResponder.h>
#include <VMovie.h>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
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
    const QString shot = args.value(2);
    if (!shot.isEmpty()) {
        // The help opens modally inside init.
        QTimer::singleShot(1500, [shot]() {
            auto* help = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!help)
                return;
            const QFileInfo file(shot);
            help->grab().save(file.dir().filePath(file.completeBaseName() + "-help." + file.suffix()));
            help->accept();
        });
    }
    auto* dialog = new GPSEditorDialog();
    dialog->show();
    dialog->init(&movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::ImportMode);
    const QString gpsFile = args.value(3);
    if (!gpsFile.isEmpty()) {
        VModalResponder::setFileResponder([gpsFile](const VModalResponder::FileRequest&) { return QStringList{gpsFile}; });
        QMetaObject::invokeMethod(dialog, "onBrowseButton");
        VModalResponder::clearFileResponder();
    }
    const QString dragTo = args.value(4);
    if (!dragTo.isEmpty() && dialog->mapScrubber()) {
        dialog->form().syncButton->click();
        ScrubberWidget* track = dialog->mapScrubber();
        ScrubberSlider* slider = track->mScrubberSlider;
        QSignalSpy moved(track, &ScrubberWidget::currentPointMovedSignal);
        const qint64 wanted = dragTo == QLatin1String("end") ? track->totalTime() : dragTo.toLongLong();
        emit slider->sliderPressed();
        int units = slider->minimum();
        do {
            emit slider->sliderMoved(units);
        } while (!moved.isEmpty() && moved.last().first().toLongLong() < wanted && ++units <= slider->maximum());
        emit slider->sliderReleased();
        emit slider->valueChanged(qMin(units, slider->maximum()));
        if (!args.value(5).isEmpty())
            dialog->form().syncButton->click();
    }
    if (args.value(5) == QLatin1String("save") && !shot.isEmpty()) {
        QTimer::singleShot(2500, [shot]() {
            QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(2000, dialog, [dialog]() { dialog->form().saveButton->click(); });
        return application.exec();
    }
    if (!shot.isEmpty()) {
        QTimer::singleShot(2500, [dialog, shot]() {
            dialog->grab().save(shot);
            QCoreApplication::quit();
        });
    }
    return application.exec();
}
