// The name Outer File proposes for the selected file.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace tessel {

class Folder;

/// Whether a name in the browsed folder is taken by anything (a file, a folder, a link).
using NameTaken = std::function<bool(const QString& name)>;

/// The output name proposed for the file called name; none for no name. A file that isn't
/// locked gets ".Tessel" appended; where that is taken, a number before its ending: "letter
/// (2).txt.Tessel", "letter (3).txt.Tessel", ... A locked file gets its name back without ".Tessel"; where it has no
/// such ending, or that name is taken, a free name that says it was opened: "letter (opened).txt", "letter (opened
/// 2).txt", ... (for a name without the ending: "report.lck (opened)").
QString proposedOutputName(const QString& name, bool locked, const NameTaken& taken);

/// Whether a name is taken in the held folder, looked up there without following a link; a name
/// that can't be looked at counts as taken.
NameTaken nameTakenIn(std::shared_ptr<const Folder> folder);

} // namespace tessel
