#include "GPSEditorDialogModule.h"

const char GPSEditorDialogModule::kModuleType[] = "GPSEditorDialogModule";

GPSEditorDialogModule::GPSEditorDialogModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}
