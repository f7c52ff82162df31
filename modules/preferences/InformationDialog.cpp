/*
 * The editor base for library objects: title, tags and location fields, a map, and Done, Next,
 * Previous and Cancel buttons. init must run after the subclass has set up its form. It chooses
 * the widgets for the mode, puts a MapLocationWidget in the map frame and wires fields, buttons
 * and map signals to the handlers here and in the subclass. Field readers turn prompt text into
 * empty values. The location handlers keep the coordinates and the map in step. saveObject writes
 * an object's side-car file and undoes the edits when that fails.
 */
#include "InformationDialog.h"

#include <MapLocationWidget.h>
#include <VBusyWait.h>
#include <VGeoUtils.h>
#include <VMessageBox.h>
#include <VApplication.h>
#include <VObject.h>
#include <VObjectList.h>
#include <VObjectStoreModule.h>
#include <VUiUtils.h>

#include <QCloseEvent>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include <QsLog.h>

InformationDialog::InformationDialog(QWidget* parent)
    : QDialog(parent), VSubView(SubViewInformationDialog),
      mDefaultTagsText(tr("Add tags...", "default movie tags")),
      mDefaultLocationText(tr("Enter the location...", "default movie location")),
      mDefaultTitleText(tr("Enter a title...", "default movie title")),
      mBusyWait(new VBusyWait(this))
{
    // Registers the preferences resources so the form can use them when they are built into a
    // library.
    Q_INIT_RESOURCE(preferences_resources);
}

InformationDialog::~InformationDialog()
{
    VUiUtils::disconnectChildren(this);
}

void InformationDialog::init(enumDialogMode mode)
{
    mMode = mode;
    // mMode is tested as a flag: event mode keeps the count and thumbnail, and any other mode
    // keeps the picker.
    if (mMode & EventDialogMode) {
        form.mThumbnailPicker->hide();
    } else {
        form.mInfoMovieCountLabel->hide();
        form.mInfoThumbnail->hide();
    }

    // The map is made here rather than in the form and is put first in the map frame. Its
    // initialized signal goes to the virtual onMapInitialized, so the subclass places its own
    // markers.
    mLocationMap = new MapLocationWidget(this);
    VUiUtils::insertWidget(form.mMapFrame, mLocationMap, 0);
    connect(mLocationMap, &MapLocationWidget::initialized, this, &InformationDialog::onMapInitialized);
    connect(mLocationMap, &MapLocationWidget::updated, this, &InformationDialog::onMapUpdated);

    // The filter selects a field's whole text when the field takes focus; see eventFilter.
    for (QLineEdit* field : {form.mInfoTitleEdit, form.mLocationEdit, form.mTagsEdit})
        field->installEventFilter(this);

    // Return in a field runs its handler twice: the line edit emits both.
    connect(form.mInfoTitleEdit, &QLineEdit::editingFinished, this, &InformationDialog::onEditingFinishedName);
    connect(form.mInfoTitleEdit, &QLineEdit::returnPressed, this, &InformationDialog::onEditingFinishedName);
    connect(form.mLocationEdit, &QLineEdit::returnPressed, this, &InformationDialog::onEditingFinishedLocation);
    connect(form.mLocationEdit, &QLineEdit::editingFinished, this, &InformationDialog::onEditingFinishedLocation);
    connect(form.mTagsEdit, &QLineEdit::returnPressed, this, &InformationDialog::onEditingFinishedTags);
    connect(form.mTagsEdit, &QLineEdit::editingFinished, this, &InformationDialog::onEditingFinishedTags);

    connect(form.mInfoDoneButton, &QPushButton::clicked, this, &InformationDialog::onDoneClicked);
    connect(form.mInfoNextButton, &QPushButton::clicked, this, &InformationDialog::onNextClicked);
    connect(form.mInfoPreviousButton, &QPushButton::clicked, this, &InformationDialog::onPreviousClicked);
    connect(form.mInfoCancelButton, &QPushButton::clicked, this, &InformationDialog::onCancelClicked);
    for (QWidget* action : {form.mInfoDoneButton, form.mInfoNextButton, form.mInfoPreviousButton})
        mBusyWait->addActionWidget(action);

    // The button row lies on the dialog's own background, whatever the
    // application's sheet gives frames of that name elsewhere.
    form.mBottomButtonFrame->setStyleSheet(
        QStringLiteral("QFrame#mBottomButtonFrame { background: transparent; border: none; }"));

    // Done starts with the focus and as the default button.
    form.mInfoDoneButton->setFocus(Qt::OtherFocusReason);
    form.mInfoDoneButton->setDefault(true);
}

void InformationDialog::updateUI()
{
    // One entry means no paging at all.
    if (mCount == 1) {
        form.mInfoNextFrame->hide();
        form.mInfoPreviousFrame->hide();
        return;
    }
    // For the first of several entries, Next is on and Previous is off.
    if (mIndex == 0) {
        form.mInfoNextButton->setEnabled(true);
        form.mInfoNextFrame->show();
        form.mInfoPreviousButton->setEnabled(false);
        return;
    }
    // Example: with 3 entries, index 1 enables both buttons and index 2 enables only Previous.
    form.mInfoNextButton->setEnabled(mIndex != mCount - 1);
    form.mInfoPreviousButton->setEnabled(true);
}

