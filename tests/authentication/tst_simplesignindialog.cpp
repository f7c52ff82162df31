// The video-service sign-in widget and dialog, offscreen: their texts per
// service, the input check, what each answer of the account's sign-in
// shows, the connection-error box, the links and how the dialog ends.

#include "AuthTestMain.h"

#include <DirectSharingService.h>
#include <MwContrast.h>
#include <MirrowscapeApplication.h>
#include <SimpleSignInDialog.h>
#include <SimpleSignInWidget.h>
#include <VAccountServices.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VCredentialStore.h>
#include <VModalResponder.h>
#include <VStringUtils.h>
#include <VUser.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

namespace
{
// Answers every sign-in of the account with the scripted code.
class ScriptedSignIn : public VAccountSignIn
{
public:
    // Ignores every argument and returns the scripted answer; unlike signInToService it counts no
    // call and records nothing, so the tests' checks on calls and askedService only see
    // signInToService.
    int signIn(VUser*, bool, bool, SignInDialogPage_t, bool) override { return answer; }
    // Records the service, the e-mail the account holds for it at the moment of the call and
    // whether a dialog may be shown, then returns answer. With dropsConnection set, the
    // application is marked offline before returning, so the caller gets the answer together with
    // a lost connection.
    int signInToService(VUser* user, const QString& service, bool showDialog, bool, bool) override
    {
        ++calls;
        askedService = service;
        // Read from the account rather than from the edit, so askedEmail shows what the widget put
        // into the account before asking; the tests see the typed address here even when the
        // account held another one.
        askedEmail = user->email(service);
        dialogAllowed = showDialog;
        if (dropsConnection)
            VApplication::setHaveInternet(false);
        return answer;
    }
    // Left at 0, every attempt that passes the input check counts as accepted; inputCheck expects
    // widget result 0 for such rows.
    int answer = 0;
    bool dropsConnection = false; // the answer is no verdict: no connection
    // Stays 0 when the widget's own input check stops the attempt, which is how inputCheck and
    // typingMistakeIsNamedAsSuch tell that the service was never asked.
    int calls = 0;
    QString askedService;
    QString askedEmail;
    // Starts true so that serviceAnswers' check for false proves the widget passed false.
    bool dialogAllowed = true;
};

// Records the addresses handed to the desktop's browser.
class Browser : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices::setUrlHandler calls this by the name "open" with the QUrl, so it has to
    // stay a slot with this signature.
    void open(const QUrl& url) { opened << url.toString(); }

public:
    QStringList opened;
};

// Resource with the style sheet of an edit marked invalid; the tests compare an edit's whole
// styleSheet with this file's text to tell whether that field was marked.
const QString kInvalidStyle =
    QStringLiteral(":/module_authentication/resources/signInTextField_invalid.qss");
} // namespace

class TestSimpleSignInDialog : public QObject
{
    Q_OBJECT

private:
    // One instance serves the whole run, because initTestCase hands its address to the user; init
    // resets it by assignment so scripts and recorded calls do not carry over between tests.
    ScriptedSignIn mSignIn;
    Browser mBrowser;
    // Each box shown during a test, as "kind|title|text", filled by the responder of
    // restoreResponder; an empty list means no box appeared.
    QStringList mBoxes;
    // In-memory credential store, installed in initTestCase and removed again in cleanupTestCase.
    VMemoryCredentialStore mKeyring;

    // The application's user, whose sign-in module, credentials and saved preferences the tests
    // set and check.
    VUser* user() { return mirrowscapeApp->user(); }

    // The responder of the whole run: boxes are noted and answered OK.
    void restoreResponder()
    {
        // Every modal request is noted and answered Ok, so no box waits for input. Tests that
        // install their own responder call this again afterwards, or later boxes would go
        // unrecorded.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            mBoxes << request.kind + QLatin1Char('|') + request.title + QLatin1Char('|') + request.text;
            return int(QMessageBox::Ok);
        });
    }

    // Read on each call; only equality with an edit's styleSheet is used.
    static QString invalidStyle() { return VStringUtils::readStringFromFile(kInvalidStyle); }

    // Types the values and presses Sign In.
    static void signIn(SimpleSignInWidget* widget, const QString& email, const QString& password)
    {
        // The texts are set without key events, and the click runs the whole attempt before
        // returning: every test checks its results right after this call.
        widget->mSignInEmailEdit->setText(email);
        widget->mSignInPasswordEdit->setText(password);
        widget->mTravlenSignInButton->click();
    }

