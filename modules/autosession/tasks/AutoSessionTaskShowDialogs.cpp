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
bool isName(const QString& name, const char* dialog)
{
    return name.compare(QLatin1String(dialog), Qt::CaseInsensitive) == 0;
}

VApplicationWindow* mainWindow()
{
    return qobject_cast<VApplicationWindow*>(mainWidget);
}
} // namespace

bool AutoSessionTaskShowDialogs::exec()
{
    if (VUser* user = mirrowscapeApp ? mirrowscapeApp->user() : nullptr) {
        user->loadPreferences(true);
        user->loadFromWebsite(false, true, false);
        user->travlenAuthToken(false);
    }
    // A copy: a dialog's nested event loop must not see the list change.
    const QList<AutoSessionTaskParameter> names = parameters();
    for (const AutoSessionTaskParameter& parameter : names)
        showDialog(parameter.value());
    finish();
    return true;
}

void AutoSessionTaskShowDialogs::showDialog(const QString& name)
{
    if (isName(name, "ALL_MESSAGEBOXES"))
        showAllMessageBoxes();
    else if (isName(name, "ShareDialog"))
        showShareDialog();
    else if (isName(name, "OAuthDialog"))
        showOAuthDialog();
    else if (isName(name, "MovieInformationDialog"))
        showMovieInformationDialog();
    else if (isName(name, "PreferencesDialog"))
        showPreferencesDialog();
}

void AutoSessionTaskShowDialogs::showAllMessageBoxes()
{
    VMessageBox::showYesNoMessageBox(TravlenUiStrings::string(TravlenUiStrings::QuitWithUploadsPending));
    VMessageBox::showMessageBox(TravlenUiStrings::string(TravlenUiStrings::MovieAlreadyInUploadList),
                                VMessageBox::StopIcon, false, false);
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
    auto* movie = qobject_cast<VMovie*>(libraryMovie(name));
    if (!movie)
        VMessageBox::showMessageBox(tr("Movie \"%1\" not found.").arg(name), VMessageBox::StopIcon, false, false);
    return movie;
}

void AutoSessionTaskShowDialogs::showShareDialog()
{
    VMovie* movie = namedMovie();
    if (!movie)
        return;
    // The wizard lies in the program: the window's sub-view factory makes it.
    VApplicationWindow* window = mainWindow();
    if (!window) {
        QLOG_ERROR() << "AutoSessionTaskShowDialogs::showShareDialog(): no main window to make the share wizard.";
        return;
    }
    VSubView* view = window->subView(SubViewShareWizard, true, QString(), movie);
    QPointer<QDialog> wizard = view ? qobject_cast<QDialog*>(view->widget()) : nullptr;
    if (!wizard) {
        QLOG_ERROR() << "AutoSessionTaskShowDialogs::showShareDialog(): the window made no share wizard.";
        return;
    }
    VModalResponder::exec(*wizard);
    if (wizard)
        window->removeSubView(view, true);
}

void AutoSessionTaskShowDialogs::showOAuthDialog()
{
    VUser* user = mirrowscapeApp ? mirrowscapeApp->user() : nullptr;
    if (!user)
        return;
    VSharingService& service = user->sharingService(QStringLiteral("Facebook"), true);
    // Guarded: a dialog may delete itself while it runs.
    QPointer<OAuthDialog> dialog = new OAuthDialog(nullptr);
    dialog->display(&service);
    delete dialog.data();
}

void AutoSessionTaskShowDialogs::showMovieInformationDialog()
{
    VMovie* movie = namedMovie();
    if (!movie)
        return;
    QPointer<MovieInformationDialog> editor = new MovieInformationDialog(false, nullptr);
    editor->setMovies({movie});
    if (editor)
        VModalResponder::exec(*editor);
    delete editor.data();
}

void AutoSessionTaskShowDialogs::showPreferencesDialog()
{
    if (VApplicationWindow* window = mainWindow())
        window->showPreferences(parameterValue(QStringLiteral("page"), nullptr));
}
