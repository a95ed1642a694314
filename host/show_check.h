// The show folder's check before the machine starts: every file the show reads is there, is
// a file, can be read and holds what each of its reads takes, so a damaged file is reported
// at once rather than when the scene that reads it comes, minutes into the show.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

// One line per problem, each naming the host path and what is wrong ("data/pal1.pal: 384
// bytes, where the show reads 768 from byte 0"); empty when the show can read everything.
// The module's contents are the player's to judge; only its presence and size are checked.
std::vector<std::string> CheckShowFolder(const std::filesystem::path& folder);

}  // namespace host
