#pragma once

#include "ui_SupportInfoDlg.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QRegExpValidator;
class SupportInfoWaitDlg;
class VHttp;

// Collects a system report and the program's log, packs both into a zip
// archive and posts it with the user's description and contact details to
// the support service, which answers with a support ticket id. The user can
// look at both files first. Both files live in the documents folder: the
// report is written at most once per dialog and deleted by Close; the
// archive is rebuilt for every send and left in place. A new archive takes
// the place of the old one only when it is whole, so a packing that is
// cancelled or fails leaves no cut archive.
//
// The wait window's Cancel, Escape or close end the collecting, packing or
// sending it shows: the upload in flight is aborted, no message follows and
// the form is ready again.
class SupportInfoDlg : public QDialog
{
    Q_OBJECT

public:
    SupportInfoDlg(const QString& uploadUrl, const QString& logFilePath, const QString& privacyPolicyUrl,
                   QWidget* parent = nullptr);
    ~SupportInfoDlg() override;

    QString uploadUrl() const { return mUploadUrl; }
    QString logFilePath() const { return mLogFilePath; }
    QString privacyPolicyUrl() const { return mPrivacyPolicyUrl; }
    QString ticketId() const { return mTicketId; }

    // Makes sure the system report exists; quiet shows no wait window.
    bool createSystemInfoFile(bool quiet);
    bool createZipFile();
    // Posts the archive and waits for the answer (at most the request's
    // time-out); true when the service confirmed the archive it received.
    bool uploadToServer();
    static QString systemInfoFilePath();
    static QString zipFilePath();
    bool emailIsValid(const QString& email) const;
    void enableDialogButtons(bool enable);

protected slots:
    void onViewSystemInfo();
    void onViewLogInfo();
    void onViewPrivacyPolicy();
    void onSendInfo();
    void onClose();
    void postFinished();

private:
    static QString documentsFilePath(const QString& name);
    // The user cancelled the wait window of the send that runs.
    bool sendCancelled() const;
    void showMessage(bool warning, const QString& text);

    Ui_SupportInfoDlg mUi;
    QString mUploadUrl;
    bool mSystemInfoReady = false;
    QString mPrivacyPolicyUrl;
    QString mLogFilePath;
    VHttp* mHttp = nullptr;
    QString mTicketId;
    bool mSuccess = false;
    bool mDone = false;
    QRegExpValidator* mEmailValidator = nullptr;
    // The wait window of the send that runs; null between sends.
    QPointer<SupportInfoWaitDlg> mWaitWindow;
};
