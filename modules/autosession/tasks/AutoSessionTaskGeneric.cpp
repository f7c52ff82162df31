#include "AutoSessionTaskGeneric.h"
