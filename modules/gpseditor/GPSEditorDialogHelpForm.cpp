#include "GPSEditorDialogHelpForm.h"

#include "GPSEditorFormParts.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

using GpsEditorForm::boxOf;
using GpsEditorForm::panel;

namespace {

QLabel* label(QWidget* parent, const char* name, Qt::Alignment alignment)
{
    auto* text = new QLabel(parent);
    text->setObjectName(QLatin1String(name));
    text->setAlignment(alignment);
    return text;
}

QSpacerItem* verticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

} // namespace

void Ui_GPSEditDialogHelp::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("GPSEditDialogHelp"));
    dialog->resize(465, 273);
    dialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* gridLayout_2 = new QGridLayout(dialog);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setHorizontalSpacing(0);

    frame_2 = panel(dialog, "frame_2");
    auto* gridLayout = new QGridLayout(frame_2);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(15);
    gridLayout->setVerticalSpacing(6);

    mGPSEditorHelpCaption1 = label(frame_2, "mGPSEditorHelpCaption1", Qt::AlignCenter);
    mGPSEditorHelpCaption2 = label(frame_2, "mGPSEditorHelpCaption2", Qt::AlignCenter);
    mGPSEditorHelpCaption3 = label(frame_2, "mGPSEditorHelpCaption3", Qt::AlignCenter);
    mGPSEditorHelpCaption4 = label(frame_2, "mGPSEditorHelpCaption4", Qt::AlignCenter);
    gridLayout->addWidget(mGPSEditorHelpCaption1, 0, 0);
    gridLayout->addWidget(mGPSEditorHelpCaption2, 0, 1);
    gridLayout->addWidget(mGPSEditorHelpCaption3, 0, 2);
    gridLayout->addWidget(mGPSEditorHelpCaption4, 0, 3);

    const Qt::Alignment textAlignment = Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop;
    const Qt::Alignment pictureAlignment = Qt::AlignHCenter | Qt::AlignTop;

    mGPSEditorHelpFrame1 = panel(frame_2, "mGPSEditorHelpFrame1");
    auto* verticalLayout_3 = boxOf<QVBoxLayout>(mGPSEditorHelpFrame1, "verticalLayout_3", -1);
    mGPSEditorHelpText1 = label(mGPSEditorHelpFrame1, "mGPSEditorHelpText1", textAlignment);
    mGPSEditorHelpText1->setWordWrap(true);
    verticalLayout_3->addWidget(mGPSEditorHelpText1);
    pushButton = new QPushButton(mGPSEditorHelpFrame1);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setEnabled(false);
    verticalLayout_3->addWidget(pushButton);
    verticalLayout_3->addItem(verticalSpacer());
    gridLayout->addWidget(mGPSEditorHelpFrame1, 1, 0);

    mGPSEditorHelpFrame2 = panel(frame_2, "mGPSEditorHelpFrame2");
    auto* verticalLayout = boxOf<QVBoxLayout>(mGPSEditorHelpFrame2, "verticalLayout", -1);
    mGPSEditorHelpText2 = label(mGPSEditorHelpFrame2, "mGPSEditorHelpText2", textAlignment);
    mGPSEditorHelpText2->setWordWrap(true);
    verticalLayout->addWidget(mGPSEditorHelpText2);
    label_9 = label(mGPSEditorHelpFrame2, "label_9", pictureAlignment);
    label_9->setPixmap(QPixmap(QStringLiteral(":/module_gpseditordialog/images/ic_sync_rest.png")));
    label_9->setScaledContents(false);
    verticalLayout->addWidget(label_9);
    verticalLayout->addItem(verticalSpacer());
    gridLayout->addWidget(mGPSEditorHelpFrame2, 1, 1);

    mGPSEditorHelpFrame3 = panel(frame_2, "mGPSEditorHelpFrame3");
    auto* verticalLayout_2 = boxOf<QVBoxLayout>(mGPSEditorHelpFrame3, "verticalLayout_2", -1);
    mGPSEditorHelpText3 = label(mGPSEditorHelpFrame3, "mGPSEditorHelpText3", textAlignment);
    mGPSEditorHelpText3->setWordWrap(true);
    verticalLayout_2->addWidget(mGPSEditorHelpText3);
    label_12 = label(mGPSEditorHelpFrame3, "label_12", pictureAlignment);
    label_12->setPixmap(QPixmap(QStringLiteral(":/module_gpseditordialog/images/ic_unsync_rest.png")));
    verticalLayout_2->addWidget(label_12);
    verticalLayout_2->addItem(verticalSpacer());
    gridLayout->addWidget(mGPSEditorHelpFrame3, 1, 2);

    mGPSEditorHelpFrame4 = panel(frame_2, "mGPSEditorHelpFrame4");
    auto* verticalLayout_4 = boxOf<QVBoxLayout>(mGPSEditorHelpFrame4, "verticalLayout_4", -1);
    mGPSEditorHelpText4 = label(mGPSEditorHelpFrame4, "mGPSEditorHelpText4", textAlignment);
    mGPSEditorHelpText4->setWordWrap(false);
    verticalLayout_4->addWidget(mGPSEditorHelpText4);
    pushButton_2 = new QPushButton(mGPSEditorHelpFrame4);
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    pushButton_2->setEnabled(false);
    verticalLayout_4->addWidget(pushButton_2);
    verticalLayout_4->addItem(verticalSpacer());
    gridLayout->addWidget(mGPSEditorHelpFrame4, 1, 3);

    gridLayout_2->addWidget(frame_2, 1, 0);
    gridLayout_2->addItem(verticalSpacer(), 2, 0);

    frame = panel(dialog, "frame");
    auto* horizontalLayout = boxOf<QHBoxLayout>(frame, "horizontalLayout", 0);
    horizontalLayout->addItem(new QSpacerItem(276, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = new QPushButton(frame);
    okButton->setObjectName(QStringLiteral("okButton"));
    horizontalLayout->addWidget(okButton);
    gridLayout_2->addWidget(frame, 3, 0);

    retranslateUi(dialog);
    QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_GPSEditDialogHelp::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QString());
    mGPSEditorHelpCaption1->setText(tr("1"));
    mGPSEditorHelpCaption2->setText(tr("2"));
    mGPSEditorHelpCaption3->setText(tr("3"));
    mGPSEditorHelpCaption4->setText(tr("4"));
    mGPSEditorHelpText1->setText(tr("Open a GPS track file (GPX) on your computer"));
    pushButton->setText(tr("Open GPS File..."));
    mGPSEditorHelpText2->setText(
        tr("Play your movie to a recognizable point and click the 'GPS Locked' button to unlock it "));
    mGPSEditorHelpText3->setText(
        tr("Advance the GPS track to the corresponding point and click the 'GPS Unlocked' button to lock it"));
    mGPSEditorHelpText4->setText(tr("Save it"));
    pushButton_2->setText(tr("Save"));
    okButton->setText(tr("Close"));
}
