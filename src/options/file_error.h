// Why a settings file or the CAD list could not be read or saved, kept as a kind, the file and
// a reason, so that the command line can print it in English and the palette say it in
// Japanese from one and the same error.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/file_write.h"
#include "text/paths.h"

namespace tarsel::options {

enum class FileFailure {
    kCannotRead,         // it exists but cannot be opened or read
    kIsFolder,           // a folder stands at its path
    kReadOnly,           // its read-only attribute (its write permissions) is set
    kFolderNotWritable,  // it is missing and its folder takes no new file
    kNotWritable,        // its folder takes no new file and it cannot be written in place
    kWriteFailed,        // not every byte could be written (disk full, device error)
    kReplaceFailed,      // the new file could not take the old one's place
    kValueNotStorable,   // a value no line of the file can hold; the reason names it
    kNotConvertible,     // a line the program cannot read keeps the file from becoming UTF-8
};

class FileError : public std::runtime_error {
public:
    // file may be empty while the thrower does not know it; a caller that does throws again
    // with it (WithFile).
    FileError(FileFailure failure, std::filesystem::path file, std::string reason)
        : std::runtime_error(Message(failure, file, reason)),
          failure_(failure),
          file_(std::move(file)),
          reason_(std::move(reason)) {}

    [[nodiscard]] FileFailure Failure() const noexcept { return failure_; }
    [[nodiscard]] const std::filesystem::path& File() const noexcept { return file_; }
    // In English, without the file's name: the system's words, or ours where it gave none.
    [[nodiscard]] const std::string& Reason() const noexcept { return reason_; }

private:
    static std::string Message(FileFailure failure, const std::filesystem::path& file,
                               const std::string& reason) {
        if (file.empty()) return reason;
        const bool reading =
            failure == FileFailure::kCannotRead || failure == FileFailure::kIsFolder;
        return (reading ? "cannot read " : "cannot save ") + text::Utf8FromPath(file) + ": " +
               reason;
    }

    FileFailure failure_;
    std::filesystem::path file_;
    std::string reason_;
};

// The same error for another file type (Error derives from FileError) with the file named.
template <class Error>
[[nodiscard]] Error WithFile(const FileError& e, const std::filesystem::path& file) {
    return Error(e.Failure(), file, e.Reason());
}

// A failed whole-file write as a FileError of the given type.
template <class Error>
[[nodiscard]] Error FromWriteError(const platform::FileWriteError& e,
                                   const std::filesystem::path& file) {
    const auto failure = [&] {
        switch (e.Failure()) {
            case platform::FileWriteFailure::kReadOnly: return FileFailure::kReadOnly;
            case platform::FileWriteFailure::kFolderNotWritable:
                return FileFailure::kFolderNotWritable;
            case platform::FileWriteFailure::kNotWritable: return FileFailure::kNotWritable;
            case platform::FileWriteFailure::kWriteFailed: return FileFailure::kWriteFailed;
            case platform::FileWriteFailure::kReplaceFailed: return FileFailure::kReplaceFailed;
        }
        return FileFailure::kWriteFailed;
    }();
    return Error(failure, file, e.Reason());
}

}  // namespace tarsel::options
