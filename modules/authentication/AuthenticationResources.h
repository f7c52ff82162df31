#pragma once

// The module's built-in resources: the style sheets and pictures of the
// sign-in dialogs. init() makes them available (once) to every class of the
// module that may be made before the module itself.
namespace AuthenticationResources
{
extern const char kStyleSheet[];        // the module's style sheet
extern const char kExternalStyleSheet[]; // the override file's name
extern const char kInvalidFieldStyle[];
extern const char kNormalFieldStyle[];

void init();
} // namespace AuthenticationResources
