// The dialog task "ShowDialogs" on a fixture library: the five message boxes,
// the preferences at a page, the movie editor and the share wizard for a
// library movie, the not-found box, and the account-linking dialog for an
// empty Facebook record.

#include "../app/AppTestMain.h"
#include "LibraryTaskFixture.h"

#include <MediaFixtures.h>
#include <MirrowscapeApplication.h>
#include <MovieInformationDialog.h>
#include <PreferencesDialog.h>
#include <ShareDialog.h>
#include <VModalResponder.h>
#include <VUser.h>

#include <QMessageBox>
#include <QStackedWidget>

using SessionTest::TaskOutcome;
using SessionTest::runTask;
using SessionTest::xml;

namespace
{
// Runs the preferences at the page asked for, and makes the share wizard
// as the program's window does.
class DialogWindow : public RecordingWindow
{
public:
    // Each call is logged with its page before the import check, so a refused call still shows in
    // the log; returning false is what makes the task fail in preferencesNotShownFailTheTask,
    // whose log holds "showPreferences " with an empty page.
    bool showPreferences(QString page) override
    {
        log()->append(QStringLiteral("showPreferences %1").arg(page));
        // The program's window tells the user to wait instead.
        if (importing)
            return false;
        // The page name given to the dialog comes out as a stacked page: for "privacy" the
        // responder records "PreferencesDialog mPrivacyPage".
        PreferencesDialog dialog(page, this);
        dialog.initialize();
        dialog.exec(page);
        return true;
    }
    // An already registered sub-view of that type is returned first, so a second request gets the
    // same wizard; only a request to create the share wizard builds one here, and every other case
    // goes to the base window.
    VSubView* subView(SubViewType_t type, bool create, const QString& name, VObject* object) override
    {
        if (VSubView* registered = VApplicationWindow::subView(type))
            return registered;
        if (!create || type != SubViewShareWizard)
            return VApplicationWindow::subView(type, create, name, object);
        // When object is not a VMovie the cast gives null and the wizard is made with no movie,
        // which Shown records with an empty path.
        auto* wizard = new ShareDialog(qobject_cast<VMovie*>(object), this);
        // Registering the wizard lets the first branch of subView find it; movieDialogs checks
        // that it is no longer registered once the task has run.
        addSubView(wizard);
        return wizard;
    }
    // An import is at work: the preferences are not shown.
    bool importing = false;
};

// Answers every box and dialog and keeps, in order, the texts of the boxes
// and what each dialog showed.
struct Shown
{
    // The responder is process-wide and captures this, so each test makes its Shown before running
    // the task and the destructor clears it; two Shown objects alive at once would overwrite each
    // other.
    Shown()
    {
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            // The dialog classes are checked before the message-box kind, so a dialog is recorded
            // by what it showed and only plain boxes by their text; anything else is recorded by
            // its kind.
            if (auto* editor = qobject_cast<MovieInformationDialog*>(request.dialog)) {
                items << QStringLiteral("MovieInformationDialog %1")
                             .arg(editor->currentMovie() ? editor->currentMovie()->path() : QString());
            } else if (qobject_cast<PreferencesDialog*>(request.dialog)) {
                auto* pages = request.dialog->findChild<QStackedWidget*>(QStringLiteral("mPrefsStackedWidget"));
                items << QStringLiteral("PreferencesDialog %1").arg(pages->currentWidget()->objectName());
            } else if (auto* wizard = qobject_cast<ShareDialog*>(request.dialog)) {
                items << QStringLiteral("ShareDialog %1").arg(wizard->movie() ? wizard->movie()->path() : QString());
            } else if (request.kind == QLatin1String("QMessageBox")) {
                items << request.text;
            } else {
                items << request.kind;
            }
            // Every request is answered with Ok, so boxes that ask a question are accepted and the
            // task goes on to its next parameter.
            return int(QMessageBox::Ok);
        });
    }
    ~Shown() { VModalResponder::clearResponder(); }
    QStringList items;
};

// For "<d>OAuthDialog</d>" this gives a ShowDialogs task with caption "dialogs" and that single
// parameter; the caption is why the finish lines below begin with "dialogs:".
QByteArray dialogsTask(const QByteArray& parameters)
{
    return "<task type=\"ShowDialogs\" caption=\"dialogs\"><parameters>" + parameters + "</parameters></task>";
}

// The line the session logs when the task captioned "dialogs" succeeds; kFailed is the one it logs
// when it fails.
const QString kFinished = QStringLiteral("TRACE \"dialogs:\" \"dialogs: SUCCEEDED\"");
const QString kFailed = QStringLiteral("WARN \"dialogs:\" \"dialogs: FAILED\"");