private slots:
    // Installs the store, makes the scripted sign-in the user's authentication module, sends http
    // and https openings to mBrowser and sets the recording responder; cleanupTestCase undoes each
    // of these.
    void initTestCase()
    {
        VCredentialStore::install(&mKeyring);
        user()->setAuthenticationModule(&mSignIn);
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &mBrowser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &mBrowser, "open");
        restoreResponder();
    }
    void init()
    {
        // Every test starts online, with a fresh script, no recorded boxes or links, and YouTube
        // signed out.
        VApplication::setHaveInternet(true);
        // Assigns over the member in place, keeping the address the user holds.
        mSignIn = ScriptedSignIn();
        mBoxes.clear();
        mBrowser.opened.clear();
        user()->signOut(QStringLiteral("YouTube"));
    }
    void cleanupTestCase()
    {
        // Undoes initTestCase; the user's module pointer is cleared before the fixture and its
        // mSignIn go away.
        VModalResponder::clearResponder();
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        user()->setAuthenticationModule(nullptr);
        VCredentialStore::install(nullptr);
    }

    void textsFollowTheService_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("body");
        // The YouTube row names a Google account in the instruction and the service in the body;
        // the Vimeo row keeps the generic body seen before setService.
        QTest::newRow("YouTube") << "YouTube" << "Sign in with your Google account email and password:"
                                 << "Sign in to start sharing your videos on YouTube.";
        QTest::newRow("Vimeo") << "Vimeo" << "Sign in with your email and password:"
                               << "Sign in to start sharing your videos.";
    }
    void textsFollowTheService()
    {
        QFETCH(QString, service);
        QFETCH(QString, instruction);
        QFETCH(QString, body);
        SimpleSignInDialog dialog;
        QCOMPARE(dialog.ui().mFteTitleText->text(), QStringLiteral("SIGN IN"));
        // Before setService the body has the generic text; afterwards it follows the service while
        // the title stays the same.
        QCOMPARE(dialog.ui().mFteBody1Text->text(), QStringLiteral("Sign in to start sharing your videos."));
        dialog.setService(service);
        SimpleSignInWidget* widget = dialog.ui().mSignInRegisterWidget;
        QCOMPARE(widget->mSigninInstructionsLabel->text(), instruction);
        QCOMPARE(dialog.ui().mFteBody1Text->text(), body);
        QCOMPARE(dialog.ui().mFteTitleText->text(), QStringLiteral("SIGN IN"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Sign in"));
        // The same picture whatever the service.
        QVERIFY(!dialog.ui().label->pixmap(Qt::ReturnByValue).isNull());
        // Before any attempt the error is hidden and Sign In is the default button, so Enter
        // presses it.
        QVERIFY(widget->mSignInErrorLabel->isHidden());
        QVERIFY(widget->mTravlenSignInButton->isDefault());
        // Start values of the two results: the dialog's 4, the widget's 3. Later tests see the
        // widget at 0 after acceptance and 3 otherwise, and the dialog at 0 after acceptance and 4
        // after Cancel.
        QCOMPARE(dialog.result(), 4);
        QCOMPARE(widget->result(), 3);
        QCOMPARE(int(dialog.type()), int(SubViewSimpleSignIn));
        QVERIFY(dialog.destroyAfterClosed());
        QVERIFY(!dialog.isQDialogExtended());
    }

    // The input check stops at its first failure; what passes goes to the
    // account's sign-in (here accepted).
    void inputCheck_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("emailMarked");
        QTest::addColumn<bool>("passwordMarked");
        // Rows up to "5 characters" must fail with the given text and mark only the named field;
        // the last three pass. E-mail checks come before password checks.
        const QString invalid = QStringLiteral("Please enter a valid email address.");
        // Both fields are empty, yet only the e-mail message and mark appear, because the check
        // stops at its first failure.
        QTest::newRow("all empty") << "" << "" << "Please enter an email address." << true << false;
        QTest::newRow("no dot in the domain") << "ann@example" << "secret1" << invalid << true << false;
        QTest::newRow("one-letter ending") << "ann@example.c" << "secret1" << invalid << true << false;
        // Bounds of the domain ending: "c" (1 letter) and this 21-letter ending fail, while "io"
        // (2) and the 20-letter ending of the last row pass.
        QTest::newRow("21-letter ending") << "ann@example.abcdefghijklmnopqrstu" << "secret1" << invalid << true << false;
        // A blank at either end of the address is not trimmed; it fails the check.
        QTest::newRow("leading blank") << " ann@example.org" << "secret1" << invalid << true << false;
        QTest::newRow("trailing blank") << "ann@example.org " << "secret1" << invalid << true << false;
        QTest::newRow("leading dot") << ".ann@example.org" << "secret1" << invalid << true << false;
        QTest::newRow("leading percent") << "%ann@example.org" << "secret1" << invalid << true << false;
        QTest::newRow("leading plus") << "+ann@example.org" << "secret1" << invalid << true << false;
        QTest::newRow("leading hyphen") << "-ann@example.org" << "secret1" << invalid << true << false;
        QTest::newRow("no password") << "ann@example.org" << "" << "Please choose a password." << false << true;
        QTest::newRow("5 characters") << "ann@example.org" << "12345"
                                       << "A password must be at least 6 characters." << false << true;
        // Six characters is the shortest password that passes.
        QTest::newRow("6 characters") << "ann@example.org" << "123456" << "" << false << false;
        QTest::newRow("two-letter ending") << "a.b-c@mail.example.io" << "secret1" << "" << false << false;
        QTest::newRow("20-letter ending") << "ann@example.abcdefghijklmnopqrst" << "secret1" << "" << false << false;
    }
    void inputCheck()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(bool, emailMarked);
        QFETCH(bool, passwordMarked);
        SimpleSignInWidget widget;
        widget.setService(QStringLiteral("YouTube"));
        signIn(&widget, email, password);
        // A message means the service was never asked; an empty expected text means exactly one
        // call and widget result 0 from the default answer.
        QCOMPARE(mSignIn.calls, text.isEmpty() ? 1 : 0);
        QCOMPARE(widget.mSignInErrorLabel->isHidden(), text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(widget.mSignInErrorLabel->text(), text);
        QCOMPARE(widget.mSignInEmailEdit->styleSheet() == invalidStyle(), emailMarked);
        QCOMPARE(widget.mSignInPasswordEdit->styleSheet() == invalidStyle(), passwordMarked);
        QCOMPARE(widget.result(), text.isEmpty() ? 0 : 3);
        // Input mistakes are shown only inline, never in a box.
        QVERIFY(mBoxes.isEmpty());
    }

    // What each answer of the account's sign-in shows.
    void serviceAnswers_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("emailMarked");
        QTest::addColumn<bool>("passwordMarked");
        // For YouTube, answers 1 and 4 give the same not-recognized text and mark both fields; 2
        // gives the connect text without marks; 3 shows nothing; 5 marks only the e-mail. A
        // service name without its own texts falls back to "the video service".
        const QString youTubeRefused = QStringLiteral("The email and password were not recognized by YouTube.");
        QTest::newRow("YouTube 1") << "YouTube" << 1 << youTubeRefused << true << true;
        QTest::newRow("YouTube 4") << "YouTube" << 4 << youTubeRefused << true << true;
        QTest::newRow("YouTube 2") << "YouTube" << 2 << "Unable to connect to YouTube" << false << false;
        QTest::newRow("YouTube 3") << "YouTube" << 3 << "" << false << false;
        QTest::newRow("YouTube 5") << "YouTube" << 5
                                   << "The YouTube account is not linked to a Google account or needs a channel."
                                   << true << false;
        QTest::newRow("Vimeo 4") << "Vimeo" << 4 << "The email and password were not recognized by Viemeo." << true
                                 << true;
        QTest::newRow("Vimeo 2") << "Vimeo" << 2 << "Unable to connect to Vimeo" << false << false;
        QTest::newRow("Vimeo 5") << "Vimeo" << 5
                                 << "The email and password are valid, but not linked to a video service." << true
                                 << false;
        QTest::newRow("other 4") << "Clipsite" << 4
                                 << "The email and password were not recognized by the video service." << true << true;
        QTest::newRow("other 2") << "Clipsite" << 2 << "Unable to connect to the video service" << false << false;
    }
    void serviceAnswers()
    {
        QFETCH(QString, service);
        QFETCH(int, answer);
        QFETCH(QString, text);
        QFETCH(bool, emailMarked);
        QFETCH(bool, passwordMarked);
        // Set before the widget is made and the attempt runs; init has reset the rest of the
        // script.
        mSignIn.answer = answer;
        SimpleSignInWidget widget;
        widget.setService(service);
        QSignalSpy success(&widget, &SimpleSignInWidget::signInRegisterSuccess);
        signIn(&widget, QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
        QCOMPARE(mSignIn.askedService, service);
        QCOMPARE(mSignIn.askedEmail, QStringLiteral("ann@example.org"));
        // The widget asks the account for its sign-in with showDialog false.
        QVERIFY(!mSignIn.dialogAllowed);
        // None of these answers is a success: no success signal, and the widget result stays 3.
        QCOMPARE(success.size(), 0);
        QCOMPARE(widget.result(), 3);
        QCOMPARE(widget.mSignInErrorLabel->isHidden(), text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(widget.mSignInErrorLabel->text(), text);
        QCOMPARE(widget.mSignInEmailEdit->styleSheet() == invalidStyle(), emailMarked);
        QCOMPARE(widget.mSignInPasswordEdit->styleSheet() == invalidStyle(), passwordMarked);
        // Without a message the spinner keeps running.
        QCOMPARE(widget.mSignInSpinnerWidget->isSpinning(), text.isEmpty());
        // The button is usable again after each answer.
        QVERIFY(widget.mTravlenSignInButton->isEnabled());
        QVERIFY(mBoxes.isEmpty());
    }

    // The account's credentials for the service change only on the
    // service's verdict: a sign-in without one leaves those it held.
    void theAccountChangesOnlyOnAVerdict_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("dropsConnection");
        QTest::addColumn<QString>("password"); // what the account holds afterwards
        // Acceptance replaces the held password with the typed one; a refusal, and a refusal
        // during which the connection drops, both keep the held one.
        QTest::newRow("accepted") << 0 << false << "typed-Pw-2";
        QTest::newRow("refused") << 4 << false << "held-Pw-1";
        QTest::newRow("no verdict") << 4 << true << "held-Pw-1";
    }
    void theAccountChangesOnlyOnAVerdict()
    {
        QFETCH(int, answer);
        QFETCH(bool, dropsConnection);
        QFETCH(QString, password);
        const QString youTube = QStringLiteral("YouTube");
        user()->setCredentials(QString(), QString(), QStringLiteral("held@example.org"), QStringLiteral("held-Pw-1"),
                               youTube);
        // Saved first, so the reread below tells whether the attempt itself wrote anything.
        QVERIFY(user()->savePreferences());
        mSignIn.answer = answer;
        mSignIn.dropsConnection = dropsConnection;
        SimpleSignInWidget widget;
        widget.setService(youTube);
        signIn(&widget, QStringLiteral("typed@example.org"), QStringLiteral("typed-Pw-2"));
        // The service was asked with the typed address although the account held another, so the
        // typed values go into the account before asking and the held ones must come back after a
        // refusal.
        QCOMPARE(mSignIn.askedEmail, QStringLiteral("typed@example.org"));
        QCOMPARE(user()->password(youTube), password);
        // A fresh VUser loaded from the saved preferences shows what was stored, not only the live
        // account's state.
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QCOMPARE(reread.password(youTube), password);
    }

    // An address of more than 40 characters reaches the sign-in whole.
    void longAddressIsTakenWhole()
    {
        // 48 letters plus "@example.org" (12 characters) makes 60, above 40 and within the edit's
        // limit of 254.
        const QString address = QString(48, QLatin1Char('l')) + QStringLiteral("@example.org");
        SimpleSignInWidget widget;
        widget.setService(QStringLiteral("YouTube"));
        QCOMPARE(widget.mSignInEmailEdit->maxLength(), 254);
        // Typed as key events, one per character, as a user would enter it.
        QTest::keyClicks(widget.mSignInEmailEdit, address);
        widget.mSignInPasswordEdit->setText(QStringLiteral("secret1"));
        widget.mTravlenSignInButton->click();
        QCOMPARE(mSignIn.askedEmail, address);
        // The widget's email() also returns all 60 characters.
        QCOMPARE(widget.email(), address);
        QCOMPARE(widget.result(), 0);
    }

    // A key press or focus change into either edit clears the error.
    void errorClearsOnKeyOrFocus_data()
    {
        QTest::addColumn<bool>("key");
        QTest::addColumn<bool>("inEmail");
        // One row sends a key to the e-mail edit, the other focus to the password edit, so both
        // kinds of event and both edits are covered.
        QTest::newRow("key in the e-mail") << true << true;
        QTest::newRow("focus into the password") << false << false;
    }
    void errorClearsOnKeyOrFocus()
    {
        QFETCH(bool, key);
        QFETCH(bool, inEmail);
        // Answer 4 shows the not-recognized text and marks both fields, as serviceAnswers checks,
        // giving something to clear.
        mSignIn.answer = 4;
        SimpleSignInWidget widget;
        widget.setService(QStringLiteral("YouTube"));
        signIn(&widget, QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
        QVERIFY(!widget.mSignInErrorLabel->isHidden());
        QLineEdit* edit = inEmail ? widget.mSignInEmailEdit : widget.mSignInPasswordEdit;
        if (key) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(edit, &press);
        } else {
            // Sent directly, the focus event reaches the edit whether or not the window is active.
            QFocusEvent focus(QEvent::FocusIn);
            QCoreApplication::sendEvent(edit, &focus);
        }
        QVERIFY(widget.mSignInErrorLabel->isHidden());
        const QString normal =
            VStringUtils::readStringFromFile(QStringLiteral(":/module_authentication/resources/signInTextField_normal.qss"));
        // Clearing restores the normal style on both edits, not only the one that got the event,
        // and stops the spinner.
        QCOMPARE(widget.mSignInEmailEdit->styleSheet(), normal);
        QCOMPARE(widget.mSignInPasswordEdit->styleSheet(), normal);
        QVERIFY(!widget.mSignInSpinnerWidget->isSpinning());
    }

    // A sign-in that went out while no connection is recorded (or that
    // found none) brings the box and nothing inline.
    void noConnectionBringsTheBox_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("online"); // before the attempt
        // "refused" is offline before the attempt; "no answer" starts online and the scripted
        // sign-in drops the connection during the call. Both must give the same single box.
        QTest::newRow("refused") << "ann@example.org" << 4 << false;
        QTest::newRow("no answer") << "ann@example.org" << 4 << true;
    }
    void noConnectionBringsTheBox()
    {
        QFETCH(QString, email);
        QFETCH(int, answer);
        QFETCH(bool, online);
        VApplication::setHaveInternet(online);
        mSignIn.answer = answer;
        // The connection is dropped only in the row that starts online, so each row reaches the
        // offline state one way.
        mSignIn.dropsConnection = online;
        SimpleSignInWidget widget;
        widget.setService(QStringLiteral("YouTube"));
        signIn(&widget, email, QStringLiteral("secret1"));
        // Exactly one box, with this kind, title and text, in the form restoreResponder records.
        QCOMPARE(mBoxes, QStringList{QStringLiteral("QMessageBox|Connection error|No internet connection is detected, "
                                                    "please verify your connectivity and try again.")});
        QVERIFY(widget.mSignInErrorLabel->isHidden());
        // An empty styleSheet means the edits were neither marked nor set to the normal style.
        QVERIFY(widget.mSignInEmailEdit->styleSheet().isEmpty());
        QVERIFY(widget.mSignInPasswordEdit->styleSheet().isEmpty());
        QVERIFY(!widget.mSignInSpinnerWidget->isSpinning());
    }

    // A typing mistake is named as such, under its field, and nothing is
    // asked of the service, whether the connection was never checked or is
    // known to be missing.
    void typingMistakeIsNamedAsSuch_data()
    {
        // Kept as int for the data column and cast back to InternetState_t when the test runs.
        QTest::addColumn<int>("connection");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        const struct
        {
            const char* name;
            int state;
        } states[] = {{"never checked", VApplication::InternetUnknown}, {"offline", VApplication::InternetMissing}};
        for (const auto& state : states) {
            QTest::addRow("empty e-mail, %s", state.name) << state.state << "" << "secret1"
                                                           << "Please enter an email address.";
            QTest::addRow("e-mail without @, %s", state.name) << state.state << "ann.example.org" << "secret1"
                                                               << "Please enter a valid email address.";
            QTest::addRow("short password, %s", state.name) << state.state << "ann@example.org" << "12345"
                                                             << "A password must be at least 6 characters.";
        }
    }
    void typingMistakeIsNamedAsSuch()
    {
        QFETCH(int, connection);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, error);
        // setInternetState, unlike setHaveInternet, can set the unknown state.
        VApplication::setInternetState(VApplication::InternetState_t(connection));
        SimpleSignInWidget widget;
        widget.setService(QStringLiteral("YouTube"));
        signIn(&widget, email, password);
        // No box even when offline: the input check runs before anything looks at the connection.
        QVERIFY(mBoxes.isEmpty());
        QCOMPARE(mSignIn.calls, 0);
        QVERIFY(!widget.mSignInErrorLabel->isHidden());
        QCOMPARE(widget.mSignInErrorLabel->text(), error);
        QVERIFY(!widget.mSignInSpinnerWidget->isSpinning());
        // An input mistake leaves the recorded connection state as it was.
        QCOMPARE(int(VApplication::internetState()), connection);
    }

    // The dialog kept between openings opens with the focus in the e-mail
    // field, also after the last opening ended by Cancel.
    void reopensWithTheFocusInTheEmailField()
    {
        SimpleSignInDialog dialog;
        dialog.setService(QStringLiteral("YouTube"));
        SimpleSignInWidget* widget = dialog.ui().mSignInRegisterWidget;
        QList<QWidget*> focused;
        QList<bool> cancelChecked;
        // Stands in for the modal run: for each opening of this dialog it shows it, notes the
        // focused widget and whether Cancel is checked, then moves focus to Cancel and clicks it.
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            // Requests for anything else, such as boxes, are answered Ok without being noted.
            if (request.dialog != &dialog)
                return int(QMessageBox::Ok);
            dialog.show();
            focused << dialog.focusWidget();
            cancelChecked << dialog.ui().mPrefsCancelButton->isChecked();
            dialog.ui().mPrefsCancelButton->setFocus(Qt::TabFocusReason);
            QTest::mouseClick(dialog.ui().mPrefsCancelButton, Qt::LeftButton);
            // QDialog::result is named because the dialog's own result() gives another value (4
            // after Cancel, as cancelAfterAFailure checks).
            return dialog.QDialog::result();
        });
        // setPage opens the dialog through the responder and returns its answer, here Rejected
        // from the Cancel click.
        QCOMPARE(dialog.setPage(SimpleSignInDialog::kSignInPage), int(QDialog::Rejected));
        // The first opening leaves the focus on Cancel, so the second opening has to move it back
        // to the e-mail edit itself.
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.ui().mPrefsCancelButton));
        QCOMPARE(dialog.setPage(SimpleSignInDialog::kSignInPage), int(QDialog::Rejected));
        restoreResponder();
        QCOMPARE(focused, (QList<QWidget*>{widget->mSignInEmailEdit, widget->mSignInEmailEdit}));
        QCOMPARE(cancelChecked, (QList<bool>{false, false}));
    }

    // Opened because the service refused the stored password, the dialog
    // says so (moving into the fields leaves the text); the next opening
    // does not.
    void storedPasswordRefusedIsSaid()
    {
        SimpleSignInDialog dialog;
        dialog.setService(QStringLiteral("YouTube"));
        SimpleSignInWidget* widget = dialog.ui().mSignInRegisterWidget;
        QStringList shown;
        bool marked = false;
        // For each opening: focus into the e-mail edit and a key press there, then the shown
        // message (empty when hidden) and whether the e-mail field is marked are noted before
        // rejecting.
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            if (request.dialog != &dialog)
                return int(QMessageBox::Ok);
            dialog.show();
            QFocusEvent focusIn(QEvent::FocusIn);
            QApplication::sendEvent(widget->mSignInEmailEdit, &focusIn);
            QTest::keyClick(widget->mSignInEmailEdit, Qt::Key_A);
            shown << (widget->mSignInErrorLabel->isHidden() ? QString() : widget->mSignInErrorLabel->text());
            // Accumulates over both openings; the refused-password text never marks the e-mail
            // field.
            marked = marked || widget->mSignInEmailEdit->styleSheet() == invalidStyle();
            dialog.reject();
            return dialog.QDialog::result();
        });
        // Set once before two openings; the expected list shows the text only at the first.
        dialog.setStoredPasswordRefused(true);
        dialog.setPage(SimpleSignInDialog::kSignInPage);
        dialog.setPage(SimpleSignInDialog::kSignInPage);
        restoreResponder();
        QCOMPARE(shown, (QStringList{QStringLiteral("The stored password was refused by YouTube. Please sign in again."),
                                     QString()}));
        QVERIFY(!marked);
    }

    // The service accepts the sign-in but this computer cannot keep it:
    // the user hears so; the sign-in serves this run.
    void aSignInThatCannotBeSavedIsTold()
    {
        const QString path = VAppSettings::userCommonSettings()->fileName();
        QFile::remove(path);
        // A directory at the settings file's path makes writing the settings fail.
        QVERIFY(QDir().mkpath(path)); // the settings file cannot be written
        SimpleSignInDialog dialog;
        dialog.setService(QStringLiteral("YouTube"));
        QSignalSpy finished(&dialog, &QDialog::finished);
        signIn(dialog.ui().mSignInRegisterWidget, QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
        // Removed before the checks, so a failing check below cannot leave the directory and break
        // later saves.
        QVERIFY(QDir(path).removeRecursively());
        QCOMPARE(mBoxes.size(), 1);
        // Only the start of the box text is fixed; the whole recorded entry is printed if it does
        // not match.
        QVERIFY2(mBoxes.first().startsWith(QStringLiteral("QMessageBox|Sign-in not saved|You are signed in, but your "
                                                          "sign-in could not be saved on this computer.")),
                 qPrintable(mBoxes.first()));
        // The dialog still finishes once with result 0, as after a saved sign-in, and the account
        // keeps the e-mail for this run.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(user()->email(QStringLiteral("YouTube")), QStringLiteral("ann@example.org"));
    }

    void linksOpenTheServicePages_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        // The expected addresses come from the YouTube service object rather than being written
        // out.
        YouTubeSharingService* youTube = DirectSharingService::getYouTubeService(nullptr);
        QTest::newRow("YouTube sign-up") << "YouTube" << "#goToRegister" << youTube->registerUserLink();
        QTest::newRow("YouTube recovery") << "YouTube" << "#forgotPassword" << youTube->forgotPasswordLink();
        // Only the two known anchors open a page, and only for YouTube; every other case opens
        // nothing.
        QTest::newRow("YouTube other link") << "YouTube" << "#elsewhere" << "";
        QTest::newRow("Vimeo sign-up") << "Vimeo" << "#goToRegister" << "";
        QTest::newRow("Vimeo recovery") << "Vimeo" << "#forgotPassword" << "";
    }
    void linksOpenTheServicePages()
    {
        QFETCH(QString, service);
        QFETCH(QString, link);
        QFETCH(QString, opened);
        SimpleSignInWidget widget;
        widget.setService(service);
        // The forgot-password anchor comes from its own label, every other anchor from the
        // register label.
        QLabel* label = link == QLatin1String("#forgotPassword") ? widget.mForgotPasswordLabel : widget.mGotoRegisterLabel;
        // Emitting linkActivated stands in for a click on the link.
        emit label->linkActivated(link);
        // Openings reach mBrowser through the handlers set in initTestCase; at most one is
        // expected.
        QCOMPARE(mBrowser.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    // The typed e-mail and password are tried first: the account's stored
    // credentials of the service change only when the service accepts the
    // new ones, also after the next save of the preferences.
    void storedServiceAccountSurvives_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("online");
        // Refusal, the no-channel answer and a refusal while offline keep the stored account; only
        // acceptance replaces it.
        QTest::newRow("refused") << 4 << true;
        QTest::newRow("no channel") << 5 << true;
        QTest::newRow("no answer, offline") << 4 << false;
        QTest::newRow("accepted") << 0 << true;
    }
    void storedServiceAccountSurvives()
    {
        QFETCH(int, answer);
        QFETCH(bool, online);
        const QString youTube = QStringLiteral("YouTube");
        user()->setCredentials(QString(), QString(), QStringLiteral("kept@example.org"), QStringLiteral("kept-Pw-1"),
                               youTube);
        QVERIFY(user()->savePreferences());
        // The offline row starts without a connection, which per noConnectionBringsTheBox brings
        // the box, answered Ok by the responder.
        VApplication::setHaveInternet(online);
        mSignIn.answer = answer;
        SimpleSignInWidget widget;
        widget.setService(youTube);
        signIn(&widget, QStringLiteral("typed@example.org"), QStringLiteral("typed-Pw-2"));
        QCOMPARE(mSignIn.askedEmail, QStringLiteral("typed@example.org"));
        // Only answer 0 puts the typed values into the stored account.
        const QString email = answer == 0 ? QStringLiteral("typed@example.org") : QStringLiteral("kept@example.org");
        const QString password = answer == 0 ? QStringLiteral("typed-Pw-2") : QStringLiteral("kept-Pw-1");
        QCOMPARE(user()->email(youTube), email);
        QCOMPARE(user()->password(youTube), password);
        // Saving again shows that a later save writes the kept credentials, not the typed ones the
        // account held during the attempt.
        QVERIFY(user()->savePreferences());
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QCOMPARE(reread.email(youTube), email);
        QCOMPARE(reread.password(youTube), password);
    }

    // A sign-in ends the dialog accepted with the e-mail and password.
    void successEndsTheDialog()
    {
        SimpleSignInDialog dialog;
        dialog.setService(QStringLiteral("YouTube"));
        SimpleSignInWidget* widget = dialog.ui().mSignInRegisterWidget;
        QStringList order;
        // The two lambdas note the order of the widget's signals: success comes before complete.
        connect(widget, &SimpleSignInWidget::signInRegisterSuccess, this, [&] { order << QStringLiteral("success"); });
        connect(widget, &SimpleSignInWidget::signInRegisterComplete, this, [&] { order << QStringLiteral("complete"); });
        QSignalSpy finished(&dialog, &QDialog::finished);
        signIn(widget, QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
        QCOMPARE(order, (QStringList{QStringLiteral("success"), QStringLiteral("complete")}));
        QCOMPARE(finished.size(), 1);
        // finished carries Accepted as its argument.
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(dialog.email(), QStringLiteral("ann@example.org"));
        QCOMPARE(dialog.password(), QStringLiteral("secret1"));
        // An e-mail sign-in leaves the username and user id empty.
        QVERIFY(dialog.username().isEmpty());
        QVERIFY(dialog.userId().isEmpty());
        // The account kept and saved them.
        QCOMPARE(user()->email(QStringLiteral("YouTube")), QStringLiteral("ann@example.org"));
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QCOMPARE(reread.password(QStringLiteral("YouTube")), QStringLiteral("secret1"));
    }

    // Opening resets the result and the password; Cancel after a failure
    // rejects with result 4.
    void cancelAfterAFailure()
    {
        // Answer 4, so the attempt inside the opening is refused.
        mSignIn.answer = 4;
        SimpleSignInDialog dialog;
        dialog.setService(QStringLiteral("YouTube"));
        SimpleSignInWidget* widget = dialog.ui().mSignInRegisterWidget;
        // Set before opening; the responder checks that opening emptied the password and kept the
        // e-mail.
        widget->mSignInEmailEdit->setText(QStringLiteral("kept@example.org"));
        widget->mSignInPasswordEdit->setText(QStringLiteral("typed-1"));
        int answered = -1;
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            if (request.dialog != &dialog)
                return int(QMessageBox::Ok);
            // The password edit was emptied, the e-mail kept.
            if (!widget->mSignInPasswordEdit->text().isEmpty()
                || widget->mSignInEmailEdit->text() != QLatin1String("kept@example.org"))
                return -2;
            signIn(widget, QStringLiteral("kept@example.org"), QStringLiteral("secret1"));
            // Cancel after the refused attempt.
            dialog.ui().mPrefsCancelButton->click();
            answered = dialog.QDialog::result();
            return answered;
        });
        const int code = dialog.setPage(SimpleSignInDialog::kSignInPage);
        restoreResponder();
        QCOMPARE(code, int(QDialog::Rejected));
        QCOMPARE(answered, int(QDialog::Rejected));
        // The dialog's own result is 4 after Cancel, while QDialog::result is Rejected; the error
        // message stays on the widget after closing.
        QCOMPARE(dialog.result(), 4);
        QVERIFY(!widget->mSignInErrorLabel->isHidden());
    }

    // The dialog object is kept between openings: each opening shows it
    // clean, without the message and marked fields of the attempt before.
    // The message is readable on the dialog as it is drawn.
    void reopeningStartsClean()
    {
        // The application style sheet is saved and replaced by the full application and
        // authentication sheets, so the error label is drawn with those styles for the contrast
        // measure.
        const QString before = qApp->styleSheet();
        mwInitCoreResources();
        qApp->setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/StyleSheets/stylesheet.qss"))
                            + VStringUtils::readStringFromFile(
                                QStringLiteral(":/module_authentication/resources/authentication_stylesheet.qss")));
        mSignIn.answer = 4;
        SimpleSignInDialog dialog;
        dialog.setService(QStringLiteral("YouTube"));
        SimpleSignInWidget* widget = dialog.ui().mSignInRegisterWidget;
        int openings = 0;
        bool cleanAtOpening = true;
        MwTest::TextContrast error;
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            if (request.dialog != &dialog)
                return int(QMessageBox::Ok);
            ++openings;
            // Checked at the start of each opening, before that opening's attempt: no message and
            // neither edit marked.
            cleanAtOpening = cleanAtOpening && widget->mSignInErrorLabel->isHidden()
                             && widget->mSignInEmailEdit->styleSheet() != invalidStyle()
                             && widget->mSignInPasswordEdit->styleSheet() != invalidStyle();
            dialog.show();
            // When the wait for exposure fails, pictures and the contrast measure are skipped and
            // error keeps its default value.
            const bool exposed = QTest::qWaitForWindowExposed(&dialog);
            if (openings == 2 && exposed)
                MwTest::saveLook(&dialog, QStringLiteral("youtube-signin-reopened"));
            signIn(widget, QStringLiteral("ann@example.org"), QStringLiteral("secret1"));
            if (openings == 1 && exposed) {
                // The first opening measures the error text as drawn, after the refusal shows it.
                error = MwTest::measureText(MwTest::grabAsShown(widget->mSignInErrorLabel));
                MwTest::saveLook(&dialog, QStringLiteral("youtube-signin-error"));
            }
            dialog.ui().mPrefsCancelButton->click();
            return dialog.QDialog::result();
        });
        dialog.setPage(SimpleSignInDialog::kSignInPage);
        // After the first opening closes, message and mark are still on the widget, so a clean
        // second opening proves the reset happens on opening.
        QVERIFY(!widget->mSignInErrorLabel->isHidden());
        QCOMPARE(widget->mSignInEmailEdit->styleSheet(), invalidStyle());
        dialog.setPage(SimpleSignInDialog::kSignInPage);
        restoreResponder();
        // Restored before the checks, so a failing check does not leave these style sheets for
        // later tests.
        qApp->setStyleSheet(before);
        QCOMPARE(openings, 2);
        QVERIFY(cleanAtOpening);
        // The measured contrast of the error text must be at least 4.5; the measurement is printed
        // either way.
        QVERIFY2(error.ratio >= 4.5, qPrintable(error.describe()));
        qInfo("sign-in error text: %s", qPrintable(error.describe()));
    }
};

AUTH_TEST_MAIN(TestSimpleSignInDialog)
#include "tst_simplesignindialog.moc"
