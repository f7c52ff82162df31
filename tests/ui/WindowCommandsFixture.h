#pragma once

// The program's main window over a library of the test's own, for the tests
// of the window's commands: its settings, its answered and recorded boxes
// and dialogs, and the selection in its Movies view.

#include <ApplicationWindow.h>
#include <LibraryLists.h>
#include <MainStackedWidget.h>
#include <MovieListView.h>
#include <MovieView.h>
#include <HeldUploadTask.h>
#include <UploadModule.h>
#include <VApplication.h>
#include <VAppSettings.h>
#include <VEventList.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectListModel.h>
#include <AuthenticationModule.h>
#include <VUser.h>

#include <QDir>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace WindowTest
{
// Application settings of the given lines ("key=value") for the scope's life.
// Shared: they are the program's shared settings file, found where the
// program looks for it (beside the program), which the preferences'
// settings page shows and saves.
struct AppSettings
{
    explicit AppSettings(const QStringList& lines, bool shared = false)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        QFile file(dir.filePath(shared ? QStringLiteral("bin/travlenSettings.ini") : QStringLiteral("app.ini")));
        if (file.open(QIODevice::WriteOnly))
            file.write("[General]\n" + lines.join(QLatin1Char('\n')).toUtf8() + "\n");
        file.close();
        VAppSettings::resetForTesting();
        if (shared) {
            VAppSettings::setProgramDirPathForTesting(dir.filePath(QStringLiteral("bin")));
            VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), nullptr);
        } else {
            VAppSettings::initApplicationSettings(QString(), file.fileName(), nullptr);
        }
    }
    ~AppSettings() { VAppSettings::resetForTesting(); }
    QTemporaryDir dir;
};

// A box or dialog the window ran: its class, title and text, and for a
// message box its picture: the standard icon and the picture's size (the
// stop picture is 50 by 50 without a standard icon).
struct Asked
{
    QString kind;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QSize picture;
};

// The window, initialised over the lists (filled before), as the program's
// one main window. Every box and dialog is answered with `answer` (or by
// `respond` when set) and recorded.
struct Window
{
    Window(VMovieList* movies, VEventList* events, const QStringList& settings = QStringList(),
           bool sharedSettings = false)
        : appSettings(settings, sharedSettings), previous(mainWidget), upload(&manager, nullptr),
          authentication(&manager, nullptr, QStringLiteral("Travlen Mirrowscape"))
    {
        LibraryLists::install(movies, events);
        window = new ApplicationWindow();
        mainWidget = window;
        // Sign-ins answer from the credentials the test gives the account.
        authentication.setAnswerFromStoredCredentials(true);
        user.setAuthenticationModule(&authentication);
        window->setUser(&user);
        window->setUploadModule(&upload);
        upload.setUser(&user);
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            Asked entry{request.kind, request.title, request.text};
            if (auto* box = qobject_cast<QMessageBox*>(request.dialog)) {
                entry.icon = box->icon();
                entry.picture = box->iconPixmap().size();
            }
            asked.append(entry);
            return respond ? respond(request) : answer;
        });
        // A running upload holds the queue: uploads handed over stay pending.
        heldUpload = HeldUploadTask::hold(upload.taskList());
        window->init();
    }
    ~Window()
    {
        VModalResponder::clearResponder();
        VModalResponder::clearFileResponder();
        delete window;
        LibraryLists::install(nullptr, nullptr);
        mainWidget = previous;
    }

    // The files of the uploads queued behind the held one, in queue order.
    QStringList queuedPaths() const
    {
        QStringList paths;
        for (int i = 0; i < upload.taskList()->size(); ++i) {
            UploadTask* task = upload.taskList()->at(i);
            if (task != heldUpload)
                paths.append(task->sourceFilePath());
        }
        return paths;
    }

    // The kinds asked, in order.
    QStringList kinds() const
    {
        QStringList list;
        for (const Asked& entry : asked)
            list.append(entry.kind);
        return list;
    }

    // Selects exactly these movies in the Movies view.
    void selectMovies(const QList<VMovie*>& movies)
    {
        window->openMainView(MainViewMovies, nullptr, nullptr);
        auto* view = qobject_cast<MovieView*>(window->mainStackedWidget()->currentView());
        QVERIFY(view);
        VObjectListModel* model = view->grid()->objectModel();
        QItemSelectionModel* selection = view->grid()->selectionModel();
        selection->clearSelection();
        int selected = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (movies.contains(qobject_cast<VMovie*>(model->objectAt(row)))) {
                selection->select(model->index(row, 0), QItemSelectionModel::Select);
                ++selected;
            }
        }
        QCOMPARE(selected, movies.size());
    }

    // The movies the window's commands act on, in the view's order.
    QList<VObject*> selection() const
    {
        QList<VObject*> objects;
        window->mainStackedWidget()->selectedObjects(objects, kObjectType_Movie);
        return objects;
    }

    AppSettings appSettings;
    QWidget* previous;
    VModuleManager manager;
    UploadModule upload;
    AuthenticationModule authentication;
    VUser user;
    ApplicationWindow* window = nullptr;
    HeldUploadTask* heldUpload = nullptr;
    QList<Asked> asked;
    int answer = QMessageBox::Yes;
    std::function<int(const VModalResponder::Request&)> respond;
};
} // namespace WindowTest
