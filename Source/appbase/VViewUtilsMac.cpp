/*
 * Gives the backing-layer helper an empty body, so a call changes nothing.
 */
#include "VViewUtilsMac.h"

void VViewUtilsMac::makeBackingLayer(QWidget*) {}
