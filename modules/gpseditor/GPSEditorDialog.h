#pragma once

#include <VMovie.h>
#include <VSubView.h>

#include <QDialog>
#include <QPointer>



// Stand-in for the GPS editor: the sub view of kind 1 the main window keeps,
// holding the movie it was given and the title of its mode; it edits nothing.
class GPSEditorDialog : public QDialog, public VSubView
{
    Q_OBJECT

public:
    enum DialogMode
    {
        AlignMode = 0,
        ImportMode = 1,
        EditMode = 2
    };

    explicit GPSEditorDialog(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }

    void init(VMovie* movie, const QString& displayName, DialogMode mode);
    VMovie* movie() const { return mMovie; }

private:
    QPointer<VMovie> mMovie;
};
