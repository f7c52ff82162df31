#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

// Stand-in for the places map page until the map widgets are built: it has
// the page's load, reload and loaded state and takes the map commands,
// running them at once when the page has loaded and queuing them until then.
// Loading ends on the next turn of the event loop. It records what it was
// asked, for tests.
class MapPlacesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MapPlacesWidget(QWidget* parent = nullptr);

    void loadPlacesView();
    void reloadPlacesView();
    bool isPlacesViewLoaded() const { return mLoaded; }
    // "Terrain", "Satellite", "Hybrid" or "Zoom all"; other texts do nothing.
    void setMapType(QString type);

    // What the page was asked, in order: "load", "reload", and each map
    // command as it ran in the page.
    QStringList calls() const { return mCalls; }
    void clearCalls() { mCalls.clear(); }

signals:
    void placesViewLoaded();

private:
    void startLoading(const QString& call);
    void onLoadFinished();
    void runMapType(const QString& type);

    QLabel* mLabel;
    bool mLoaded = false;
    bool mLoading = false;
    int mLoadGeneration = 0;
    QStringList mQueued;
    QStringList mCalls;
};
