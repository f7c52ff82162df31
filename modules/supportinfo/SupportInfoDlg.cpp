#include "SupportInfoDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

SupportInfoDlg::SupportInfoDlg(const QString& uploadUrl, const QString& logFilePath,
                               const QString& privacyPolicyUrl, QWidget* parent)
    : QDialog(parent), mUploadUrl(uploadUrl), mLogFilePath(logFilePath), mPrivacyPolicyUrl(privacyPolicyUrl)
{
    setObjectName(QStringLiteral("SupportInfoDlg"));
    setWindowTitle(tr("Send Support Information"));
    auto* layout = new QVBoxLayout(this);
    auto* log = new QLabel(tr("Application log: %1").arg(logFilePath), this);
    log->setTextFormat(Qt::PlainText);
    layout->addWidget(log);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
