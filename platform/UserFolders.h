#pragma once
// Where the program may keep its files when its own folder is closed to the user (an installed
// program in /usr/bin): the user's configuration folder of the XDG base directory rules. Plain
// C++, so that batch mode decides as the windowed program does. Any thread.
#include <string>

// Whether the current user may create and replace files in folder (an existing folder).
bool FolderWritable(const std::string& folder);

// "$XDG_CONFIG_HOME/<program>/" when XDG_CONFIG_HOME holds an absolute path, else
// "$HOME/.config/<program>/"; "" when HOME is unset or empty too. Nothing is created.
std::string UserConfigFolder(const std::string& program);

// Creates folder and whichever of its parents are missing, each readable by the user alone.
// Throws Exception "Cannot create folder <folder>: <reason>".
void MakeFolders(const std::string& folder);
