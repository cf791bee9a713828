// What the Windows side of the file layer shares among File, Folder and NewFile: a file's state
// in the layer's terms, and where a name in a held folder is.
#pragma once

#include "facts/Failure.h"
#include "files/File.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace tessel::winfacts {

/// The folder argument of File::openAt that stands for the current directory (Linux's AT_FDCWD).
inline constexpr int CurrentFolder = -100;
/// The file type a link, a junction or another reparse point is given in FileState::mode.
inline constexpr unsigned LinkMode = 0120000;

/// The open file's or folder's state; raises FileError(step) naming shown.
FileState stateOf(void* handle, Step step, const std::string& shown);
/// Keeps where a folder was opened (its long form) for its descriptor, for folderPath.
void rememberFolder(int folder, const std::string& path);
/// Where the held folder (a descriptor of the layer) is now, in the long form: as the system
/// tells, or where it was opened where the system can't tell (wine, past 260 characters). A held
/// folder can't be renamed or moved, so the two agree.
std::string folderPath(int folder, Step step, const std::string& shown);
/// Where name in the held folder is: a name of one part only (no separator, no stream, not "." or
/// ".."), so that nothing leads out of the folder. CurrentFolder takes name as the user's path.
std::string pathIn(int folder, const std::string& name, Step step, const std::string& shown);
/// Sets or clears the read-only attribute, the other attributes kept; 0 or -1 with errno.
int setReadOnly(void* handle, bool readOnly);
/// Gives the file these access and modification dates (its creation date kept).
int setTimes(void* handle, const struct timespec& accessed, const struct timespec& modified);
/// Test seam: new files made without the mark for removal, so that the end of the process leaves
/// them behind as a power cut would.
void leaveNewFilesAsAPowerCut(bool leave);

} // namespace tessel::winfacts
