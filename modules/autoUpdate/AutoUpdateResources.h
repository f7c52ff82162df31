#pragma once

// Registers the update component's resources (the built-in update INI files,
// the firmware dialog's pictures and documents); safe to call repeatedly.
void mwInitAutoUpdateResources();