// The texts in the order the task shows the boxes for ALL_MESSAGEBOXES; the tests compare the
// order too.
const QStringList kFiveBoxes{
    QStringLiteral("There are currently movies in the upload list.  Are you sure you want to quit?"),
    QStringLiteral("This movie is already in the upload list."),
    QStringLiteral("\"Some Filename.gpx\" already exists. Do you want to replace it?"),
    QStringLiteral("The GPS data was exported successfully."),
    QStringLiteral("An error occurred during the export. Please check the export file for validity.")};
} // namespace

class TestDialogTasks : public QObject
{
    Q_OBJECT

    QTemporaryDir mFixtures;
    QTemporaryDir mLibrary;
    DialogWindow mWindow;
    // The library movie added once in initTestCase and asked for by full path or by file name in
    // movieDialogs.
    VMovie* mListed = nullptr;

private slots:
    // The window is handed to the library application before a library is opened, and the library
    // must be open before the movie is added to it.
    void initTestCase()
    {
        QVERIFY(mFixtures.isValid() && mLibrary.isValid());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(SessionTest::initializeLibraryApplication(&mWindow));
        QVERIFY(MediaFixtures::makeVideo(mFixtures.filePath(QStringLiteral("plain.mp4")), 10));
        QVERIFY(SessionTest::openOnlyLibrary(mLibrary.path()));
        mListed = SessionTest::addLibraryMovie(mFixtures.filePath(QStringLiteral("plain.mp4")),
                                               mLibrary.filePath(QStringLiteral("clip.mp4")), QStringLiteral("Clip"),
                                               QString());
        QVERIFY(mListed);
    }
    // Every test compares the whole window log, so the calls of earlier tests are cleared.
    void init() { mWindow.log()->clear(); }

    void boxesThenPreferences_data()
    {
        QTest::addColumn<QByteArray>("boxes");
        // The two rows show that the dialog name is matched without regard to case.
        QTest::newRow("capitals") << QByteArray("ALL_MESSAGEBOXES");
        QTest::newRow("small letters") << QByteArray("all_messageboxes");
    }
    void boxesThenPreferences()
    {
        QFETCH(QByteArray, boxes);
        Shown shown;
        // "page" comes first: its value is tried as a dialog name too.
        const TaskOutcome run = runTask(mFixtures.path(),
                                        dialogsTask("<page>privacy</page><first>" + boxes
                                                    + "</first><second>PreferencesDialog</second>"));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        // The parameters are worked through in the order given: the five boxes, then the
        // preferences.
        QCOMPARE(shown.items, kFiveBoxes + QStringList{QStringLiteral("PreferencesDialog mPrivacyPage")});
        // "privacy" is used only as the preferences' page: it produces no dialog of its own and
        // only one showPreferences call.
        QCOMPARE(*mWindow.log(), QStringList{QStringLiteral("showPreferences privacy")});
        QVERIFY(run.has(kFinished));
    }

    // Preferences the window does not show (an import is at work) were not
    // shown by the task either: it fails.
    void preferencesNotShownFailTheTask()
    {
        Shown shown;
        // Set only around the run so that later tests get their preferences shown.
        mWindow.importing = true;
        const TaskOutcome run = runTask(mFixtures.path(), dialogsTask("<first>PreferencesDialog</first>"));
        mWindow.importing = false;
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        // Nothing is recorded because the window refused before any dialog was made.
        QVERIFY(shown.items.isEmpty());
        QCOMPARE(*mWindow.log(), QStringList{QStringLiteral("showPreferences ")});
        QVERIFY(run.has(kFailed));
    }

    void movieDialogs_data()
    {
        QTest::addColumn<QByteArray>("dialog");
        QTest::addColumn<bool>("fullPath");
        QTest::newRow("editor, file name") << QByteArray("MovieInformationDialog") << false;
        QTest::newRow("editor, full path") << QByteArray("movieinformationdialog") << true;
        QTest::newRow("wizard, full path") << QByteArray("ShareDialog") << true;
        QTest::newRow("wizard, file name") << QByteArray("sharedialog") << false;
    }
    void movieDialogs()
    {
        QFETCH(QByteArray, dialog);
        QFETCH(bool, fullPath);
        // The full path is used for some rows and the bare file name for others; both must lead to
        // the same movie.
        const QString name = fullPath ? mListed->path() : mListed->fileName();
        Shown shown;
        const TaskOutcome run =
            runTask(mFixtures.path(), dialogsTask("<d>" + dialog + "</d><movie-name>" + xml(name) + "</movie-name>"));
        QVERIFY(run.result);
        // Lower-casing picks the kind whatever case the row used, e.g. "sharedialog" gives
        // ShareDialog and "movieinformationdialog" gives MovieInformationDialog.
        const QString kind = dialog.toLower() == "sharedialog" ? QStringLiteral("ShareDialog")
                                                               : QStringLiteral("MovieInformationDialog");
        // Either way of naming the movie ends with the dialog showing its full path.
        QCOMPARE(shown.items, QStringList{kind + QLatin1Char(' ') + mListed->path()});
        // The wizard is the window's sub-view only while it runs.
        QTRY_VERIFY(!mWindow.haveSubView(SubViewShareWizard));
        QVERIFY(run.has(kFinished));
    }

