// The window includes OperationResult by this name; it is defined in OperationResult.h.
#pragma once

#include "OperationResult.h"
