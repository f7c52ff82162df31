#pragma once

class QWidget;

// The kind by which the main window keeps an open dialog or pane.
enum SubViewType_t
{
    SubViewGpsEditor = 1,
    SubViewInformationPane = 2,
    SubViewPlayerPage = 3,
    SubViewInformationDialog = 4,
    SubViewOAuthDialog = 5,
    SubViewPreferences = 6,
    SubViewSignIn = 7,
    SubViewSimpleSignIn = 8,
    SubViewShareWizard = 9,
    SubViewFirstTimeExperienceWizard = 10
};

// Mix-in of a dialog or pane that the main window keeps by kind and reuses.
// Not a Qt object: a sub-view derives from its Qt base class and from this,
// and is deleted as the Qt object it is (hence no virtual destructor here).
class VSubView
{
public:
    explicit VSubView(SubViewType_t type) : mType(type) {}

    SubViewType_t type() const { return mType; }

    // The widget that is this sub-view; every sub-view returns itself.
    virtual QWidget* widget() { return nullptr; }
    // Whether the window deletes the sub-view once it is closed.
    virtual bool destroyAfterClosed() { return true; }
    // Whether the window treats the sub-view as one of its dialogs.
    virtual bool isQDialogExtended() { return false; }

protected:
    // Deleting through this base is not allowed.
    ~VSubView() = default;

private:
    SubViewType_t mType;
};

// The sub-view of the player page.
class VPlayerSubView : public VSubView
{
public:
    VPlayerSubView() : VSubView(SubViewPlayerPage) {}

protected:
    ~VPlayerSubView() = default;
};
