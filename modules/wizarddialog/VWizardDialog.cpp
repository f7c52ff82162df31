#include "VWizardDialog.h"

#include <VModalResponder.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

VWizardDialog::VWizardDialog(SubViewType_t type, QWidget* parent) : QDialog(parent), VSubView(type)
{
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Finish"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(buttons);
}

int VWizardDialog::startWizard()
{
    return VModalResponder::exec(*this) == QDialog::Accepted ? 1 : 0;
}
