#pragma once

#include <QDialog>
#include <QString>

// Stand-in for the support-information dialog: it keeps the upload address,
// the log file path and the privacy-policy address it was given and shows
// them; it collects and sends nothing.
class SupportInfoDlg : public QDialog
{
    Q_OBJECT

public:
    SupportInfoDlg(const QString& uploadUrl, const QString& logFilePath, const QString& privacyPolicyUrl,
                   QWidget* parent = nullptr);

    QString uploadUrl() const { return mUploadUrl; }
    QString logFilePath() const { return mLogFilePath; }
    QString privacyPolicyUrl() const { return mPrivacyPolicyUrl; }

private:
    QString mUploadUrl;
    QString mLogFilePath;
    QString mPrivacyPolicyUrl;
};
