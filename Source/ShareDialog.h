#pragma once

#include <VWizardDialog.h>

#include <QString>

class QtFacebookLogin;

class DescriptionPage;
class VMovie;

// The share wizard: one page (the description page) that writes the share
// fields into the movie. On Finish it first signs the user in to Facebook
// when the movie is to be posted there (the wizard busy meanwhile; its
// Cancel ends the sign-in and the wizard with 0, the movie untouched), then
// writes the page; when the user closes Facebook's sign-in window the post
// is dropped and the share goes on. When the post cannot be made otherwise
// (the maker's service gave no answer about the token, or handed out none
// after the user signed in, or a page of Facebook's sign-in failed, or the
// settings name no address of the service), the
// user is told why and the wizard stays open with everything typed, the
// movie untouched. The main window keeps it as its share-wizard sub-view
// while it runs.
//
// Calling order: construct, init(serviceName) once, startWizard().
class ShareDialog : public VWizardDialog
{
    Q_OBJECT

public:
    ShareDialog(VMovie* movie, QWidget* parent = nullptr);
    ~ShareDialog() override;

    void init(const QString& serviceName);

    VMovie* movie() const { return mMovie; }
    QString uploadServiceName() const { return mUploadServiceName; }
    DescriptionPage* descriptionPage() const { return mDescriptionPage; }

protected:
    bool commitChanges() override;
    bool cancelChanges() override;

private:
    enum FacebookAnswer_t
    {
        FacebookNotAsked,
        FacebookSignedIn,
        FacebookRefused, // the user closed the sign-in window: no post
        FacebookNoAnswer, // the service did not answer about the token
        FacebookProxyRefused, // the user's proxy refused its sign-in: the service was not asked
        FacebookCertificateRefused, // the service's certificate was refused: it was not asked
        FacebookNoToken, // signed in (or accepted by the service), yet no token
        FacebookSignInFailed, // a page of the sign-in failed (reported, error status, not loaded)
        FacebookNotSetUp, // the settings name no address of the token service
        FacebookCancelled // the user cancelled the wizard meanwhile
    };
    // The Facebook sign-in of a post, the wizard busy while it waits.
    FacebookAnswer_t signInToFacebook();
    // What an exchange without the service's answer ends in.
    static FacebookAnswer_t noAnswer(const QtFacebookLogin* login);
    // Why the last sign-in failed, when a page said so.
    QString mFacebookFailure;

private:
    VMovie* mMovie;
    QString mUploadServiceName;
    DescriptionPage* mDescriptionPage = nullptr;
};
