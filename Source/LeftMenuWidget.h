#pragma once

#include <VLibraryTypes.h>

#include <QDate>
#include <QString>
#include <QTreeWidget>

class Camera;
class QToolButton;
class QTreeWidgetItem;

// The source list in the main window's left column: a two-column tree with
// the groups DEVICES (the connected cameras, each with a gear that opens its
// settings), LIBRARY (Movies, Events, Places, Flagged, with a button showing
// the number of flagged movies that clears all flags) and RECENT (Last Date,
// Last 12 Months, Latest Import, Trash). It opens nothing itself: it reports
// the item picked, and the main window opens the view its user data names.
// It follows the camera list and the library's movie list. A camera item is
// known by its status tip, the camera's root path.
class LeftMenuWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit LeftMenuWidget(QWidget* parent = nullptr);

    // Shows the date (short format) as the Last Date item's text; today for
    // an invalid date.
    void setLastImportDate(QDate date);
    // Makes the item of that view name current and announces it; only
    // "Movies" and "Latest Import" are selected from the program.
    void setCurrentItem(QString name);

    QToolButton* flagButton() const { return mFlagButton; }
    int flaggedCount() const { return mFlaggedCount; }
    QTreeWidgetItem* devicesItem() const { return mDevicesItem; }
    QTreeWidgetItem* moviesItem() const { return mMoviesItem; }
    QTreeWidgetItem* lastDateItem() const { return mLastDateItem; }
    // The child item with that user data (a library or recent item), or null.
    QTreeWidgetItem* itemByUserData(const QString& data) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void selectionChangedSignal(QTreeWidgetItem* outSelectedItem);
    void deviceAdded(QString& deviceName, QString& deviceUri);
    void deviceRemoved(QString& outDeviceName, QString& outDeviceUri);
    void configureSelectedCamera();

public slots:
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onItemEntered(QTreeWidgetItem* item, int column);
    void flagButtonClickedSlot();
    void volumeAdded(Camera& inMSD);
    void volumeRemoved(Camera& inMSD);
    void cameraNameChanged(const Camera* inCamera);
    void onObjectStoreOpened(QString path);
    void onObjectStoreClosing(QString path);
    void onGlobalListUpdated(ObjectType_t objectType, ObjectListUpdateType_t updateType);

protected:
    void leaveEvent(QEvent* event) override;

private:
    void addMassStorageDevicesItem();
    void setFlaggedItemWidget(QTreeWidgetItem* item);
    QTreeWidgetItem* addGroupItem(const QString& text, const QString& data);
    QTreeWidgetItem* addChildItem(QTreeWidgetItem* parent, const QString& text, const QString& data);
    QTreeWidgetItem* addCameraItem(Camera& camera);
    QTreeWidgetItem* cameraItem(const QString& rootPath) const;
    void updateDevicesGroup();
    void setCameraIcons(const QTreeWidgetItem* hovered);
    void setGearIcons(const QTreeWidgetItem* hovered);
    void countFlagged();
    // The flag button's style for the current item.
    QString flagButtonStyle() const;
    static bool isCameraItem(const QTreeWidgetItem* item);

    QToolButton* mFlagButton = nullptr;
    QTreeWidgetItem* mLastDateItem = nullptr;
    QTreeWidgetItem* mDevicesItem = nullptr;
    QTreeWidgetItem* mMoviesItem = nullptr;
    QTreeWidgetItem* mRecentItem = nullptr;
    int mFlaggedCount = 0;
    QTreeWidgetItem* mLastClickedItem = nullptr;
};
