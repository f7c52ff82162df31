#pragma once

// Registers the style sheet and pictures of the GPS editor (a static
// library's resources need it once per process).
void mwInitGpsEditorResources();
