// The list of target CADs the user keeps beside the executable: one line per CAD, its display
// name, a TAB, its ProgID. Read in the file's own encoding and written back in it, whole.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/file_error.h"
#include "options/text_file_encoding.h"

namespace tarsel::options {

inline constexpr std::string_view kCadListFileName = "TargetCAD_APIVersion.txt";

// The list file could not be read or written; the message names the file and the reason.
class CadListFileError : public FileError {
public:
    using FileError::FileError;
};

// A line of the file that is not valid in its encoding: not listed, but written back as read.
struct UnreadableCadListLine {
    std::size_t number = 0;  // in the file, from 1
    std::string bytes;       // without its line end
    // The readable line it followed in the file (nullopt: none) and which line of that text
    // it was (0 the first): a save puts it back after that line while the line is still
    // there, so an edit that is undone gives the file back byte for byte.
    std::optional<std::string> after;
    std::size_t afterOccurrence = 0;
};

// The lines of a list file, with what a save needs to write them back unchanged.
struct CadListFile {
    std::vector<std::string> lines;  // the lines that decode, UTF-8, in file order
    // A list never loaded from a file is written in the encoding of a new file.
    TextEncoding encoding = NewFileEncoding();
    // Each line's bytes as read, by its text: a line written back unchanged keeps them even
    // where a code page has two byte forms of one character.
    std::map<std::string, std::string> bytesOfLine;
    std::vector<UnreadableCadListLine> unreadable;  // in file order
};

// Lines end with CR LF, a lone CR or a lone LF; a line end at the very end of the file does
// not start another line. A line that is not valid in the file's encoding does not stop the
// others: it goes into `unreadable`. nullopt when the file does not exist; CadListFileError
// when it exists but cannot be read.
[[nodiscard]] std::optional<CadListFile> LoadCadListFile(const std::filesystem::path& path);
[[nodiscard]] CadListFile ParseCadList(std::string_view bytes);

// Every line, in the order given, each ended by CR LF, in the encoding of `from` (with its
// byte-order mark), and the unreadable lines of `from` as they were read: each after the line
// it followed, or at the end once that line is gone. A line the code page cannot hold turns
// the whole file into UTF-8 with a byte-order mark rather than losing characters; with
// unreadable lines, which have no text to convert, CadListFileError is raised instead.
// Returns the bytes and their encoding.
struct CadListBytes {
    std::string bytes;
    TextEncoding encoding;
};
[[nodiscard]] CadListBytes SerializeCadList(const std::vector<std::string>& lines,
                                            const CadListFile& from);
// Serializes and replaces the file whole (in place where its folder takes no new file); on
// failure the file is as it was and CadListFileError names it. `from` becomes what was
// written.
void SaveCadListFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                     CadListFile& from);

// A line's name (before the first TAB) and ProgID (after it; later TABs belong to it). A line
// without a TAB has an empty name and is all ProgID.
struct CadListEntry {
    std::string name;
    std::string progId;
};
[[nodiscard]] CadListEntry SplitCadListLine(std::string_view line);

// The order of the dialog's list: ASCII letters compared without case, everything else by
// code point; texts equal but for case are ordered by their exact text.
[[nodiscard]] bool CadListLess(std::string_view a, std::string_view b);

}  // namespace tarsel::options
