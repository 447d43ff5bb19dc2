#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

/// What reading a whole file found.
struct FileContent
{
    enum class State { absent, read, unreadable };
    State state = State::absent;
    std::string bytes; // the content when state is read
};

/// Reads the whole file. absent when nothing is at the path; unreadable for any other failure,
/// a directory in the file's place included.
FileContent read_whole_file(const std::filesystem::path &path);

/// Replaces the file's content so that a crash at any moment leaves the old or the new file:
/// writes a temporary file in the same folder, flushes it to disk, renames it over the target.
/// A symbolic link at the target is followed, and the new file takes the old one's permissions.
/// On failure the target is untouched and the temporary file removed; returns success.
bool write_file_atomically(const std::filesystem::path &target, std::string_view bytes);

/// Keeps bytes beside target under a new name, "{name}.unreadable-{UTC time}", with "-2", "-3"...
/// appended if that exists; never replaces an existing file. Returns the path, or no value.
std::optional<std::filesystem::path> keep_backup_copy(const std::filesystem::path &target,
                                                      std::string_view bytes);

} // namespace zelvo
