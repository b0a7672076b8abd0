#include "platform/linux/MountTable.h"
