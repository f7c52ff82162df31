/*
 * RegisterCameraWidget reports which required fields are blank. RegisterCameraDialog's accept
 * finds that widget among its children and closes only when nothing is missing. Otherwise it shows
 * a warning and stays open.
 */
#include "RegisterCameraDialog.h"

#include <VModalResponder.h>

#include <QAbstractButton>
#include <QMessageBox>

RegisterCameraWidget::RegisterCameraWidget(QFrame* parent)
    : QFrame(parent),
      mEmailValidator(QRegExp(QStringLiteral("\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,20}\\b"),
                              Qt::CaseSensitive))
{
    setupUi(this);
}

QStringList RegisterCameraWidget::missingFields() const
{
    QStringList missing;
    // A field holding only spaces counts as empty. A blank first name alone gives ["your first
    // name"].
    if (mEmailEdit->text().trimmed().isEmpty())
        missing << tr("your email");
    if (mFirstNameEdit->text().trimmed().isEmpty())
        missing << tr("your first name");
    if (mLastNameEdit->text().trimmed().isEmpty())
        missing << tr("your last name");
    return missing;
}

void RegisterCameraDialog::accept()
{
    const RegisterCameraWidget* fields = findChild<RegisterCameraWidget*>();
    // If the form is not found, nothing counts as missing, and the dialog accepts.
    const QStringList missing = fields ? fields->missingFields() : QStringList();
    if (missing.isEmpty()) {
        QDialog::accept();
        return;
    }
    // The checkable button stays as it was before the press.
    if (auto* button = qobject_cast<QAbstractButton*>(sender()))
        button->setChecked(false);
    // An empty email and last name give "Please enter your email, your last name to register the
    // camera."
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    tr("Please enter %1 to register the camera.").arg(missing.join(QStringLiteral(", "))),
                    QMessageBox::Ok, this);
    VModalResponder::exec(box);
}
