#pragma once

#include <AbstractSharingService.h>
#include <VAccountServices.h>
#include <VModule.h>
#include <VSubView.h>

#include <QList>
#include <QPointer>
#include <QString>

class QDialog;
class VApplicationWindow;

// Signs the user in. For the maker's own service it sends the login request
// with the account's stored id and password; for a direct video service it
// asks that service's client to log in with the stored credentials. When
// credentials are missing or rejected and the caller allows it, it shows the
// own-service sign-in dialog or the video-service sign-in dialog and hands
// what the user entered there to the account. It keeps no credentials of
// its own: every operation works on the account passed to it.
//
// Results of signIn and signInToService: 0 signed in; 3 the dialog was shown
// and did not succeed; 4 no dialog allowed, or no verdict of the service;
// 5 the video service rejected the account for want of a channel (no
// dialog allowed).
//
// Every login ends with a verdict (SignInVerdict): only the service's
// explicit refusal signs the account out of that service. A login that got
// no verdict (no answer, time-out, server failure) keeps the credentials,
// records that there is no connection and shows no dialog, so that the
// caller tells the user that the service cannot be reached.
//
// Everything runs on the GUI thread; the logins wait in nested event loops
// bounded by the application value "TravlenComResponseTimeout" (seconds).
class AuthenticationModule : public VModule, public VAccountSignIn
{
    Q_OBJECT

public:
    static const char kModuleType[];
    // How long a dialog the module made itself outlives its use.
    static const int kCreatedDialogLifetimeMs = 600000;

    AuthenticationModule(VModuleManager* manager, QWidget* parent, const QString& windowTitle);
    ~AuthenticationModule() override;

    const char* type() const override { return kModuleType; }
    QString styleSheet() const override;
    // The title of every sign-in dialog the module shows.
    QString title() const { return mWindowTitle; }

    int signIn(VUser* user, bool showDialog, bool wait, SignInDialogPage_t page, bool reload) override;
    int signInToService(VUser* user, const QString& service, bool showDialog, bool wait, bool reload) override;
    // Ends the account's login that waits, own service or video site: result
    // 1, the account and the recorded connection as they were.
    void abortSignIn(VUser* user) override;

    // The own-service login: 0 accepted, 1 otherwise; records the
    // connection state and signs the own account out on a refusal.
    int doEngineAuthentication(VUser* user);
    // The direct-service login: 0 accepted, 1 rejected, no verdict or
    // cancelled, 2 no channel on the video service, 3 a service other than
    // YouTube; records the connection state, except after a cancel.
    int doServiceAuthentication(VUser* user, const QString& service);
    // 0 when the user signed in (or up) in the dialog, 1 otherwise. One
    // sign-in dialog of a kind is shown at a time: while one is shown
    // (events run while it waits), a further sign-in takes its outcome.
    // storedPasswordRefused: the dialog says that the service refused the
    // password stored for it.
    int showTravlenSignInDialog(VUser* user, SignInDialogPage_t page, bool wait, bool storedPasswordRefused = false);
    int showSignInDialog(VUser* user, const QString& service, bool wait, bool storedPasswordRefused = false);

public:
    // --- test seams ---
    // Answers every sign-in from the credentials the account holds, asking
    // no service and showing no dialog: 0 with credentials, otherwise 3 when
    // a dialog is allowed and 4 when not. For tests of the window's commands.
    void setAnswerFromStoredCredentials(bool on) { mAnswerFromStoredCredentials = on; }
    // The client the direct-service login asks in place of the YouTube
    // service's own (null: the service's own).
    void setServiceClient(AbstractSharingService* client) { mServiceClient = client; }
    // How long a dialog the module made itself lives after its use.
    void setCreatedDialogLifetime(int ms) { mCreatedDialogLifetimeMs = ms; }

private:
    struct EngineLogin;
    struct ServiceLogin;

    // How a login with the stored credentials ended.
    enum LoginOutcome_t
    {
        LoginAccepted,
        LoginRefused,       // the service refused them (they are signed out)
        LoginNoChannel,     // the video service refused the account: no channel on it
        LoginNoVerdict,     // no answer of the service's own: they stand
        LoginCancelled,     // the user's cancel ended the wait
        LoginNoCredentials, // none stored
        LoginNoClient       // a video service without a client: never asked
    };
    LoginOutcome_t engineLogin(VUser* user);
    LoginOutcome_t serviceLogin(VUser* user, const QString& service);

    // One 250 ms tick of the running own-service login.
    void onEngineAuthenticationTimeout(EngineLogin* login);
    void directServiceAuthFinished(ServiceLogin* login);
    void directServiceError(ServiceLogin* login, const QString& theError);
    // Ends the running video-service logins of user: their requests are
    // aborted and they end without a verdict, telling nothing of the
    // connection.
    void cancelServiceLogins(VUser* user);

    // The main window, when it is one.
    static VApplicationWindow* applicationWindow();
    // Waits until the dialog is no longer shown, when it still is.
    static void waitForDialog(QDialog* dialog, const char* name);
    // Shows the window's kept dialog of the type, or a new one the module
    // retires after its lifetime, opened by open(dialog); 0 when it ended
    // with a sign-in, whose values go to the account under service. While a
    // dialog of the kind is shown already, waits for its outcome instead.
    template <class Dialog, class Open>
    int runSignInDialog(VUser* user, SubViewType_t type, const char* name, const QString& service, bool wait,
                        Open open);
    // The dialog of the kind that is shown (the window's kept one, or one
    // opened here), or null.
    template <class Dialog>
    Dialog* shownSignInDialog(Dialog* kept) const;

    QString mWindowTitle;
    // The own-service logins that wait, innermost last.
    QList<EngineLogin*> mEngineLogins;
    // The sign-in dialogs whose run (opened here) has not returned yet.
    QList<QPointer<QDialog>> mOpenDialogs;
    bool mAnswerFromStoredCredentials = false;
    QPointer<AbstractSharingService> mServiceClient;
    int mCreatedDialogLifetimeMs = kCreatedDialogLifetimeMs;
    // The direct-service logins waiting, innermost last.
    QList<ServiceLogin*> mServiceLogins;
};
