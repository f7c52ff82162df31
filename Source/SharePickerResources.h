#pragma once

// Registers the pictures of the share pickers (the inset-corner markers and
// the hidden-location picture); safe to call again.
void mwInitSharePickerResources();
