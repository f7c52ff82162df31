// Opens an information editor on a fixture library with the loopback map
// services: "movie" (a movie with a GPS track and a description), "movies"
// (three, paging) or "event" as the first argument. With a second argument
// (a file name) saves a picture of the editor once the map has drawn, and
// quits; otherwise runs until the editor closes. A third argument is typed
// into the movie's emptied description, as keys, before the picture.
#include "InformationEditorFixture.h"

#include <EventInformationDialog.h>
#include <MapWindowModule.h>
#include <MovieInformationDialog.h>
#include <ThumbnailPickerModule.h>

#include <HashTextEdit.h>
#include <VAppSettings.h>
#include <VStringUtils.h>

#include <QTest>
#include <QTimer>

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    ProgramModules::registerWith(&application);
    const QStringList args = QCoreApplication::arguments();
    const QString kind = args.value(1, QStringLiteral("movie"));
    const QString shot = args.value(2);
    const QString typed = args.value(3);

    // The built-in style sheet and the module style sheets the program
    // gathers at start-up.
    mwInitCoreResources();
    application.setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/StyleSheets/stylesheet.qss"))
                              + ThumbnailPickerModule(nullptr, nullptr).styleSheet()
                              + MapWindowModule(nullptr, nullptr).styleSheet());
    MapTest::Services services;
    // A stand-in main window, for the editor's placement beside it.
    QWidget window;
    window.setObjectName(QStringLiteral("Travlen_MainWindow"));
    window.setWindowTitle(QStringLiteral("Travlen Mirrowscape"));
    window.setGeometry(20, 20, 1200, 900);
    window.show();
    EditorTest::Library library;
    if (!services.ok() || !library.make(&window))
        return 1;

    VMovie* ride = library.addMovie(QStringLiteral("Morning ride"), true);
    VMovie* walk = library.addMovie(QStringLiteral("Walk"), false);
    VMovie* swim = library.addMovie(QStringLiteral("Swim"), false);
    if (!ride || !walk || !swim)
        return 1;
    ride->setDescription(QStringLiteral("Up the hill and down through the woods"));
    ride->setTags(QStringLiteral("bike,mud,mountain bike"));
    ride->setLocation(QStringLiteral("Black Forest"));
    walk->setLocation(QStringLiteral("Seattle"));

    InformationDialog* editor = nullptr;
    if (kind == QLatin1String("event")) {
        VEvent* event = EditorTest::Library::addEvent({ride, walk, swim});
        if (!event)
            return 1;
        event->setName(QString());
        event->setCreatedOn(QDateTime(QDate(2012, 6, 5), QTime(9, 30)));
        event->setTags(QStringLiteral("summer, family"));
        event->setLocation(QStringLiteral("Freiburg"));
        auto* events = new EventInformationDialog(false, nullptr);
        events->setEvents({event, event});
        editor = events;
    } else {
        auto* movies = new MovieInformationDialog(false, nullptr);
        if (kind == QLatin1String("movies"))
            movies->setMovies({walk, ride, swim});
        else
            movies->setMovies({ride});
        movies->readSettings();
        editor = movies;
    }
    if (!typed.isEmpty()) {
        if (auto* movies = qobject_cast<MovieInformationDialog*>(editor)) {
            QTimer::singleShot(1000, movies, [movies, typed]() {
                HashTextEdit* edit = movies->form.mDescriptionEdit;
                edit->setText(QString());
                movies->form.mInfoTitleEdit->setFocus();
                QCoreApplication::processEvents();
                edit->setFocus();
                QTest::keyClicks(edit, typed);
            });
        }
    }
    if (!shot.isEmpty()) {
        QTimer::singleShot(4000, editor, [editor, shot]() {
            editor->grab().save(shot);
            QCoreApplication::quit();
        });
        editor->show();
        return application.exec();
    }
    return VModalResponder::exec(*editor);
}
