/*
 * Writes a file by sending its bytes to a temporary file beside the target and then renaming that
 * file over the target. When no temporary file can be made, WriteFileWhole may instead overwrite
 * an existing file in place, keeping its old bytes so it can write them back if that fails;
 * WriteFileStreamed refuses instead. Both first refuse a target that is read-only. Two
 * process-wide settings let tests reach the rename and fallback paths: a hook that runs just
 * before the rename, and a flag that refuses new files.
 */
#include "platform/file_write.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <system_error>

#include "text/paths.h"

namespace tarsel::platform {
namespace {

BeforeRenameHook& Hook() {
    static BeforeRenameHook hook;
    return hook;
}

bool& NewFilesRefused() {
    static bool refused = false;
    return refused;
}

// Returns false when the status cannot be read or the path is not a regular file, so a missing
// target is never refused. Read-only means no write bit is set for the owner, the group or others.
bool IsReadOnly(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return false;
    using std::filesystem::perms;
    return (status.permissions() &
            (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

void RefuseReadOnly(const std::filesystem::path& path, const std::string& name) {
    if (IsReadOnly(path))
        throw FileWriteError(FileWriteFailure::kReadOnly, name, "the file is read-only");
}

// An error of 0 means the failing call set no errno.
std::string SystemReason(int error) {
    return error != 0 ? std::generic_category().message(error) : std::string("no reason given");
}

// The whole write through a temporary file. Returns why no temporary file could be made, in
// which case nothing at all was touched; every other failure raises FileWriteError.
std::optional<std::string> WriteThroughTemporaryFile(
    const std::filesystem::path& path, const std::string& name,
    const std::function<void(const ByteSink& sink)>& produce) {
    // Acts as if the folder refused the temporary file, with EACCES as the reason, so that the
    // callers' fallbacks can run.
    if (NewFilesRefused()) return SystemReason(EACCES);
    // A name of its own beside the target, so two saves at once cannot write into each
    // other's temporary file, and the rename stays on one volume.
    std::random_device random;
    std::filesystem::path temp = path;
    // The suffix is a number below one million, for example "plan.dwg" becomes
    // "plan.dwg.tmp123456".
    temp += ".tmp" + std::to_string(random() % 1000000);
    const auto removeTemp = [&temp] {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
    };
    {
        // Cleared first, so a failed open reports its own errno, or "no reason given" when it set
        // none.
        errno = 0;
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return SystemReason(errno);
        // Closes the stream and removes the temporary file, then returns the error for the caller
        // to throw.
        const auto failed = [&] {
            out.close();
            removeTemp();
            return FileWriteError(FileWriteFailure::kWriteFailed, name,
                                  "disk full or not writable");
        };
        try {
            // Each chunk is checked as soon as it is written, so production stops at the first
            // write that fails.
            produce([&](std::string_view bytes) {
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                if (!out) throw failed();
            });
        } catch (...) {
            out.close();
            removeTemp();
            throw;
        }
        // Bytes still in the stream's buffer can fail only here, so the state is checked again
        // after the flush.
        out.flush();
        if (!out) throw failed();
    }
    // The hook sees the finished temporary file and the target before the rename.
    if (Hook()) Hook()(temp, path);
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    // If the rename fails, the target keeps its old content and the temporary file is removed.
    if (ec) {
        removeTemp();
        throw FileWriteError(FileWriteFailure::kReplaceFailed, name, ec.message());
    }
    return std::nullopt;
}

// Puts bytes where the file's old bytes were and cuts off what is left of them.
bool Overwrite(const std::filesystem::path& path, std::string_view bytes) {
    {
        // Opening for both input and output does not truncate, so a file that cannot be opened is
        // left unchanged.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        if (!file) return false;
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.flush();
        if (!file) return false;
    }
    std::error_code ec;
    // Needed when the new content is shorter: after writing 4 bytes over a 10-byte file, 6 old
    // bytes remain until this cuts them off.
    std::filesystem::resize_file(path, bytes.size(), ec);
    return !ec;
}

void WriteInPlace(const std::filesystem::path& path, const std::string& name,
                  std::string_view bytes, const std::string& noTemporaryFile) {
    const auto notWritable = [&](const std::string& how) {
        return FileWriteError(FileWriteFailure::kNotWritable, name,
                              "no file can be created in its folder (" + noTemporaryFile +
                                  "), and the file itself " + how);
    };
    // The old bytes are kept, so that a write that fails part way can put them back.
    std::string old;
    {
        errno = 0;
        // Opened for writing too, so that a file that cannot take the new bytes is refused
        // before anything is changed.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        if (!file) throw notWritable("cannot be written (" + SystemReason(errno) + ")");
        old.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) throw notWritable("cannot be read before it is written");
    }
    // If the overwrite fails, the saved old bytes are written back the same way, and the error
    // says whether that worked.
    if (Overwrite(path, bytes)) return;
    const bool restored = Overwrite(path, old);
    throw FileWriteError(FileWriteFailure::kWriteFailed, name,
                         restored ? "writing it in place failed (disk full or not writable); "
                                    "its old content was written back"
                                  : "writing it in place failed part way (disk full or not "
                                    "writable)");
}

}  // namespace

void SetBeforeRenameHookForTesting(BeforeRenameHook hook) {
    Hook() = std::move(hook);
}

void SetNewFilesRefusedForTesting(bool refused) {
    NewFilesRefused() = refused;
}

void WriteFileWhole(const std::filesystem::path& path, std::string_view bytes,
                    WhenNoTemporaryFile noTemporaryFile) {
    const std::string name = text::Utf8FromPath(path);
    RefuseReadOnly(path, name);
    const auto noTemp =
        WriteThroughTemporaryFile(path, name, [bytes](const ByteSink& sink) { sink(bytes); });
    // No reason returned means the write through the temporary file succeeded.
    if (!noTemp) return;
    std::error_code ec;
    // Writing in place is tried only when the caller asks for it and the target already exists as
    // a regular file.
    if (noTemporaryFile == WhenNoTemporaryFile::kWriteInPlace &&
        std::filesystem::is_regular_file(path, ec)) {
        WriteInPlace(path, name, bytes, *noTemp);
        return;
    }
    throw FileWriteError(FileWriteFailure::kFolderNotWritable, name,
                         "no file can be created in its folder (" + *noTemp + ")");
}

void WriteFileStreamed(const std::filesystem::path& path,
                       const std::function<void(const ByteSink& sink)>& produce) {
    const std::string name = text::Utf8FromPath(path);
    RefuseReadOnly(path, name);
    // There is no in-place fallback here, because that needs the whole byte string, which only
    // WriteFileWhole has.
    if (const auto noTemp = WriteThroughTemporaryFile(path, name, produce)) {
        throw FileWriteError(FileWriteFailure::kFolderNotWritable, name,
                             "no file can be created in its folder (" + *noTemp + ")");
    }
}

}  // namespace tarsel::platform
