#pragma once

#include "AutoSessionTask.h"

class VMovie;

// The task type "ShowDialogs": opens dialogs of the program one after another
// for a tester or a screen-capturing tool to look at. Every parameter's
// value, in the order of the file, names a dialog: "ALL_MESSAGEBOXES" (five
// message boxes), "ShareDialog" and "MovieInformationDialog" (for the library
// movie named by "movie-name"), "OAuthDialog" (the user's Facebook record)
// and "PreferencesDialog" (at the page named by "page"), in any letter case;
// other values are passed over. Each dialog runs modally and is waited for;
// the task finishes inside exec(), FAILED when a dialog could not be shown
// (no such movie, no window, or no user interface to show it in).
class AutoSessionTaskShowDialogs : public AutoSessionTask
{
    Q_OBJECT

public:
    using AutoSessionTask::AutoSessionTask;

    bool exec() override;
    // Shows the dialog or dialogs of one name and returns once they closed;
    // false when a dialog of the name could not be shown. A name of no
    // dialog shows nothing and is no failure.
    bool showDialog(const QString& name);
    // The value names one of the dialogs.
    static bool isDialogName(const QString& name);

private:
    void showAllMessageBoxes();
    bool showShareDialog();
    bool showOAuthDialog();
    bool showMovieInformationDialog();
    bool showPreferencesDialog();
    // The library movie named by "movie-name"; null, after the not-found box,
    // when the library has none.
    VMovie* namedMovie();
};
