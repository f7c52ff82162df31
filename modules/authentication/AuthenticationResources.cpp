/*
 * Registers the module's compiled Qt resources once and names the style sheets it uses: built-in
 * resource paths and the name of an external file.
 */
#include "AuthenticationResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE cannot be used inside a namespace, so the call lives in this file-level
// function.
static void initAuthenticationResources()
{
    Q_INIT_RESOURCE(authentication_resources);
}

namespace AuthenticationResources
{
const char kStyleSheet[] = ":/module_authentication/resources/authentication_stylesheet.qss";
const char kExternalStyleSheet[] = "authentication_stylesheet.qss";
const char kInvalidFieldStyle[] = ":/module_authentication/resources/signInTextField_invalid.qss";
const char kNormalFieldStyle[] = ":/module_authentication/resources/signInTextField_normal.qss";

void init()
{
    // A function-local static is initialised only once, so repeated init() calls register the
    // resources a single time.
    static const bool done = [] {
        initAuthenticationResources();
        return true;
    }();
    Q_UNUSED(done);
}
} // namespace AuthenticationResources
