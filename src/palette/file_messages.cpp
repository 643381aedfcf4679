/*
 * Builds the Japanese messages the palette shows about its settings file and CAD list file. Named
 * gives the noun and UTF-8 path that each message starts with. FileMessage adds whether reading or
 * saving failed and, when given an exception, either the Japanese cause of a FileError followed by
 * its English reason in brackets, or the exception's own text. UnreadableLinesMessage names the
 * lines of a CAD list that could not be decoded.
 */
#include "palette/file_messages.h"

#include "options/file_error.h"
#include "text/paths.h"

namespace tarsel::palette {
namespace {

std::string Named(FileKind kind, const std::filesystem::path& file) {
    const char* noun = kind == FileKind::kSettings ? "設定ファイル " : "CAD 一覧ファイル ";
    return noun + text::Utf8FromPath(file);
}

const char* Japanese(options::FileFailure failure) {
    using options::FileFailure;
    switch (failure) {
        case FileFailure::kCannotRead: return "ファイルを開けないか、読み込みに失敗しました";
        case FileFailure::kIsFolder: return "同じ名前のフォルダーがあります";
        case FileFailure::kReadOnly: return "読み取り専用のファイルです";
        case FileFailure::kFolderNotWritable: return "フォルダーに書き込めません";
        case FileFailure::kNotWritable: return "フォルダーにもファイルにも書き込めません";
        case FileFailure::kWriteFailed: return "書き込みが途中で失敗しました";
        case FileFailure::kReplaceFailed: return "元のファイルを新しい内容に置き換えられません";
        case FileFailure::kValueNotStorable:
            return "改行を含むなど、ファイルに書けない値があります";
        case FileFailure::kNotConvertible:
            return "読めない行があるため、新しい値を書くための UTF-8 への変換ができません";
    }
    // Reached only for a FileFailure value that none of the cases above names, such as one cast
    // from an integer.
    return "原因不明のエラーです";
}

}  // namespace

std::string FileMessage(FileKind kind, const std::filesystem::path& file, FileAction action) {
    return Named(kind, file) +
           (action == FileAction::kRead ? " を読み込めません" : " を保存できません");
}

std::string FileMessage(FileKind kind, const std::filesystem::path& file, FileAction action,
                        const std::exception& error) {
    const std::string head = FileMessage(kind, file, action);
    // Only a FileError carries a failure kind; for any other exception its what() text becomes the
    // bracketed reason, with no Japanese cause.
    if (const auto* fileError = dynamic_cast<const options::FileError*>(&error)) {
        return head + "：" + Japanese(fileError->Failure()) + "（" + fileError->Reason() + "）";
    }
    return head + "（" + error.what() + "）";
}

std::string UnreadableLinesMessage(const std::filesystem::path& file,
                                   const options::CadListFile& list) {
    // An empty string tells the caller there is nothing to report.
    if (list.unreadable.empty()) return {};
    std::string numbers;
    for (const options::UnreadableCadListLine& line : list.unreadable) {
        if (!numbers.empty()) numbers += ", ";
        numbers += std::to_string(line.number);
    }
    return Named(FileKind::kCadList, file) + " の " + numbers + " 行目は " +
           options::EncodingName(list.encoding) +
           " の文字として読めないため、一覧に表示しません。ファイルにはそのまま残します。";
}

}  // namespace tarsel::palette
