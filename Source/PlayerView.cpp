#include "PlayerView.h"

#include <VMovie.h>

#include <QLabel>
#include <QVBoxLayout>

PlayerView::PlayerView(QWidget* parent) : VMainView(MainViewPlayer, parent), mLabel(new QLabel(this))
{
    setObjectName(widgetName());
    mLabel->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mLabel);
}

void PlayerView::setMovieFile(VMovie* movie)
{
    mMovie = movie;
    mLabel->setText(movie ? movie->name() : QString());
    emit clipPointsChangedSignal(movie && movie->hasOffsetSegment());
}

void PlayerView::pauseMovie()
{
    ++mPauseCount;
}
