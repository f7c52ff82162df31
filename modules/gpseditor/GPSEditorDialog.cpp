#include "GPSEditorDialog.h"

#include <VMovie.h>

GPSEditorDialog::GPSEditorDialog(QWidget* parent) : QDialog(parent), VSubView(SubViewGpsEditor)
{
    setWindowTitle(tr("GPS Data Editor"));
}

void GPSEditorDialog::init(VMovie* movie, const QString&, DialogMode mode)
{
    mMovie = movie;
    switch (mode) {
    case AlignMode:
        setWindowTitle(tr("Align GPS Data"));
        break;
    case ImportMode:
        setWindowTitle(tr("Import GPS Data"));
        break;
    default:
        setWindowTitle(tr("GPS Data Editor"));
        break;
    }
}