QString InformationDialog::fieldValue(const QLineEdit* field, const QString& prompt)
{
    // Example: "  Add   tags... " simplifies to the prompt and reads as empty, so prompt text
    // never reaches an object.
    const QString text = field->text().simplified();
    if (text == prompt.simplified())
        return QString();
    return text;
}

QString InformationDialog::name() const
{
    return fieldValue(form.mInfoTitleEdit, mDefaultTitleText);
}

QString InformationDialog::tags() const
{
    return fieldValue(form.mTagsEdit, mDefaultTagsText);
}

QString InformationDialog::location() const
{
    return fieldValue(form.mLocationEdit, mDefaultLocationText);
}

void InformationDialog::setName(const QString& text)
{
    form.mInfoTitleEdit->setText(text);
}

void InformationDialog::setTags(const QString& text)
{
    form.mTagsEdit->setText(text);
}

void InformationDialog::setLocation(const QString& text, bool lookUp)
{
    form.mLocationEdit->setText(text);
    if (lookUp)
        onLocationChanged();
}

bool InformationDialog::onLocationChanged()
{
    // While the dialog holds a position that VGeoUtils accepts, the typed location does not move
    // the map. false reports that nothing was passed on.
    if (mHasGpsPosition && VGeoUtils::validateGpsValue(GpsFieldLatitude, mLatitude, true)
        && VGeoUtils::validateGpsValue(GpsFieldLongitude, mLongitude, true))
        return false;
    const QString text = location();
    if (mLocationMap)
        mLocationMap->setLocation(text);
    if (text.isEmpty()) {
        // Clearing the text drops the coordinates and resets the map to show everything.
        mLatitude = kNoCoordinate;
        mLongitude = kNoCoordinate;
        mapClearMarkers();
        mapZoomAll();
    }
    return true;
}

void InformationDialog::mapClearMarkers()
{
    if (mLocationMap)
        mLocationMap->clearMarkers();
}

void InformationDialog::mapZoomAll()
{
    if (mLocationMap)
        mLocationMap->zoomAll();
}

void InformationDialog::mapAddMovieMarker(double latitude, double longitude, bool draggable)
{
    if (mLocationMap)
        mLocationMap->addMovieMarker(latitude, longitude, draggable);
}

void InformationDialog::loadMap()
{
    if (mLocationMap)
        mLocationMap->initialize();
}

void InformationDialog::onCancelClicked()
{
    done(0);
}

void InformationDialog::done(int result)
{
    // A true takeDone keeps QDialog::done from running here; otherwise the dialog ends normally.
    if (!mBusyWait->takeDone(result))
        QDialog::done(result);
}

void InformationDialog::onEditingFinishedName()
{
    emit fieldEditingFinished(form.mInfoTitleEdit);
}

void InformationDialog::onEditingFinishedTags()
{
    emit fieldEditingFinished(form.mTagsEdit);
}

void InformationDialog::onEditingFinishedLocation()
{
    // The location goes to the map before listeners hear that editing ended.
    onLocationChanged();
    emit fieldEditingFinished(form.mLocationEdit);
}

void InformationDialog::onMapUpdated(QString address, qreal latitude, qreal longitude)
{
    // Only a changed address is written back. When the map reports the text already shown, the
    // field's cursor and modified flag are left alone.
    if (form.mLocationEdit->text() != address)
        form.mLocationEdit->setText(address);
    mLatitude = latitude;
    mLongitude = longitude;
}

bool InformationDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        for (QLineEdit* field : {form.mInfoTitleEdit, form.mLocationEdit, form.mTagsEdit}) {
            if (watched == field)
                QTimer::singleShot(0, field, &QLineEdit::selectAll);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void InformationDialog::closeEvent(QCloseEvent* event)
{
    // The close is always accepted; only the cleanup differs.
    event->accept();
    if (mBusyWait->isBusy()) {
        // A handler below waits on this editor: it ends as after Cancel,
        // without a deletion that the wait's loop could carry out under it.
        mBusyWait->cancel();
        return;
    }
    // An idle editor deletes itself once closed, so no pointer to it may be used after control
    // returns to the event loop.
    deleteLater();
}

bool InformationDialog::saveObject(VObject* object, const QString& title, const std::function<void()>& undo)
{
    // The edits live in the side-car XML (a chosen picture was written by
    // its own setter): that file alone is written.
    if (object->saveXmp())
        return true;
    QLOG_ERROR() << QStringLiteral("InformationDialog: the changes to \"%1\" could not be written to %2.")
                        .arg(title, object->path());
    // Either lookup may be missing, since app may be null. Then no undo runs and the object keeps
    // the edits in memory.
    VObjectStoreModule* stores = app ? app->objectStoreModule() : nullptr;
    VObjectList* list = stores ? stores->objectList(object->type()) : nullptr;
    // The undo is applied only when the object is still the library list's entry for its uid; an
    // object no longer listed keeps the edits.
    if (undo && list && list->objectByUid(object->uid()) == object)
        undo();
    // Every failed save tells the user, naming the title and the file VMessageBox reports for the
    // object.
    VMessageBox::changesNotSaved({title}, {VMessageBox::fileThatKeptChange(object)});
    return false;
}
