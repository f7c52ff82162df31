#include "RegisterCameraDialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void Ui_RegisterCameraDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("RegisterCameraDialog"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->resize(600, 221);
    auto* layout = new QVBoxLayout(dialog);
    auto* fields = new QGridLayout;
    mEmailEdit = new QLineEdit(dialog);
    mEmailEdit->setObjectName(QStringLiteral("mEmailEdit"));
    mFirstNameEdit = new QLineEdit(dialog);
    mFirstNameEdit->setObjectName(QStringLiteral("mFirstNameEdit"));
    mLastNameEdit = new QLineEdit(dialog);
    mLastNameEdit->setObjectName(QStringLiteral("mLastNameEdit"));
    fields->addWidget(new QLabel(QCoreApplication::translate("RegisterCameraDialog", "Your email"), dialog), 0, 0);
    fields->addWidget(mEmailEdit, 0, 1, 1, 2);
    fields->addWidget(new QLabel(QCoreApplication::translate("RegisterCameraDialog", "Your name"), dialog), 1, 0);
    fields->addWidget(mFirstNameEdit, 1, 1);
    fields->addWidget(mLastNameEdit, 1, 2);
    layout->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    mOkButton = new QPushButton(dialog);
    mOkButton->setObjectName(QStringLiteral("mOkButton"));
    mCancelButton = new QPushButton(dialog);
    mCancelButton->setObjectName(QStringLiteral("mCancelButton"));
    buttons->addWidget(mOkButton);
    buttons->addWidget(mCancelButton);
    layout->addLayout(buttons);
    QObject::connect(mOkButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(mCancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    retranslateUi(dialog);
}

void Ui_RegisterCameraDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("RegisterCameraDialog", "Camera Registration"));
    mFirstNameEdit->setPlaceholderText(QCoreApplication::translate("RegisterCameraDialog", "First name"));
    mLastNameEdit->setPlaceholderText(QCoreApplication::translate("RegisterCameraDialog", "Last name"));
    mOkButton->setText(QCoreApplication::translate("RegisterCameraDialog", "Register"));
    mCancelButton->setText(QCoreApplication::translate("RegisterCameraDialog", "Cancel"));
}
