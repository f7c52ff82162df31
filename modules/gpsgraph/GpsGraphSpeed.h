#pragma once

#include "GpsGraphWidget.h"

// Ground speed in metres per second, one point per fix.
class GpsGraphSpeed : public GpsGraphWidget
{
    Q_OBJECT

public:
    explicit GpsGraphSpeed(QWidget* parent = nullptr) : GpsGraphWidget(parent) {}

    void setTrack(const VGpsTrack* track) override;
};
