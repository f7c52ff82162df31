#include "ThumbnailPickerModule.h"

const char ThumbnailPickerModule::kModuleType[] = "ThumbnailPickerModule";

ThumbnailPickerModule::ThumbnailPickerModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}

QString ThumbnailPickerModule::styleSheet() const
{
    return QStringLiteral("/* ThumbnailPickerModule */\n");
}
