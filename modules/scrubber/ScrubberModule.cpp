#include "ScrubberModule.h"

const char ScrubberModule::kModuleType[] = "ScrubberModule";

ScrubberModule::ScrubberModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}

QString ScrubberModule::styleSheet() const
{
    return QStringLiteral("/* ScrubberModule */\n");
}
