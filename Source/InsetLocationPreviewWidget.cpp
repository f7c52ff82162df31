/*
 * Puts an inset overlay over the picker's still-picture stack. It passes the host's inset picture
 * and show switch through to the overlay, and re-emits the overlay's insetLocationChanged as its
 * own signal.
 */
#include "InsetLocationPreviewWidget.h"

#include "InsetEmbellishmentWidget.h"

InsetLocationPreviewWidget::InsetLocationPreviewWidget(QWidget* parent) : ThumbnailPickerWidget(parent)
{
    mInsetOverlay = new InsetEmbellishmentWidget(mThumbnailPreviewStackedWidget);
    mInsetOverlay->setObjectName(QStringLiteral("mInsetEmbellishmentWidget"));
    // Shown over the still picture once there is one.
    mInsetOverlay->hide();
    setEmbellisherWidget(mInsetOverlay, false);
    setBrowseButtonText(tr("Custom..."));
    setShowPreviousNextFrameButtons(false);
    connect(mInsetOverlay, &InsetEmbellishmentWidget::insetLocationChanged, this,
            &InsetLocationPreviewWidget::insetLocationChanged);
}

void InsetLocationPreviewWidget::setInsetImage(QImage& image)
{
    // The pixmap is kept in a member because the overlay holds only a pointer to it, so it must
    // live as long as this widget.
    mInsetSource = QPixmap::fromImage(image);
    mInsetOverlay->setInsetSource(&mInsetSource);
}

void InsetLocationPreviewWidget::setShowInsetImage(bool show)
{
    mInsetOverlay->setShowInset(show);
}

InsetLocationType InsetLocationPreviewWidget::insetLocation() const
{
    return mInsetOverlay ? mInsetOverlay->insetLocation() : 1;
}

void InsetLocationPreviewWidget::showEvent(QShowEvent* event)
{
    ThumbnailPickerWidget::showEvent(event);
}
