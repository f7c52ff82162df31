#include "GPSEditorDialogHelp.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>

GPSEditorDialogHelp::GPSEditorDialogHelp(QWidget* parent, GPSEditorDialog::DialogMode mode) : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    mUi.setupUi(this);

    switch (mode) {
    case GPSEditorDialog::AlignMode:
        setWindowTitle(tr("Help - Align GPS Data", "GPS editor dialog title"));
        break;
    case GPSEditorDialog::ImportMode:
        setWindowTitle(tr("Help - Import GPS Data", "GPS editor dialog title"));
        break;
    default:
        setWindowTitle(tr("Help - GPS Data Editor", "GPS editor dialog title"));
        break;
    }

    // Without an import there is no file to open: the step is left out and
    // the others count from 1.
    if (mode != GPSEditorDialog::ImportMode) {
        mUi.mGPSEditorHelpCaption1->hide();
        mUi.mGPSEditorHelpFrame1->hide();
        mUi.mGPSEditorHelpCaption2->setText(tr("1", "gps editor help step # label"));
        mUi.mGPSEditorHelpCaption3->setText(tr("2", "gps editor help step # label"));
        mUi.mGPSEditorHelpCaption4->setText(tr("3", "gps editor help step # label"));
    }
    fitToTexts();
}

void GPSEditorDialogHelp::fitToTexts()
{
    // The step texts wrap, and a layout of wrapping texts only asks for the
    // room of its widest words: the window could open, or be made, so small
    // that the texts are cut mid-line. It is given the height its texts need
    // at its narrowest, measured in the fonts its style sheet gives them,
    // and opens at least as large as the form wants it.
    ensurePolished();
    layout()->activate();
    const int narrowest = minimumSizeHint().width();
    const QSize least(narrowest, qMax(minimumSizeHint().height(), heightForWidth(narrowest)));
    setMinimumSize(least);
    resize(size().expandedTo(least).expandedTo(QSize(width(), heightForWidth(width()))));
}

GPSEditorDialogHelp::~GPSEditorDialogHelp() = default;
