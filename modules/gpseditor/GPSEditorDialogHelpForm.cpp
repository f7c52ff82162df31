/*
 * Builds the help dialog's widget tree in code. setupUi lays out a grid inside frame_2 with four
 * centred captions in row 0 and four step frames under them in row 1, then adds a spacer and a
 * bottom frame holding the Close button. retranslateUi then fills in every text. Each step is
 * built in two calls: addStep makes the frame and its text, and finishStep adds the picture under
 * it, since the picture needs the step's frame as its parent. connectSlotsByName and style sheet
 * selectors rely on the object names set here.
 */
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

// Creates a named label with the given alignment and no text; retranslateUi sets the text later.
QLabel* label(QWidget* parent, const char* name, Qt::Alignment alignment)
{
    auto* text = new QLabel(parent);
    text->setObjectName(QLatin1String(name));
    text->setAlignment(alignment);
    return text;
}

// Creates an expanding vertical spacer with a size hint of 20 by 40, which takes the spare height
// so the content above it stays at the top.
QSpacerItem* verticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// One step below its caption: a frame with the step's text on top.
struct Step
{
    QFrame* frame = nullptr;
    QVBoxLayout* layout = nullptr;
    QLabel* text = nullptr;
};

// Creates a step's frame on the grid's parent widget and gives it a margin-free vertical layout
// that keeps the style's spacing (-1). It puts the top-aligned text first and places the frame in
// row 1, under the caption in the same column. The returned Step keeps the layout so finishStep
// can add the picture below the text.
Step addStep(QGridLayout* grid, int column, const char* frameName, const char* layoutName, const char* textName,
             bool wordWrap)
{
    Step step;
    step.frame = panel(grid->parentWidget(), frameName);
    step.layout = boxOf<QVBoxLayout>(step.frame, layoutName, -1);
    step.text = label(step.frame, textName, Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    step.text->setWordWrap(wordWrap);
    step.layout->addWidget(step.text);
    grid->addWidget(step.frame, 1, column);
    return step;
}

// The picture of the control the step names, below the text.
template <typename Widget>
Widget* finishStep(const Step& step, Widget* picture)
{
    // The spacer goes after the picture, so text and picture stay at the top when a neighbouring
    // step makes the row taller.
    step.layout->addWidget(picture);
    step.layout->addItem(verticalSpacer());
    return picture;
}

// A disabled button: a picture of the editor's button of the same text.
QPushButton* pictureButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    // Its text comes from retranslateUi like every other text in the form.
    button->setEnabled(false);
    return button;
}

QLabel* picture(QWidget* parent, const char* name, const char* image)
{
    QLabel* shown = label(parent, name, Qt::AlignHCenter | Qt::AlignTop);
    // The image name is appended to the module's resource prefix. With scaled contents off, the
    // pixmap keeps its own size instead of stretching to the label.
    shown->setPixmap(QPixmap(QStringLiteral(":/module_gpseditordialog/images/") + QLatin1String(image)));
    shown->setScaledContents(false);
    return shown;
}

} // namespace

void Ui_GPSEditDialogHelp::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("GPSEditDialogHelp"));
    dialog->resize(465, 273);
    dialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* gridLayout_2 = new QGridLayout(dialog);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    // The outer grid has no horizontal spacing; the inner grid's 15-pixel gaps alone separate the
    // steps.
    gridLayout_2->setHorizontalSpacing(0);

    frame_2 = panel(dialog, "frame_2");
    auto* gridLayout = new QGridLayout(frame_2);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // The inner grid has no margins, so only the outer grid's margins surround the steps.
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

    // Steps 1 to 3 wrap their text to the column width; step 4 below passes false and keeps its
    // short text on one line.
    Step step = addStep(gridLayout, 0, "mGPSEditorHelpFrame1", "verticalLayout_3", "mGPSEditorHelpText1", true);
    mGPSEditorHelpFrame1 = step.frame;
    mGPSEditorHelpText1 = step.text;
    pushButton = finishStep(step, pictureButton(step.frame, "pushButton"));

    step = addStep(gridLayout, 1, "mGPSEditorHelpFrame2", "verticalLayout", "mGPSEditorHelpText2", true);
    mGPSEditorHelpFrame2 = step.frame;
    mGPSEditorHelpText2 = step.text;
    label_9 = finishStep(step, picture(step.frame, "label_9", "ic_sync_rest.png"));

    step = addStep(gridLayout, 2, "mGPSEditorHelpFrame3", "verticalLayout_2", "mGPSEditorHelpText3", true);
    mGPSEditorHelpFrame3 = step.frame;
    mGPSEditorHelpText3 = step.text;
    label_12 = finishStep(step, picture(step.frame, "label_12", "ic_unsync_rest.png"));

    step = addStep(gridLayout, 3, "mGPSEditorHelpFrame4", "verticalLayout_4", "mGPSEditorHelpText4", false);
    mGPSEditorHelpFrame4 = step.frame;
    mGPSEditorHelpText4 = step.text;
    pushButton_2 = finishStep(step, pictureButton(step.frame, "pushButton_2"));

    // In the outer grid, frame_2 sits in row 1, the spacer in row 2 takes any extra height, and
    // the button frame sits in row 3; row 0 is left empty.
    gridLayout_2->addWidget(frame_2, 1, 0);
    gridLayout_2->addItem(verticalSpacer(), 2, 0);

    frame = panel(dialog, "frame");
    auto* horizontalLayout = boxOf<QHBoxLayout>(frame, "horizontalLayout", 0);
    // The expanding spacer pushes the Close button to the right edge.
    horizontalLayout->addItem(new QSpacerItem(276, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = new QPushButton(frame);
    okButton->setObjectName(QStringLiteral("okButton"));
    horizontalLayout->addWidget(okButton);
    gridLayout_2->addWidget(frame, 3, 0);

    // retranslateUi dereferences every widget, so it must run after all of them exist.
    retranslateUi(dialog);
    QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_GPSEditDialogHelp::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QString());
    // Every tr call here uses the GPSEditDialogHelp context declared by Q_DECLARE_TR_FUNCTIONS, so
    // translations must be filed under that context.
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
