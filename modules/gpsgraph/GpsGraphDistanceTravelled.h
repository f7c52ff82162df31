#pragma once

#include "GpsGraphWidget.h"

// Distance travelled since the first fix, in metres, one point per fix.
class GpsGraphDistanceTravelled : public GpsGraphWidget
{
    Q_OBJECT

public:
    explicit GpsGraphDistanceTravelled(QWidget* parent = nullptr) : GpsGraphWidget(parent) {}

    void setTrack(const VGpsTrack* track) override;
};
