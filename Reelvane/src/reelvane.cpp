#include "reelvane.h"
