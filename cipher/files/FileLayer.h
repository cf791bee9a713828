// The one way Tessel reaches the disk, in its units: the error (FileError), the test seam
// (FaultInjection), an open file (File), a folder held open (Folder), a file named only when
// complete (NewFile), path questions for front ends (FileSystem), pure path functions (Paths),
// and beneath them all the calls only Linux answers (SystemCalls).
#pragma once

#include "files/DescriptorBudget.h"
#include "files/FaultInjection.h"
#include "files/File.h"
#include "files/FileError.h"
#include "files/FileSystem.h"
#include "files/Folder.h"
#include "files/NewFile.h"
#include "files/Paths.h"
#include "files/SystemCalls.h"
