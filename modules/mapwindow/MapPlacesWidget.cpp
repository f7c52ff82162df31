#include "MapPlacesWidget.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

MapPlacesWidget::MapPlacesWidget(QWidget* parent) : QWidget(parent), mLabel(new QLabel(this))
{
    mLabel->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mLabel);
    setMinimumSize(200, 150);
}

void MapPlacesWidget::loadPlacesView()
{
    startLoading(QStringLiteral("load"));
}

void MapPlacesWidget::reloadPlacesView()
{
    startLoading(QStringLiteral("reload"));
}

void MapPlacesWidget::startLoading(const QString& call)
{
    mCalls.append(call);
    mLoaded = false;
    mLoading = true;
    mLabel->setText(tr("Loading the map of places..."));
    const int generation = ++mLoadGeneration;
    QTimer::singleShot(0, this, [this, generation]() {
        if (generation == mLoadGeneration)
            onLoadFinished();
    });
}

void MapPlacesWidget::onLoadFinished()
{
    mLoading = false;
    mLoaded = true;
    mLabel->setText(tr("Places"));
    const QStringList queued = mQueued;
    mQueued.clear();
    for (const QString& type : queued)
        runMapType(type);
    emit placesViewLoaded();
}

void MapPlacesWidget::setMapType(QString type)
{
    static const QStringList kKnown{QStringLiteral("Terrain"), QStringLiteral("Satellite"), QStringLiteral("Hybrid"),
                                    QStringLiteral("Zoom all")};
    if (!kKnown.contains(type))
        return;
    if (mLoaded)
        runMapType(type);
    else
        mQueued.append(type);
}

void MapPlacesWidget::runMapType(const QString& type)
{
    mCalls.append(type);
}
