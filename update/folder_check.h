#pragma once

#include <string>

// Whether the portable mode's three folders may be worked on at all: the swap
// moves, deletes and ends processes inside them, so they must be three
// separate places and the program folder a real installation.
namespace qx::update {

// Empty when the folders, each given as `resolvedPath` made it (empty when
// that failed), are fit, else why not (a log text). A program folder without
// its host is fit only while the journal of an interrupted swap of it is there.
std::string folderProblem(const std::string& app, const std::string& stage, const std::string& backup);

// `path` resolved through every symlink of its existing part; the part that
// does not exist yet is appended with "." and ".." applied. Relative paths
// start at the working folder. Empty when that fails.
std::string resolvedPath(const std::string& path);

// True when `path` is `folder` or lies inside it, component by component.
bool isWithin(const std::string& path, const std::string& folder);

} // namespace qx::update
