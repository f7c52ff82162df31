/*
 * Runs the ShowDialogs task: each parameter value, in file order, is matched in any letter case to
 * a known dialog, which is shown modally until closed. The task finishes with whether every named
 * dialog could be shown. Without a user interface it only logs each dialog that was named and
 * fails if any was. With one, the user's preferences, web record and auth token are loaded first.
 * A stop asked between dialogs ends the loop and fails the task.
 */
#include "AutoSessionTaskShowDialogs.h"

#include <MirrowscapeApplication.h>
#include <MovieInformationDialog.h>
#include <OAuthDialog.h>
#include <QsLog.h>
#include <UiStrings.h>
#include <VApplicationWindow.h>
#include <VMessageBox.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VSubView.h>
#include <VUser.h>

#include <QDialog>
#include <QPointer>

namespace
{
// Case-insensitive, so "sharedialog" matches "ShareDialog".
bool isName(const QString& name, const char* dialog)
{
    return name.compare(QLatin1String(dialog), Qt::CaseInsensitive) == 0;
}

// Null when there is no main widget or it is not a VApplicationWindow.
VApplicationWindow* mainWindow()
{
    return qobject_cast<VApplicationWindow*>(mainWidget);
}
} // namespace

bool AutoSessionTaskShowDialogs::exec()
{
    // A copy: a dialog's nested event loop must not see the list change.
    const QList<AutoSessionTaskParameter> names = parameters();
    if (!showGui()) {
        // Nobody is there to look at them: none is shown.
        bool named = false;
        for (const AutoSessionTaskParameter& parameter : names) {
            if (!isDialogName(parameter.value()))
                continue;
            named = true;
            QLOG_ERROR() << qPrintable(QStringLiteral("AutoSessionTaskShowDialogs: \"%1\" not shown: the session "
                                                      "shows no user interface.")
                                           .arg(parameter.value()));
        }
        // Succeeds only when no parameter named a dialog; values naming none are ignored, as they
        // are in showDialog.
        return finishWith(!named);
    }
    if (VUser* user = mirrowscapeApp ? mirrowscapeApp->user() : nullptr) {
        user->loadPreferences(true);
        user->loadFromWebsite(false, true, false);
        user->travlenAuthToken(false);
    }
    // One failed dialog fails the task, but the dialogs after it are still shown.
    bool shown = true;
    for (const AutoSessionTaskParameter& parameter : names) {
        // Stopped while a dialog was open (the program quits): no further
        // dialog is shown.
        if (isStopAsked())
            return finishWith(false);
        if (!showDialog(parameter.value()))
            shown = false;
    }
    return finishWith(shown);
}

bool AutoSessionTaskShowDialogs::isDialogName(const QString& name)
{
    // The same five names showDialog handles; a name handled there but missing here would pass
    // unreported when no user interface is shown.
    for (const char* dialog :
         {"ALL_MESSAGEBOXES", "ShareDialog", "OAuthDialog", "MovieInformationDialog", "PreferencesDialog"}) {
        if (isName(name, dialog))
            return true;
    }
    return false;
}

bool AutoSessionTaskShowDialogs::showDialog(const QString& name)
{
    if (isName(name, "ALL_MESSAGEBOXES")) {
        showAllMessageBoxes();
        return true;
    }
    if (isName(name, "ShareDialog"))
        return showShareDialog();
    if (isName(name, "OAuthDialog"))
        return showOAuthDialog();
    if (isName(name, "MovieInformationDialog"))
        return showMovieInformationDialog();
    if (isName(name, "PreferencesDialog"))
        return showPreferencesDialog();
    // An unknown name shows nothing and counts as shown.
    return true;
}

