#pragma once

// The concrete main window over the grid fixture's library, for the tests
// of the window's commands.

#include "LibraryGridFixture.h"

#include <ApplicationWindow.h>
#include <LibraryLists.h>
#include <HeldUploadTask.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <AuthenticationModule.h>
#include <VUser.h>

#include <QFile>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>

namespace
{
// Application settings from the given lines for the life of the scope.
struct SettingsScope
{
    explicit SettingsScope(const QStringList& lines)
    {
        if (!lines.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("app.ini")));
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[General]\n");
                file.write(lines.join(QLatin1Char('\n')).toUtf8());
                file.write("\n");
            }
        }
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QString(),
                                              lines.isEmpty() ? dir.filePath(QStringLiteral("none.ini"))
                                                              : dir.filePath(QStringLiteral("app.ini")),
                                              nullptr);
    }
    ~SettingsScope() { VAppSettings::resetForTesting(); }
    QTemporaryDir dir;
};

// The window over the fixture library, initialised, as the program's one
// main window; answered boxes are recorded.
struct WindowScope
{
    explicit WindowScope(const QStringList& settings = QStringList())
        : settingsScope(settings), previous(mainWidget), upload(&manager, nullptr),
          authentication(&manager, nullptr, QStringLiteral("Travlen Mirrowscape"))
    {
        LibraryLists::install(&library.movies, &library.events);
        window = new ApplicationWindow();
        mainWidget = window;
        // Sign-ins answer from the credentials the test gives the account.
        authentication.setAnswerFromStoredCredentials(true);
        user.setAuthenticationModule(&authentication);
        window->setUser(&user);
        window->setUploadModule(&upload);
        upload.setUser(&user);
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            asked << request.text;
            return answer;
        });
        // A running upload holds the queue: uploads handed over stay pending.
        heldUpload = HeldUploadTask::hold(upload.taskList());
        window->init();
    }
    ~WindowScope()
    {
        VModalResponder::clearResponder();
        VModalResponder::clearFileResponder();
        delete window;
        LibraryLists::install(nullptr, nullptr);
        mainWidget = previous;
    }

    SettingsScope settingsScope;
    GridTest::Library library;
    QWidget* previous;
    VModuleManager manager;
    UploadModule upload;
    AuthenticationModule authentication;
    VUser user;
    ApplicationWindow* window = nullptr;
    HeldUploadTask* heldUpload = nullptr;
    QStringList asked;
    int answer = QMessageBox::Yes;
};
} // namespace
