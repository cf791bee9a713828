// The one way Tessel reaches the disk, in its units: the error (FileError), the test seam
// (FaultInjection), an open file (File), a folder held open (Folder), a file named only when
// complete (NewFile), path questions for front ends (FileSystem), pure path functions (Paths),
// and beneath them all the calls only Linux answers (SystemCalls).
#pragma once

#include "FaultInjection.h"
#include "File.h"
#include "FileError.h"
#include "FileSystem.h"
#include "Folder.h"
#include "NewFile.h"
#include "Paths.h"
#include "SystemCalls.h"
