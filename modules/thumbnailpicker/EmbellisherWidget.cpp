/*
 * The base overlay is a plain widget whose size hook does nothing.
 */
#include "EmbellisherWidget.h"

EmbellisherWidget::EmbellisherWidget(QWidget* parent) : QWidget(parent) {}

void EmbellisherWidget::setThumbnailPreviewSize(QSize&) {}
