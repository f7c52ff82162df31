#pragma once

#include <QSize>
#include <QWidget>

// An overlay that a thumbnail picker lays over its still picture. The picker
// tells it the size of the picture shown beneath; the base ignores it.
class EmbellisherWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EmbellisherWidget(QWidget* parent = nullptr);

    virtual void setThumbnailPreviewSize(QSize& size);
};
