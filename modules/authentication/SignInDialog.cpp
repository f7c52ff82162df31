#include "SignInDialog.h"

#include <QsLog.h>
#include <VModalResponder.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

SignInDialog::SignInDialog(QWidget* parent) : QDialog(parent), VSubView(SubViewSignIn)
{
    setObjectName(QStringLiteral("SignInDialog"));
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Sign in"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("mPrefsCancelButton"));
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &SignInDialog::dialogComplete);
    QLOG_TRACE() << "SignInDialog::SignInDialog() called";
}

int SignInDialog::setPage(SignInDialogPage_t page)
{
    QLOG_TRACE() << "SignInDialog::setPage() called";
    mResult = 4;
    if (page == SignInDialogPageSignIn || page == SignInDialogPageSignUp)
        mPage = page;
    return display();
}

int SignInDialog::display()
{
    QLOG_TRACE() << "SignInDialog::display() called";
    return VModalResponder::exec(*this);
}

void SignInDialog::complete(int result, const QString& userId, const QString& username, const QString& email,
                            const QString& password)
{
    mUserId = userId;
    mUsername = username;
    mEmail = email;
    mPassword = password;
    mResult = result;
}

void SignInDialog::dialogComplete()
{
    if (mResult == 0)
        accept();
    else
        reject();
}
