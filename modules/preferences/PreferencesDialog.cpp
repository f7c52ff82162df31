#include "PreferencesDialog.h"

#include <VModalResponder.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

PreferencesDialog::PreferencesDialog(const QString& page, QWidget* parent)
    : QDialog(parent), VSubView(SubViewPreferences), mPage(page)
{
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(tr("Preferences"));
    auto* layout = new QVBoxLayout(this);
    mPageLabel = new QLabel(this);
    layout->addWidget(mPageLabel);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void PreferencesDialog::initialize()
{
    mInitialized = true;
}

int PreferencesDialog::exec(const QString& page)
{
    mPage = page;
    mPageLabel->setText(page.isEmpty() ? tr("General") : page);
    return VModalResponder::exec(*static_cast<QDialog*>(this));
}
