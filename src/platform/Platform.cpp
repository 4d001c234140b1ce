#include "platform/Platform.h"
#include "platform/Files.h"
