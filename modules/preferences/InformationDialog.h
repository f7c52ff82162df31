#pragma once

#include "ui_InformationDialog.h"

#include <VSubView.h>

#include <QDialog>
#include <QString>

#include <functional>

class MapLocationWidget;
class QCloseEvent;
class QLineEdit;
class VBusyWait;
class VObject;

// The common base of the movie and the event information editors: one form
// with a title, tags, a description, a thumbnail area, a location field above
// a web map, and Previous, Next, OK and Cancel. The base lays the form out for
// its mode, reads the text fields, keeps the paging state and ties the
// location text to the map; the derived editors fill the fields from their
// object, save them and answer OK, Previous and Next.
//
// Calling order: the derived constructor runs setupUi on form, sets its own
// texts and calls init; the caller gives the list and runs exec().
class InformationDialog : public QDialog, public VSubView
{
    Q_OBJECT

public:
    enum enumDialogMode
    {
        MovieDialogMode = 1,
        EventDialogMode = 2
    };

    // The value of a coordinate that is not set.
    static constexpr double kNoCoordinate = -9999.0;

    explicit InformationDialog(QWidget* parent);
    ~InformationDialog() override;

    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }

    // Lays the form out for mode and creates the location map; called once.
    void init(enumDialogMode mode);
    // Shows, enables or disables Previous and Next for the index and count.
    void updateUI();

    // The fields' values: simplified, and empty when a field holds its prompt.
    QString name() const;
    QString tags() const;
    QString location() const;
    void setName(const QString& text);
    void setTags(const QString& text);
    // Puts text into the location field; with lookUp also looks it up.
    void setLocation(const QString& text, bool lookUp);

    QLineEdit* nameEdit() const { return form.mInfoTitleEdit; }
    QLineEdit* tagsEdit() const { return form.mTagsEdit; }
    QLineEdit* locationEdit() const { return form.mLocationEdit; }
    MapLocationWidget* locationMap() const { return mLocationMap; }

    enumDialogMode mode() const { return mMode; }
    int index() const { return mIndex; }
    int count() const { return mCount; }
    double latitude() const { return mLatitude; }
    double longitude() const { return mLongitude; }
    bool hasGpsPosition() const { return mHasGpsPosition; }

    // Looks the location text up on the map; false when nothing was done
    // because the GPS position stands.
    bool onLocationChanged();

    // The map bridge.
    void mapClearMarkers();
    void mapZoomAll();
    void mapAddMovieMarker(double latitude, double longitude, bool draggable);
    void loadMap();

    Ui_InformationDialog form;

    // The busy state while a save waits for the map: OK, Previous and Next
    // are off; Cancel, Escape and the close control end the wait and the
    // editor with 0, saving nothing.
    VBusyWait* busyWait() const { return mBusyWait; }

signals:
    void fieldEditingFinished(QWidget* fieldWidget);

public slots:
    void onCancelClicked();
    void done(int result) override;
    // OK, Next and Previous: each editor decides what it saves first.
    virtual void onDoneClicked() = 0;
    virtual void onNextClicked() = 0;
    virtual void onPreviousClicked() = 0;
    // Each editor draws its object on the freshly loaded map.
    virtual void onMapInitialized() = 0;
    void onEditingFinishedName();
    void onEditingFinishedTags();
    void onEditingFinishedLocation();
    // Takes a report of the map: the address and its coordinates.
    virtual void onMapUpdated(QString address, qreal latitude, qreal longitude);

protected:
    // VObject::save() on object; a failure is logged and shown in a warning
    // box naming title. When the object is the one the library shows (not a
    // working copy), undo first puts back what the library holds, so that no
    // view shows the change as kept. Returns the save's result.
    static bool saveObject(VObject* object, const QString& title, const std::function<void()>& undo = {});
    // The field's text simplified, empty when it is the field's prompt.
    static QString fieldValue(const QLineEdit* field, const QString& prompt);
    // Selects the whole text of a watched field when it gains focus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // OK and the window's close button: the editor closes and deletes itself
    // later (a caller holding it as a local object drops that deletion).
    // During a wait the close button cancels, as Cancel does.
    void closeEvent(QCloseEvent* event) override;

    enumDialogMode mMode = MovieDialogMode;
    int mIndex = 0;
    int mCount = 0;
    double mLongitude = kNoCoordinate;
    double mLatitude = kNoCoordinate;
    bool mHasGpsPosition = false;
    QString mDefaultTagsText;
    QString mDefaultLocationText;
    QString mDefaultTitleText;
    MapLocationWidget* mLocationMap = nullptr;
    VBusyWait* mBusyWait;
};
