/*
 * Builds the list object under its Qt parent; the list starts empty.
 */
#include "VObjectList.h"

VObjectList::VObjectList(QObject* parent) : QObject(parent) {}
