#pragma once

// Registers the style sheets, pictures and lighting presets of the settings
// editor (a static library's resources need it once per process).
void mwInitConfigureCameraResources();
