// What the palette and its target-CAD dialog tell the user about the files beside the program
// (the settings file and the CAD list): in Japanese, naming the file, the English reason after
// it in brackets for whoever is asked to help.
#pragma once

#include <exception>
#include <filesystem>
#include <string>

#include "options/cad_list_file.h"

namespace tarsel::palette {

enum class FileKind {
    kSettings,  // "設定ファイル"
    kCadList,   // "CAD 一覧ファイル"
};

enum class FileAction { kRead, kSave };

// "設定ファイル FILE を保存できません：フォルダーに書き込めません（REASON）". An error that is not
// a FileError (out of memory, say) gives its own text as the reason; none at all gives none.
[[nodiscard]] std::string FileMessage(FileKind kind, const std::filesystem::path& file,
                                      FileAction action, const std::exception& error);
[[nodiscard]] std::string FileMessage(FileKind kind, const std::filesystem::path& file,
                                      FileAction action);

// The lines of a CAD list that were not listed because they are not valid in its encoding,
// by number, and that a save keeps them; empty when there are none.
[[nodiscard]] std::string UnreadableLinesMessage(const std::filesystem::path& file,
                                                 const options::CadListFile& list);

}  // namespace tarsel::palette
