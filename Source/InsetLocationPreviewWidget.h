#pragma once

#include <ThumbnailPickerWidget.h>
#include <VMovie.h>

#include <QImage>
#include <QPixmap>

class InsetEmbellishmentWidget;

// The thumbnail picker with the inset-corner overlay over its still picture:
// the host hands it the inset picture and reads the corner the user dragged
// it to.
class InsetLocationPreviewWidget : public ThumbnailPickerWidget
{
    Q_OBJECT

public:
    explicit InsetLocationPreviewWidget(QWidget* parent = nullptr);

    void setInsetImage(QImage& image);
    // Takes effect at the overlay's next repaint.
    void setShowInsetImage(bool show);
    // The overlay's corner; 1 without an overlay.
    InsetLocationType insetLocation() const;
    InsetEmbellishmentWidget* insetOverlay() const { return mInsetOverlay; }

signals:
    void insetLocationChanged(InsetLocationType insetLocation);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPixmap mInsetSource;
    InsetEmbellishmentWidget* mInsetOverlay = nullptr;
};
