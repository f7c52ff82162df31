#pragma once

#include <QDialog>

// Suggests clipping a long movie before it is shared. Both answers accept
// the dialog; mClipVideo tells which one was given. Rejecting it (Escape,
// the close control) cancels the share. Its picture row imitates the
// player's clip controls; the application style sheet gives its labels
// their pictures by object name.
class ShareClipSuggestionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ShareClipSuggestionDialog(QWidget* parent = nullptr);

    // True for "Clip Video", false for "No thanks, share the whole thing".
    bool mClipVideo = true;

public slots:
    void handleClipVideoClicked();
    void handleShareTheWholeThingClicked();
};
