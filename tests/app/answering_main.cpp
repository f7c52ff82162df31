#include <MirrowscapeApplication.h>
#include <ObjectStoreSideCarModule.h>
#include <ProgramEnding.h>
#include <Startup.h>
#include <VApplicationWindow.h>
#include <VModalResponder.h>
#include <VQuitSignals.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QMetaEnum>
#include <QThread>
#include <QWidget>

#include <cstdio>

// The program's start-up with a responder in place of the user, for process
// tests of the ends of the start-up that show a box. Every message box is
// answered with OK and every other dialog is cancelled (accepted with
// MW_ACCEPT_DIALOGS=1 in the environment); each is written to standard error
// first as "Modal box answered: <class> | <title> | <text>".
// With MW_STORE_INIT_FAILS=1 in the environment the library store module
// cannot be initialised. MW_PREFERRED_BUTTON names a button ("Yes", "Open"
// ...) that answers every message box offering it, in place of OK, and
// MW_CHOSEN_FOLDER the folder every folder dialog returns (others are
// cancelled). With MW_USER_QUIT_AFTER_MS set, the user quits that many
// milliseconds after the main window first shows: by closing the window, or
// by File > Quit when MW_USER_QUIT_BY_MENU=1. With MW_USER_QUIT_ON_FILE set
// to a path the user quits so once that file exists, and with
// MW_USER_QUIT_WHEN_IMPORTING=1 once the window imports. A message box whose
// text holds MW_SHOWN_BOX_TEXT is shown and waits as for a user, who never
// clicks it. MW_WORKER_WAIT_MS, when set, is the end's bound for the worker
// threads; MW_SIGNAL_ANSWER_MS and MW_SIGNAL_ENDING_MS, how long a signal
// may wait for the GUI thread and how long the ending it asks for may take.
// With MW_START_HOLD_FILE set to a path, the start stops once its window
// and modules are about to be made (outside any event loop), writes "The
// start is held." to standard error and goes on once that file exists.

namespace
{
class FailingStoreModule : public ObjectStoreSideCarModule
{
public:
    using ObjectStoreSideCarModule::ObjectStoreSideCarModule;
    bool init() override { return false; }
};

class AnsweringApplication : public MirrowscapeApplication
{
public:
    using MirrowscapeApplication::MirrowscapeApplication;

    VModule* instantiateModule(const char* type, QWidget* parent) override
    {
        if (!mHoldDone) {
            mHoldDone = true;
            holdTheStart();
        }
        if (type == VObjectStoreModule::kModuleType && qEnvironmentVariableIntValue("MW_STORE_INIT_FAILS") == 1)
            return new FailingStoreModule(moduleManager(), parent);
        return MirrowscapeApplication::instantiateModule(type, parent);
    }

private:
    // The GUI thread waits here, outside any event loop, for the test's
    // go-ahead (at most a minute).
    static void holdTheStart()
    {
        const QString file = qEnvironmentVariable("MW_START_HOLD_FILE");
        if (file.isEmpty())
            return;
        std::fputs("The start is held.\n", stderr);
        std::fflush(stderr);
        QElapsedTimer held;
        held.start();
        while (!QFileInfo::exists(file) && held.elapsed() < 60000)
            QThread::msleep(5);
    }

    bool mHoldDone = false;
};

// The user's quit, once the main window has shown.
class UserQuit : public QObject
{
public:
    using QObject::QObject;

