// Files the program writes for the user (drawings, settings, lists, fragments) are replaced
// whole or not at all: a crash or a full disk must never leave half a file where the old one was.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tarsel::platform {

// What kept a file from being written, for callers that word it in the user's language.
enum class FileWriteFailure {
    kReadOnly,           // the file's read-only attribute (its write permissions) is set
    kFolderNotWritable,  // the file is missing and its folder takes no new file
    kNotWritable,        // its folder takes no new file and the file cannot be written in place
    kWriteFailed,        // not every byte could be written (disk full, device error)
    kReplaceFailed,      // the finished temporary file could not take the file's place
};

// Why a file could not be written; the message names the file and the system's reason.
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(FileWriteFailure failure, const std::string& file, std::string reason)
        : std::runtime_error("cannot write " + file + ": " + reason),
          failure_(failure),
          reason_(std::move(reason)) {}
    [[nodiscard]] FileWriteFailure Failure() const noexcept { return failure_; }
    // The reason without the file's name, in English ("the file is read-only").
    [[nodiscard]] const std::string& Reason() const noexcept { return reason_; }

private:
    FileWriteFailure failure_;
    std::string reason_;
};

// What to do when no temporary file can be made beside the target.
enum class WhenNoTemporaryFile {
    kFail,
    // Write the existing file in place, as the Windows profile functions always do: a small
    // file the user keeps in a folder that takes no new file (a locked-down install folder)
    // is still saved. A crash during that write can leave it half written, so this is only
    // for small files that would otherwise never be saved at all.
    kWriteInPlace,
};

// Writes bytes to a temporary file of its own beside path, then renames it over path. On any
// failure the temporary file is removed, path is left as it was, and FileWriteError is raised.
// A read-only path is refused, as Windows refuses to replace it, even where the system would
// let the rename through (a POSIX rename needs only the folder to be writable). With
// kWriteInPlace, an existing path whose folder takes no temporary file is overwritten in
// place instead; should that write fail part way, the old bytes are written back.
void WriteFileWhole(const std::filesystem::path& path, std::string_view bytes,
                    WhenNoTemporaryFile noTemporaryFile = WhenNoTemporaryFile::kFail);

// Appends bytes to the file being written; raises FileWriteError when they cannot be written.
using ByteSink = std::function<void(std::string_view bytes)>;

// WriteFileWhole for content made in pieces, so that no copy of the whole file is held: produce
// hands every piece to the sink it is given. Whatever produce throws removes the temporary file
// and leaves path as it was before the exception goes on.
void WriteFileStreamed(const std::filesystem::path& path,
                       const std::function<void(const ByteSink& sink)>& produce);

// Tests only: called with the temporary file and the target after the temporary file is
// written and closed and before the rename. An exception thrown from it leaves both files as a
// crash at that moment would (the temporary file is not removed). Empty: no hook.
using BeforeRenameHook =
    std::function<void(const std::filesystem::path& temp, const std::filesystem::path& target)>;
void SetBeforeRenameHookForTesting(BeforeRenameHook hook);

// Tests only: while set, no temporary file can be made beside any target, as in a folder that
// takes no new file from a user who may still change the files in it. Root, who runs the
// tests, passes every permission check, so no real folder can show that case to them.
void SetNewFilesRefusedForTesting(bool refused);

}  // namespace tarsel::platform
