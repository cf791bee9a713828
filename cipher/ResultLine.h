// The window includes the sentence-maker by this name; everything is in Sentences.h.
#pragma once

#include "Sentences.h"
