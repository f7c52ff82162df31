#include "ExportGpsModule.h"

const char ExportGpsModule::kModuleType[] = "ExportGpsModule";

ExportGpsModule::ExportGpsModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}

QString ExportGpsModule::styleSheet() const
{
    return QStringLiteral("/* ExportGpsModule */\n");
}
