#pragma once

// Registers the update component's resources (the built-in update INI files,
// the pictures and documents of the firmware dialog and the first-time camera
// wizard); safe to call repeatedly.
void mwInitAutoUpdateResources();
