#pragma once

#include <QString>

// Registers the bundle ":/module_scrubber" (pictures and style sheets); safe
// to call often.
void mwInitScrubberResources();

// The text of a style sheet of the bundle, by file name
// (":/module_scrubber/<name>"); empty when it cannot be read.
QString scrubberStyleSheet(const char* name);