void AutoSessionTaskShowDialogs::showAllMessageBoxes()
{
    // Each box returns only when dismissed; the answers are not used.
    VMessageBox::showYesNoMessageBox(TravlenUiStrings::string(TravlenUiStrings::QuitWithUploadsPending));
    VMessageBox::showMessageBox(TravlenUiStrings::string(TravlenUiStrings::MovieAlreadyInUploadList),
                                VMessageBox::StopIcon, false, false);
    // A sample file name fills in the replace question.
    VMessageBox::showMessageBox(QStringLiteral("\"%1\" already exists. Do you want to replace it?")
                                    .arg(QStringLiteral("Some Filename.gpx")),
                                VMessageBox::QuestionIcon, false, false);
    VMessageBox::showMessageBox(TravlenUiStrings::string(TravlenUiStrings::GpsExportSucceeded),
                                VMessageBox::InformationIcon, false, false);
    VMessageBox::showMessageBox(TravlenUiStrings::string(TravlenUiStrings::GpsExportFailed), VMessageBox::StopIcon,
                                false, false);
}

VMovie* AutoSessionTaskShowDialogs::namedMovie()
{
    const QString name = parameterValue(QStringLiteral("movie-name"), nullptr);
    // libraryMovie gives a general object; one that is not a VMovie casts to null and is reported
    // as not found, like a missing one.
    auto* movie = qobject_cast<VMovie*>(libraryMovie(name));
    if (!movie) {
        const QString text = tr("Movie \"%1\" not found.").arg(name);
        QLOG_ERROR() << qPrintable(text);
        VMessageBox::showMessageBox(text, VMessageBox::StopIcon, false, false);
    }
    return movie;
}

bool AutoSessionTaskShowDialogs::showShareDialog()
{
    VMovie* movie = namedMovie();
    if (!movie)
        return false;
    // The wizard lies in the program: the window's sub-view factory makes it.
    VApplicationWindow* window = mainWindow();
    if (!window) {
        QLOG_ERROR() << "AutoSessionTaskShowDialogs::showShareDialog(): no main window to make the share wizard.";
        return false;
    }
    VSubView* view = window->subView(SubViewShareWizard, true, QString(), movie);
    // Guarded because the wizard may be deleted while it runs; the window's sub-view is removed
    // only if the wizard still exists afterwards.
    QPointer<QDialog> wizard = view ? qobject_cast<QDialog*>(view->widget()) : nullptr;
    if (!wizard) {
        QLOG_ERROR() << "AutoSessionTaskShowDialogs::showShareDialog(): the window made no share wizard.";
        return false;
    }
    VModalResponder::exec(*wizard);
    if (wizard)
        window->removeSubView(view, true);
    return true;
}

bool AutoSessionTaskShowDialogs::showOAuthDialog()
{
    VUser* user = mirrowscapeApp ? mirrowscapeApp->user() : nullptr;
    if (!user) {
        QLOG_ERROR() << "AutoSessionTaskShowDialogs::showOAuthDialog(): the program has no user.";
        return false;
    }
    VSharingService& service = user->sharingService(QStringLiteral("Facebook"), true);
    // Guarded: a dialog may delete itself while it runs.
    QPointer<OAuthDialog> dialog = new OAuthDialog(nullptr);
    // display runs the dialog against the Facebook sharing service; deleting through a QPointer
    // that has gone null does nothing, so a dialog that deleted itself is not deleted again.
    dialog->display(&service);
    delete dialog.data();
    return true;
}

bool AutoSessionTaskShowDialogs::showMovieInformationDialog()
{
    VMovie* movie = namedMovie();
    if (!movie)
        return false;
    QPointer<MovieInformationDialog> editor = new MovieInformationDialog(false, nullptr);
    editor->setMovies({movie});
    // Run only if setMovies left the editor alive.
    if (editor)
        VModalResponder::exec(*editor);
    delete editor.data();
    return true;
}

bool AutoSessionTaskShowDialogs::showPreferencesDialog()
{
    VApplicationWindow* window = mainWindow();
    if (!window) {
        QLOG_ERROR() << "AutoSessionTaskShowDialogs::showPreferencesDialog(): no main window to show the preferences.";
        return false;
    }
    // Not shown while an import is at work (the window tells so instead).
    if (!window->showPreferences(parameterValue(QStringLiteral("page"), nullptr))) {
        QLOG_ERROR() << "AutoSessionTaskShowDialogs::showPreferencesDialog(): the preferences were not shown.";
        return false;
    }
    return true;
}
