#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo {

/// What reading a whole file found.
struct FileContent
{
    /// other_kind: something that is no regular file (a named pipe, a device, a socket, a
    /// folder), which is neither read nor ever replaced.
    enum class State { absent, read, unreadable, other_kind };
    State state = State::absent;
    std::string bytes; // the content when state is read
};

/// Reads the whole file, following symbolic links, without ever blocking: absent when nothing
/// is at the path, other_kind when what is there is not a regular file (never opened for
/// reading then), unreadable for any other failure and for a file of more than
/// MAX_INPUT_BYTES.
FileContent read_whole_file(const std::filesystem::path &path);

/// Replaces the file's content so that a crash at any moment leaves the old or the new file:
/// writes a temporary file in the same folder, flushes it to disk, renames it over the target.
/// A symbolic link at the target is followed, and the new file takes the old one's permissions;
/// a new file is private to the user (0600). A target that exists but is no regular file (a
/// device such as /dev/null, a named pipe) is never replaced: that is a failure. On failure the
/// target is untouched, the temporary file removed and reason, when given, gets the system's
/// words for it; after the rename the folder is flushed too. Returns success.
bool write_file_atomically(const std::filesystem::path &target, std::string_view bytes,
                           std::string *reason = nullptr);

/// Keeps bytes beside target under a new name, "{name}.unreadable-{UTC time}", with "-2", "-3"...
/// appended if that exists; never replaces an existing file. The copy gets target's permissions
/// (0600 when target is gone), so that a private file gets a private copy.
/// Returns the path, or no value.
std::optional<std::filesystem::path> keep_backup_copy(const std::filesystem::path &target,
                                                      std::string_view bytes);

} // namespace zelvo
