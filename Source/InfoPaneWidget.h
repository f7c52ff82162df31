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
class QLineEdit;
class VMovie;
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
    // The texts of a movie that the pane edits.
    struct MovieTexts
    {
        QString name;
        QString tags;
        QString story;
        QString location;
        bool operator==(const MovieTexts& other) const
        {
            return name == other.name && tags == other.tags && story == other.story && location == other.location;
        }
    };
    static MovieTexts textsOf(const VMovie* movie);
    static void setTexts(VMovie* movie, const MovieTexts& texts);

    // How a save the library cannot keep is told: in a box now, in a box
    // from the event loop (while the pane lives), or only in the log (the
    // pane is being destroyed).
    enum Telling { TellNow, TellLater, TellNot };
    // Writes every field that differs into the current movie and saves it
    // when anything was changed.
    void commitEdits(Telling tell);
    // Writes a line's text into the current movie when it differs, and saves
    // the current object.
    void commitLine(QLineEdit* edit, QString (VMovie::*value)() const, void (VMovie::*setValue)(const QString&));
    // Saves the movie; when the library cannot keep a change, the movie and
    // the pane go back to the stored texts and the user is told (when tell).
    void saveMovie(VMovie* movie, const MovieTexts& stored, bool changed, Telling tell);

    std::unique_ptr<Ui::InfoPaneWidget> mUi;
    QPointer<VObject> mObject;
    bool mModified = false;
};
