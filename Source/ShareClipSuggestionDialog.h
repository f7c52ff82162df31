#pragma once

#include <QDialog>

// Suggests clipping a long movie before it is shared. Both answers accept
// the dialog; mClipVideo tells which one was given. Rejecting it (Escape,
// the close control) cancels the share.
// Stand-in until the sharing module lands: its form without the style
// sheet's pictures of the player's controls.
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
