#include "EventInformationDialog.h"

#include <VEvent.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

EventInformationDialog::EventInformationDialog(bool, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Event Information"));
    mSummary = new QLabel(this);
    mSummary->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mSummary);
    layout->addWidget(buttons);
}

void EventInformationDialog::setEvents(const QList<VObject*>& events)
{
    mEvents = events;
    mShown = nullptr;
}

void EventInformationDialog::showEventInformation()
{
    mShown = mEvents.isEmpty() ? nullptr : mEvents.first();
    const auto* event = qobject_cast<const VEvent*>(mShown);
    mSummary->setText(event ? event->name() : QString());
}
