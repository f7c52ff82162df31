#pragma once

#include <VLibraryTypes.h>
#include <VSubView.h>

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui
{
class InfoPaneWidget;
}
class VObject;

// The information pane below the source list: shows the selected movie's
// file name, recording time, caption, tags, story and location, and lets the
// user edit caption, tags, story and location in place. Caption, tags and
// location are written and saved when their editing finishes; a story edit
// is written and saved when the selection changes, and also when the pane is
// hidden or destroyed, so that it is not lost. The current object is held
// weakly: an object deleted meanwhile reads as none.
class InfoPaneWidget : public QWidget, public VSubView
{
    Q_OBJECT

public:
    explicit InfoPaneWidget(QWidget* parent = nullptr);
    ~InfoPaneWidget() override;

    QWidget* widget() override { return this; }

    // Fills the fields from the current movie (fromObject true); an event
    // fills nothing.
    void exchangeData(bool fromObject);

    VObject* currentObject() const { return mObject; }
    bool isModified() const { return mModified; }

protected:
    void hideEvent(QHideEvent* event) override;

private slots:
    void onObjectSelected(VObject* object);
    void onMovieUpdated(VObject* object, ObjectListUpdateType_t type);
    void onCaptionEditingFinished();
    void onTagsEditingFinished();
    void onStoryEditingFinished();
    void onLocationEditingFinished();

private:
    // Writes every field that differs into the current movie and saves it
    // when anything was changed.
    void commitEdits();
    void saveCurrentObject();

    std::unique_ptr<Ui::InfoPaneWidget> mUi;
    QPointer<VObject> mObject;
    bool mModified = false;
};
