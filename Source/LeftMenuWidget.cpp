/*
 * Builds the source list as a tree with three groups: devices, library and recent. Each group's
 * rows are found by a string key in Qt::UserRole, and camera rows are found by the root path in
 * their status tip. CameraList signals add, remove and rename camera rows. The object store's
 * signals update the Movies tooltip and hook the movie list, whose flag changes drive the count on
 * the button in the Flagged row. Clicks are announced through selectionChangedSignal and
 * configureSelectedCamera.
 */
#include "LeftMenuWidget.h"

#include "CustomStyle.h"
#include "LibraryLists.h"
#include "VApplication.h"
#include "VMessageBox.h"

#include <Camera.h>
#include <CameraConstants.h>
#include <CameraList.h>
#include <QsLog.h>
#include <VAppLocalizer.h>
#include <VMovieList.h>
#include <VObjectStoreModule.h>

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

namespace
{
// These keys identify rows independently of their translated display text.
const char kDevicesData[] = "Devices";
const char kFlaggedData[] = "Flagged";
const char kLatestImportData[] = "Latest Import";
const char kMoviesData[] = "Movies";

const char kDeviceNormalIcon[] = ":Images/list_device_normal.png";
const char kDeviceHoverIcon[] = ":Images/list_device_hover.png";
const char kGearNormalIcon[] = ":Images/gear_normal.png";
const char kGearHoverIcon[] = ":Images/gear_hover.png";

const QSize kGroupSize(173, 30);
const QSize kChildSize(173, 25);
// The gear cell's width of 12 matches the width given to column 1.
const QSize kGearSize(12, 0);

// A null item or an item without UserRole data yields an empty string, so key comparisons against
// it fail.
QString itemKey(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// The picture as drawn, also on a selected row (no tint of the selection
// colour).
QIcon picture(const char* resource)
{
    QIcon icon;
    icon.addFile(QLatin1String(resource), QSize(), QIcon::Normal);
    icon.addFile(QLatin1String(resource), QSize(), QIcon::Selected);
    return icon;
}

QFont helvetica(int pointSize)
{
    return QFont(QStringLiteral("Helvetica"), pointSize);
}
} // namespace

// Q_INIT_RESOURCE is called from a function outside any namespace, as the macro requires, before
// any icon from that resource file is loaded.
static void initSourceListResources()
{
    Q_INIT_RESOURCE(source_list_resources);
}

LeftMenuWidget::LeftMenuWidget(QWidget* parent) : QTreeWidget(parent)
{
    initSourceListResources();

    // Column 0 holds text and icons, and column 1 holds the camera gear. Column 1 stays hidden
    // until a camera is present.
    setColumnCount(2);
    setColumnWidth(1, 12);
    setColumnHidden(1, true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setIndentation(12);
    setHeaderHidden(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setItemsExpandable(false);
    setIconSize(QSize(16, 16));
    auto* style = new CustomStyle;
    style->setParent(this);
    setStyle(style);
    // Selected text stays black in every palette group, rather than the style's highlighted-text
    // colour.
    QPalette colours = palette();
    colours.setColor(QPalette::Active, QPalette::HighlightedText, Qt::black);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    colours.setColor(QPalette::Disabled, QPalette::HighlightedText, Qt::black);
    setPalette(colours);
    // The list filters its own events so that focus-in is caught in eventFilter.
    installEventFilter(this);

    // The Devices group is filled at once from the cameras already present, and its signal
    // connections are made in the same step.
    mDevicesItem = addGroupItem(tr("DEVICES"), QLatin1String(kDevicesData));
    addMassStorageDevicesItem();

    QTreeWidgetItem* library = addGroupItem(tr("LIBRARY"), QStringLiteral("LIBRARY"));
    mMoviesItem = addChildItem(library, tr("Movies"), QLatin1String(kMoviesData));
    // The tooltip shows the opened store's location when there is one, and the default location
    // otherwise; without an app or a store it stays unset.
    if (app) {
        if (VObjectStoreModule* store = app->objectStoreModule()) {
            QString location = store->defaultObjectStoreLocation();
            const QString opened = store->activeObjectStoreLocation();
            if (!opened.isEmpty())
                location = opened;
            mMoviesItem->setToolTip(0, location);
        }
    }
    addChildItem(library, tr("Events"), QStringLiteral("Events"));
    addChildItem(library, tr("Places"), QStringLiteral("Places"));
    QTreeWidgetItem* flagged = addChildItem(library, tr("Flagged"), QLatin1String(kFlaggedData));

    mRecentItem = addGroupItem(tr("RECENT"), QStringLiteral("RECENT"));
    mLastDateItem = addChildItem(mRecentItem, tr("Last Date"), QStringLiteral("Last Date"));
    addChildItem(mRecentItem, tr("Last 12 Months"), QStringLiteral("Last 12 Months"));
    addChildItem(mRecentItem, tr("Latest Import"), QLatin1String(kLatestImportData));
    addChildItem(mRecentItem, tr("Trash"), QStringLiteral("Trash"));

    // Group rows are only enabled, not selectable, so a heading never becomes the current row.
    for (QTreeWidgetItem* group : {mDevicesItem, library, mRecentItem}) {
        group->setExpanded(true);
        group->setFlags(Qt::ItemIsEnabled);
    }
    // The base call is qualified because this class's own setCurrentItem(QString) hides it; it
    // also emits nothing. Marking Movies as last clicked makes a first click on it re-announce the
    // selection.
    QTreeWidget::setCurrentItem(mMoviesItem);
    mLastClickedItem = mMoviesItem;

    // This creates mFlagButton, so it must run before the connect to the button's clicked signal
    // below.
    setFlaggedItemWidget(flagged);

    connect(this, &QTreeWidget::itemClicked, this, &LeftMenuWidget::onItemClicked);
    connect(this, &QTreeWidget::itemEntered, this, &LeftMenuWidget::onItemEntered);
    connect(mFlagButton, &QToolButton::clicked, this, &LeftMenuWidget::flagButtonClickedSlot);
    if (app) {
        if (VObjectStoreModule* store = app->objectStoreModule()) {
            connect(store, &VObjectStoreModule::objectStoreOpened, this, &LeftMenuWidget::onObjectStoreOpened);
            connect(store, &VObjectStoreModule::objectStoreClosing, this, &LeftMenuWidget::onObjectStoreClosing);
        }
    }
}

// A top-level heading row: Helvetica 16 in the brand colour, 30 pixels high.
QTreeWidgetItem* LeftMenuWidget::addGroupItem(const QString& text, const QString& data)
{
    auto* item = new QTreeWidgetItem(this);
    item->setData(0, Qt::DisplayRole, text);
    item->setData(0, Qt::UserRole, data);
    item->setData(0, Qt::FontRole, helvetica(16));
    item->setData(0, Qt::ForegroundRole, QBrush(TRAVLEN_COLOR));
    item->setData(0, Qt::SizeHintRole, kGroupSize);
    return item;
}

QTreeWidgetItem* LeftMenuWidget::addChildItem(QTreeWidgetItem* parent, const QString& text, const QString& data)
{
    auto* item = new QTreeWidgetItem(parent);
    item->setData(0, Qt::DisplayRole, text);
    // A null key leaves UserRole unset, so itemKey gives an empty string for the row; camera rows
    // are created this way.
    if (!data.isNull())
        item->setData(0, Qt::UserRole, data);
    item->setData(0, Qt::FontRole, helvetica(12));
    item->setData(0, Qt::ForegroundRole, QBrush(Qt::white));
    item->setData(0, Qt::SizeHintRole, kChildSize);
    return item;
}

QTreeWidgetItem* LeftMenuWidget::addCameraItem(Camera& camera)
{
    const QString name = camera.cameraName();
    QTreeWidgetItem* item = addChildItem(mDevicesItem, name.isEmpty() ? tr("No Name") : name, QString());
    item->setIcon(0, picture(kDeviceNormalIcon));
    // The root path in the status tip is the key that cameraItem searches for.
    item->setStatusTip(0, camera.mRootPath);
    item->setToolTip(0, camera.mRootPath);
    item->setIcon(1, picture(kGearNormalIcon));
    item->setData(1, Qt::SizeHintRole, kGearSize);
    return item;
}

void LeftMenuWidget::setFlaggedItemWidget(QTreeWidgetItem* item)
{
    // The widget puts an empty label before the flag button in the Flagged row. The button stays
    // hidden until countFlagged finds flagged movies, and the event filter swaps its text on
    // hover.
    auto* container = new QWidget(this);
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 5, 0);
    layout->setSpacing(0);
    mFlagButton = new QToolButton(container);
    mFlagButton->setStyleSheet(QStringLiteral(STYLE_INACTIVE_STATE));
    mFlagButton->setToolTip(tr("Unflag All Movies"));
    mFlagButton->installEventFilter(this);
    mFlagButton->hide();
    layout->addWidget(new QLabel(container));
    layout->addWidget(mFlagButton);
    setItemWidget(item, 0, container);
}

bool LeftMenuWidget::isCameraItem(const QTreeWidgetItem* item)
{
    // A camera row is any child of the Devices group; group rows have no parent.
    return item && item->parent() && itemKey(item->parent()) == QLatin1String(kDevicesData);
}

QTreeWidgetItem* LeftMenuWidget::cameraItem(const QString& rootPath) const
{
    // Linear search by root path; returns the first match, or nullptr when no camera row has that
    // path.
    for (int i = 0; i < mDevicesItem->childCount(); ++i) {
        QTreeWidgetItem* child = mDevicesItem->child(i);
        if (child->statusTip(0) == rootPath)
            return child;
    }
    return nullptr;
}

QTreeWidgetItem* LeftMenuWidget::itemByUserData(const QString& data) const
{
    // Searches only the rows under each group; a group row itself is never matched.
    for (int group = 0; group < topLevelItemCount(); ++group) {
        QTreeWidgetItem* parent = topLevelItem(group);
        for (int i = 0; i < parent->childCount(); ++i) {
            if (itemKey(parent->child(i)) == data)
                return parent->child(i);
        }
    }
    return nullptr;
}

void LeftMenuWidget::updateDevicesGroup()
{
    // The Devices heading is hidden while it has no cameras; both columns are then resized to fit
    // the remaining rows.
    mDevicesItem->setHidden(mDevicesItem->childCount() == 0);
    resizeColumnToContents(1);
    resizeColumnToContents(0);
}

void LeftMenuWidget::addMassStorageDevicesItem()
{
    CameraList* cameras = CameraList::getCameraList();
    connect(cameras, &CameraList::deviceAdded, this, &LeftMenuWidget::volumeAdded);
    connect(cameras, &CameraList::deviceRemoved, this, &LeftMenuWidget::volumeRemoved);
    connect(cameras, &CameraList::cameraNameChanged, this, &LeftMenuWidget::cameraNameChanged);
    // Connects before reading the present cameras, and hides the gear column when there are none.
    const QList<Camera*> present = cameras->mCameras;
    setColumnHidden(1, present.isEmpty());
    for (Camera* camera : present)
        addCameraItem(*camera);
    updateDevicesGroup();
}

void LeftMenuWidget::volumeAdded(Camera& inMSD)
{
    QTreeWidgetItem* item = addCameraItem(inMSD);
    setColumnHidden(1, false);
    updateDevicesGroup();
    // The emitted name is the row text, so an unnamed camera is announced as the "No Name"
    // placeholder.
    QString name = item->text(0);
    QString rootPath = inMSD.mRootPath;
    QLOG_INFO() << "Source list: camera added" << name << rootPath;
    emit deviceAdded(name, rootPath);
}

void LeftMenuWidget::volumeRemoved(Camera& inMSD)
{
    // The gear column is hidden by the camera list's count when this signal arrives, before this
    // row is removed.
    if (CameraList::getCameraList()->count() == 0)
        setColumnHidden(1, true);
    QString rootPath = inMSD.mRootPath;
    if (QTreeWidgetItem* item = cameraItem(rootPath)) {
        mDevicesItem->removeChild(item);
        // The last-clicked row is cleared before the row is deleted, so a later click is not
        // compared against the deleted item.
        if (mLastClickedItem == item)
            mLastClickedItem = nullptr;
        QString name = item->text(0);
        QLOG_INFO() << "Source list: camera removed" << name << rootPath;
        emit deviceRemoved(name, rootPath);
        delete item;
    }
    updateDevicesGroup();
}

void LeftMenuWidget::cameraNameChanged(const Camera* inCamera)
{
    if (!inCamera)
        return;
    if (QTreeWidgetItem* item = cameraItem(inCamera->mRootPath))
        item->setText(0, const_cast<Camera*>(inCamera)->cameraName());
}

void LeftMenuWidget::setCameraIcons(const QTreeWidgetItem* selected)
{
    for (int i = 0; i < mDevicesItem->childCount(); ++i) {
        QTreeWidgetItem* child = mDevicesItem->child(i);
        // Only the selected camera row gets the hover device icon; passing nullptr resets all of
        // them.
        child->setIcon(0, picture(child == selected ? kDeviceHoverIcon : kDeviceNormalIcon));
    }
}

void LeftMenuWidget::setGearIcons(const QTreeWidgetItem* hovered)
{
    for (int i = 0; i < mDevicesItem->childCount(); ++i) {
        QTreeWidgetItem* child = mDevicesItem->child(i);
        child->setIcon(1, picture(child == hovered ? kGearHoverIcon : kGearNormalIcon));
    }
}

// The active style applies only while the current row is Flagged.
QString LeftMenuWidget::flagButtonStyle() const
{
    return QString::fromLatin1(itemKey(currentItem()) == QLatin1String(kFlaggedData) ? STYLE_ACTIVE_STATE
                                                                                      : STYLE_INACTIVE_STATE);
}

void LeftMenuWidget::onItemClicked(QTreeWidgetItem* item, int column)
{
    QTreeWidgetItem* current = currentItem();
    // Clicks are compared with the last clicked row, not with the current row, to tell a repeated
    // click from a new one.
    if (item == mLastClickedItem) {
        // A second click on the same row: the gear configures, the rest
        // announces the item again.
        if (item && item->parent() && column == 1 && itemKey(item->parent()) == QLatin1String(kDevicesData))
            emit configureSelectedCamera();
        else
            emit selectionChangedSignal(item);
        return;
    }
    mLastClickedItem = item;
    QString style;
    // A new click on a leaf row under a group announces it. A camera row also updates the device
    // icons, and asks for configuration when the gear column was hit. Group rows give the inactive
    // flag style.
    if (current && current->parent() && current->childCount() == 0) {
        emit selectionChangedSignal(current);
        if (itemKey(current->parent()) == QLatin1String(kDevicesData)) {
            setCameraIcons(current);
            if (column == 1)
                emit configureSelectedCamera();
            mFlagButton->setStyleSheet(style);
            return;
        }
        style = flagButtonStyle();
    } else {
        style = QString::fromLatin1(STYLE_INACTIVE_STATE);
    }
    setCameraIcons(nullptr);
    mFlagButton->setStyleSheet(style);
}

void LeftMenuWidget::onItemEntered(QTreeWidgetItem* item, int column)
{
    // The gear lights only on a camera row in column 1; entering any other cell resets every gear.
    setGearIcons(isCameraItem(item) && column == 1 ? item : nullptr);
}

void LeftMenuWidget::leaveEvent(QEvent* event)
{
    // Leaving the list resets every gear icon, and the viewport is repainted so the change shows.
    setGearIcons(nullptr);
    viewport()->update();
    QTreeWidget::leaveEvent(event);
}

bool LeftMenuWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the event, so neither the tree nor the button handles it further.
    if (watched == this && event->type() == QEvent::FocusIn) {
        // The list never keeps the keyboard focus.
        clearFocus();
        return true;
    }
    if (watched == mFlagButton && event->type() == QEvent::Enter) {
        mFlagButton->setStyleSheet(flagButtonStyle());
        // On hover the button shows " x " to offer unflagging, and on leave it goes back to the
        // count.
        mFlagButton->setText(QStringLiteral(" x "));
        return true;
    }
    if (watched == mFlagButton && event->type() == QEvent::Leave) {
        mFlagButton->setStyleSheet(flagButtonStyle());
        mFlagButton->setText(QStringLiteral(" %1 ").arg(mFlaggedCount));
        return true;
    }
    return QTreeWidget::eventFilter(watched, event);
}

void LeftMenuWidget::countFlagged()
{
    VMovieList* movies = LibraryLists::movies();
    // Without a movie list the count is 0, and any count of 0 or less hides the button.
    const int count = movies ? movies->count(QStringLiteral("flagged"), QString()) : 0;
    if (count <= 0) {
        mFlaggedCount = 0;
        mFlagButton->hide();
        return;
    }
    mFlaggedCount = count;
    mFlagButton->setText(QStringLiteral(" %1 ").arg(count));
    mFlagButton->show();
}

void LeftMenuWidget::onGlobalListUpdated(ObjectType_t objectType, ObjectListUpdateType_t updateType)
{
    // Only movie updates that can change the flagged count trigger a recount: flag, delete and
    // undelete.
    if (objectType != kObjectType_Movie)
        return;
    if (updateType != kObjectListUpdate_Flag && updateType != kObjectListUpdate_Deleted
        && updateType != kObjectListUpdate_Undeleted)
        return;
    countFlagged();
}

void LeftMenuWidget::flagButtonClickedSlot()
{
    if (VMessageBox::showYesNoMessageBox(tr("Do you want to clear all flagged movies?")) != QMessageBox::Yes)
        return;
    // notSaved collects the movies whose cleared flag could not be saved; without a movie list it
    // stays empty.
    QList<const VObject*> notSaved;
    if (VMovieList* movies = LibraryLists::movies())
        movies->clearFlagged(&notSaved);
    VMessageBox::changesNotSaved(notSaved);
}

void LeftMenuWidget::onObjectStoreOpened(QString path)
{
    mMoviesItem->setToolTip(0, QDir::fromNativeSeparators(path));
    countFlagged();
    if (VMovieList* movies = LibraryLists::movies())
        connect(movies, &VObjectList::updated, this, &LeftMenuWidget::onGlobalListUpdated, Qt::UniqueConnection);
}

void LeftMenuWidget::onObjectStoreClosing(QString) {}

void LeftMenuWidget::setLastImportDate(QDate date)
{
    const QString format = VAppLocalizer::dateFormat(QLocale::ShortFormat);
    QString text = date.toString(format);
    // An invalid date formats as an empty string, so today's date is shown instead.
    if (text.isEmpty())
        text = QDate::currentDate().toString(format);
    mLastDateItem->setText(0, text);
}

void LeftMenuWidget::setCurrentItem(QString name)
{
    // Nothing is emitted when the named row is already current.
    if (itemKey(currentItem()) == name)
        return;
    QTreeWidgetItem* target = nullptr;
    if (name == QLatin1String(kLatestImportData)) {
        // Latest Import is taken only as the third row under Recent with a matching key; any other
        // name besides Movies is ignored.
        if (mRecentItem->childCount() < 3 || itemKey(mRecentItem->child(2)) != QLatin1String(kLatestImportData))
            return;
        target = mRecentItem->child(2);
    } else if (name == QLatin1String(kMoviesData)) {
        target = mMoviesItem;
    } else {
        return;
    }
    // A change made here does not pass through onItemClicked, so the selection is announced
    // directly.
    QTreeWidget::setCurrentItem(target);
    emit selectionChangedSignal(target);
}