    void unknownMovieIsReportedAndTheTaskGoesOn()
    {
        Shown shown;
        const TaskOutcome run = runTask(mFixtures.path(),
                                        dialogsTask("<a>MovieInformationDialog</a><b>ShareDialog</b>"
                                                    "<movie-name>nosuch.mp4</movie-name><c>ALL_MESSAGEBOXES</c>"));
        const QString notFound = QStringLiteral("Movie \"nosuch.mp4\" not found.");
        // One not-found box for each of the two movie dialogs, then all five boxes: a missing
        // movie does not end the task.
        QCOMPARE(shown.items, QStringList({notFound, notFound}) + kFiveBoxes);
        // The dialogs of that movie were not shown: the task fails.
        QVERIFY(!run.result);
        // Each miss is also written as an ERROR line, once per dialog.
        QCOMPARE(run.matching(QStringLiteral("ERROR Movie")), QStringList({"ERROR " + notFound, "ERROR " + notFound}));
        QVERIFY(run.has(kFailed));
    }

    // Without the user interface nobody is there to look: no dialog is
    // shown, each one named is written to the log, and the task fails
    // unless it named none.
    void withoutUserInterfaceNothingIsShown_data()
    {
        QTest::addColumn<QByteArray>("parameters");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("dialogs named")
            << QByteArray("<page>privacy</page><a>ALL_MESSAGEBOXES</a><b>preferencesdialog</b>")
            << QStringList{QStringLiteral("ERROR AutoSessionTaskShowDialogs: \"ALL_MESSAGEBOXES\" not shown: the "
                                          "session shows no user interface."),
                           QStringLiteral("ERROR AutoSessionTaskShowDialogs: \"preferencesdialog\" not shown: the "
                                          "session shows no user interface.")};
        // A name that is no dialog, with only a page beside it, names no dialog, so no error is
        // logged and the task finishes.
        QTest::newRow("no dialog named") << QByteArray("<page>privacy</page><x>NoSuchDialog</x>") << QStringList();
    }
    void withoutUserInterfaceNothingIsShown()
    {
        QFETCH(QByteArray, parameters);
        QFETCH(QStringList, errors);
        Shown shown;
        // The extra session attribute turns the user interface off.
        const QStringList log =
            SessionTest::runSession(mFixtures.path(), dialogsTask(parameters), QByteArrayLiteral("showGui=\"0\""));
        QCOMPARE(shown.items, QStringList());
        QVERIFY(mWindow.log()->isEmpty());
        QCOMPARE(log.filter(QStringLiteral("ERROR")), errors);
        // The finish line depends only on whether any dialog was named.
        QVERIFY(log.contains(errors.isEmpty() ? kFinished : kFailed));
    }

    void oauthDialogForAnEmptyFacebookRecord()
    {
        VUser* user = mirrowscapeApp->user();
        // This test relies on the user having no Facebook record before it runs.
        QVERIFY(!user->sharingServices(false).contains(QStringLiteral("Facebook")));
        Shown shown;
        const TaskOutcome run = runTask(mFixtures.path(), dialogsTask("<d>OAuthDialog</d>"));
        QVERIFY(run.result);
        // This trace shows that the dialog's display was reached.
        QVERIFY(run.has(QStringLiteral("TRACE \"OAuthDialog::display() called\"")));
        // The record was made for the dialog and stays with the user.
        QVERIFY(user->sharingServices(false).contains(QStringLiteral("Facebook")));
        const VSharingService service = user->sharingService(QStringLiteral("Facebook"));
        QCOMPARE(service.name(), QStringLiteral("Facebook"));
        // The record made for the dialog has only its name; its auth URL stays empty.
        QVERIFY(service.authUrl().isEmpty());
        QVERIFY(run.has(kFinished));
    }

    void otherNamesShowNothing()
    {
        Shown shown;
        const TaskOutcome run =
            runTask(mFixtures.path(), dialogsTask("<page>privacy</page><x>NoSuchDialog</x><y></y>"));
        QVERIFY(run.result);
        QCOMPARE(shown.items, QStringList());
        QVERIFY(mWindow.log()->isEmpty());
        QVERIFY(run.has(kFinished));
    }
};

MW_APP_TEST_MAIN(TestDialogTasks)
#include "tst_dialogtasks.moc"
