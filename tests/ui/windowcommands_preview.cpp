// Shows the main window's track listing of the movie given as the first
// argument, over a library of that one movie; with a second argument (a file
// name) saves a picture of the screen while the box is up and quits. With
// "online-help" as the third argument it shows what "Online Help" does
// where no web browser can be started instead. With "player-back" it plays
// the movie, goes back to the list and shows the Edit menu.
#include <ApplicationWindow.h>
#include <LibraryLists.h>
#include <MainStackedWidget.h>
#include <MovieListView.h>
#include <MovieView.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VEventList.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectListModel.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

int main(int argc, char* argv[])
{
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), nullptr);
    VMovieList movies;
    VEventList events;
    auto* movie = new VMovie;
    if (!movie->load(args.at(1)))
        return 1;
    movie->setUid(QStringLiteral("preview"));
    movies.append(movie, false);
    LibraryLists::install(&movies, &events);
    ApplicationWindow window;
    mainWidget = &window;
    window.init();
    auto* view = qobject_cast<MovieView*>(window.mainStackedWidget()->currentView());
    if (!view || view->grid()->objectModel()->rowCount() != 1)
        return 1;
    view->grid()->selectionModel()->select(view->grid()->objectModel()->index(0, 0), QItemSelectionModel::Select);
    if (args.size() > 2) {
        QTimer::singleShot(2000, [&args]() {
            QGuiApplication::primaryScreen()->grabWindow(0).save(args.at(2));
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
            QCoreApplication::quit();
        });
    }
    if (args.value(3) == QLatin1String("online-help")) {
        // No program to find, none named: no browser can start.
        qputenv("PATH", "/nonexistent");
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        QAction* help = window.findChild<QAction*>(QStringLiteral("actionOnlineSupport"));
        if (!help)
            return 1;
        QTimer::singleShot(500, help, &QAction::trigger);
    } else if (args.value(3) == QLatin1String("player-back")) {
        QTimer::singleShot(300, window.ui().action_Play, &QAction::trigger);
        QTimer::singleShot(800, &window, &ApplicationWindow::openPreviousView);
        QTimer::singleShot(1300, &window, [&window]() {
            QMenu* edit = window.ui().menuEdit;
            edit->popup(window.menuBar()->mapToGlobal(window.menuBar()->actionGeometry(edit->menuAction()).bottomLeft()));
        });
    } else {
        QTimer::singleShot(500, &window, &ApplicationWindow::onListMovieTracks);
    }
    return application.exec();
}