    static bool isArmed()
    {
        return qEnvironmentVariableIsSet("MW_USER_QUIT_AFTER_MS") || qEnvironmentVariableIsSet("MW_USER_QUIT_ON_FILE")
            || qEnvironmentVariableIntValue("MW_USER_QUIT_WHEN_IMPORTING") == 1;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == mainWidget && !mArmed) {
            mArmed = true;
            QWidget* window = mainWidget;
            if (qEnvironmentVariableIsSet("MW_USER_QUIT_AFTER_MS")) {
                QTimer::singleShot(qEnvironmentVariableIntValue("MW_USER_QUIT_AFTER_MS"), window,
                                   [window] { quit(window); });
                return false;
            }
            // Looked at as a user would, while the program's events run.
            auto* poll = new QTimer(window);
            const QString file = qEnvironmentVariable("MW_USER_QUIT_ON_FILE");
            QObject::connect(poll, &QTimer::timeout, window, [window, poll, file] {
                auto* appWindow = qobject_cast<VApplicationWindow*>(window);
                const bool now = file.isEmpty() ? appWindow && appWindow->isImporting() : QFileInfo::exists(file);
                if (!now)
                    return;
                poll->stop();
                quit(window);
            });
            poll->start(10);
        }
        return false;
    }

    static void quit(QWidget* window)
    {
        std::fputs("The user quits.\n", stderr);
        std::fflush(stderr);
        auto* quit = window->findChild<QAction*>(QStringLiteral("actionQuit"));
        if (qEnvironmentVariableIntValue("MW_USER_QUIT_BY_MENU") == 1 && quit)
            quit->trigger();
        else
            window->close();
    }

private:
    bool mArmed = false;
};

int answer(const VModalResponder::Request& request)
{
    const QString line =
        QStringLiteral("Modal box answered: %1 | %2 | %3\n").arg(request.kind, request.title, request.text);
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
    if (request.kind == QLatin1String("QMessageBox")) {
        const QString shown = qEnvironmentVariable("MW_SHOWN_BOX_TEXT");
        auto* shownBox = qobject_cast<QMessageBox*>(request.dialog);
        if (!shown.isEmpty() && shownBox && request.text.contains(shown))
            return shownBox->exec();
        const QByteArray preferred = qgetenv("MW_PREFERRED_BUTTON");
        const QMetaEnum buttons =
            QMessageBox::staticMetaObject.enumerator(QMessageBox::staticMetaObject.indexOfEnumerator("StandardButtons"));
        bool known = false;
        const int button = preferred.isEmpty() ? 0 : buttons.keyToValue(preferred.constData(), &known);
        auto* box = qobject_cast<QMessageBox*>(request.dialog);
        if (known && box && (box->standardButtons() & QMessageBox::StandardButton(button)))
            return button;
        return QMessageBox::Ok;
    }
    return qEnvironmentVariableIntValue("MW_ACCEPT_DIALOGS") == 1 ? QDialog::Accepted : QDialog::Rejected;
}
} // namespace

int main(int argc, char* argv[])
{
    // As the program's own main() does.
    Startup::installQuitSignals(argc, argv);
    app = nullptr;
    travlenApp = nullptr;
    mirrowscapeApp = nullptr;
    mainWidget = nullptr;
    VModalResponder::setResponder(answer);
    VModalResponder::setFileResponder([](const VModalResponder::FileRequest& request) {
        const QString folder = qEnvironmentVariable("MW_CHOSEN_FOLDER");
        std::fputs(QStringLiteral("File dialog answered: %1 | %2\n").arg(request.caption, folder).toUtf8().constData(),
                   stderr);
        std::fflush(stderr);
        if (request.kind == VModalResponder::ExistingDirectory && !folder.isEmpty())
            return QStringList{folder};
        return QStringList();
    });
    auto* application = new AnsweringApplication(argc, argv, Startup::organisationName(), Startup::applicationName(),
                                                 Startup::applicationVersion());
    if (qEnvironmentVariableIsSet("MW_WORKER_WAIT_MS"))
        ProgramEnding::setWorkerWaitForTesting(qEnvironmentVariableIntValue("MW_WORKER_WAIT_MS"));
    // How long a signal may wait for the GUI thread, and an ending it asked
    // for (or came during) may take, when set.
    VQuitSignals::setBoundsForTesting(qEnvironmentVariableIntValue("MW_SIGNAL_ANSWER_MS"),
                                      qEnvironmentVariableIntValue("MW_SIGNAL_ENDING_MS"));
    if (UserQuit::isArmed())
        application->installEventFilter(new UserQuit(application));
    return ProgramEnding::finish(application, Startup::run(application));
}
