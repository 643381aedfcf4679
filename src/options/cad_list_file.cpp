/*
 * Reads the CAD list file into decoded lines, together with what a save needs to reproduce the
 * file, and writes a new set of lines back. ParseCadList splits and decodes the lines, recording
 * each undecodable line with the readable text it followed and which occurrence of that text it
 * was. SerializeCadList uses those records to put such lines back in place, and it reuses each
 * line's original bytes while the encoding is unchanged. SaveCadListFile serializes, writes the
 * file whole and re-parses the written bytes into the caller's CadListFile, so the next save
 * starts from what is on disk.
 */
#include "options/cad_list_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/file_write.h"

namespace tarsel::options {
namespace {

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

CadListFile ParseCadList(std::string_view bytes) {
    CadListFile list;
    list.encoding = DetectTextEncoding(bytes);
    const std::string_view body = bytes.substr(ByteOrderMark(list.encoding).size());
    std::size_t number = 0;
    std::map<std::string, std::size_t> seen;  // lines of each text so far
    std::optional<std::string> previous;
    std::size_t previousOccurrence = 0;
    for (const RawLine& raw : SplitRawLines(body, list.encoding)) {
        ++number;
        auto text = DecodeText(raw.bytes, list.encoding);
        // An undecodable line remembers the last readable text before it and that text's
        // occurrence count at that moment, so two identical entries still give the line one exact
        // place.
        if (!text) {
            list.unreadable.push_back({number, raw.bytes, previous, previousOccurrence});
            continue;
        }
        previous = *text;
        // The count is 0 for a text's first line and 1 for its second; an unreadable line that
        // follows records this number.
        previousOccurrence = seen[*text]++;
        // emplace keeps the first occurrence's bytes; a later identical text with other bytes is
        // not stored.
        list.bytesOfLine.emplace(*text, raw.bytes);
        list.lines.push_back(std::move(*text));
    }
    return list;
}

std::optional<CadListFile> LoadCadListFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Tested before ec, because a missing file also sets the error code but is no error here.
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (ec) throw CadListFileError(FileFailure::kCannotRead, path, ec.message());
    if (std::filesystem::is_directory(status)) {
        throw CadListFileError(FileFailure::kIsFolder, path, "it is a folder");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CadListFileError(FileFailure::kCannotRead, path, "cannot open it");
    // Read in binary so that line ends and bytes reach the parser untranslated.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw CadListFileError(FileFailure::kCannotRead, path, "read error");
    return ParseCadList(bytes);
}

CadListBytes SerializeCadList(const std::vector<std::string>& lines, const CadListFile& from) {
    // The unreadable lines by the line they follow; those without one open the file.
    std::vector<std::size_t> atStart;
    std::map<std::pair<std::string, std::size_t>, std::vector<std::size_t>> byPlace;
    for (std::size_t i = 0; i < from.unreadable.size(); ++i) {
        const UnreadableCadListLine& u = from.unreadable[i];
        if (u.after) {
            byPlace[{*u.after, u.afterOccurrence}].push_back(i);
        } else {
            atStart.push_back(i);
        }
    }
    const auto encodeAll = [&](const TextEncoding& to) -> std::optional<std::string> {
        std::string out(ByteOrderMark(to));
        const std::string end = *EncodeText("\r\n", to);
        // In UTF-16 the file's last line can end in half a unit; a line end after it would
        // shift every unit that follows, so it stays last, without one.
        std::string halfUnitTail;
        const bool utf16 =
            to.kind == TextEncodingKind::kUtf16Le || to.kind == TextEncodingKind::kUtf16Be;
        const auto putUnreadable = [&](std::size_t i) {
            const std::string& bytes = from.unreadable[i].bytes;
            if (utf16 && bytes.size() % 2 != 0) {
                halfUnitTail = bytes;
            } else {
                out += bytes;
                out += end;
            }
        };
        // A copy, because encodeAll can run twice (own encoding, then UTF-8) and each run erases
        // the places it has used.
        auto places = byPlace;
        for (const std::size_t i : atStart) putUnreadable(i);
        std::map<std::string, std::size_t> seen;
        for (const std::string& line : lines) {
            const auto kept = from.bytesOfLine.find(line);
            // Original bytes are reused only in the file's own encoding; otherwise the text is
            // encoded anew.
            if (to == from.encoding && kept != from.bytesOfLine.end()) {
                out += kept->second;
            } else {
                const auto bytes = EncodeText(line, to);
                if (!bytes) return std::nullopt;
                out += *bytes;
            }
            out += end;
            // seen[line]++ numbers this occurrence: the second "A" matches unreadable lines
            // recorded after occurrence 1 of "A", and erasing the place puts them back only once.
            const auto place = places.find({line, seen[line]++});
            if (place != places.end()) {
                for (const std::size_t i : place->second) putUnreadable(i);
                places.erase(place);
            }
        }
        // The lines whose line is gone, in file order.
        std::vector<std::size_t> rest;
        for (const auto& [place, indexes] : places)
            rest.insert(rest.end(), indexes.begin(), indexes.end());
        // Sorting the indexes restores file order across the different places they came from.
        std::sort(rest.begin(), rest.end());
        for (const std::size_t i : rest) putUnreadable(i);
        return out + halfUnitTail;
    };
    // nullopt here means some line cannot be held by the file's encoding.
    if (auto bytes = encodeAll(from.encoding)) return {std::move(*bytes), from.encoding};
    // Unreadable bytes have no text to re-encode, so the conversion to UTF-8 is refused.
    if (!from.unreadable.empty()) {
        throw CadListFileError(FileFailure::kNotConvertible, {},
                               "line " + std::to_string(from.unreadable.front().number) +
                                   " of the list is not valid " + EncodingName(from.encoding) +
                                   " text, so the list cannot be converted to UTF-8 to hold "
                                   "the new names");
    }
    const TextEncoding utf8Bom{TextEncodingKind::kUtf8Bom};
    auto bytes = encodeAll(utf8Bom);
    // Failing in UTF-8 as well means a line itself is not valid UTF-8 text.
    if (!bytes) {
        throw CadListFileError(FileFailure::kValueNotStorable, {},
                               "a line of the list is not valid text");
    }
    return {std::move(*bytes), utf8Bom};
}

void SaveCadListFile(const std::filesystem::path& path, const std::vector<std::string>& lines,
                     CadListFile& from) {
    CadListBytes out;
    try {
        out = SerializeCadList(lines, from);
    } catch (const CadListFileError& e) {
        throw WithFile<CadListFileError>(e, path);
    }
    try {
        platform::WriteFileWhole(path, out.bytes, platform::WhenNoTemporaryFile::kWriteInPlace);
    } catch (const platform::FileWriteError& e) {
        throw FromWriteError<CadListFileError>(e, path);
    }
    // Re-parsed so that the encoding, bytesOfLine and unreadable positions describe the bytes now
    // on disk, including a switch to UTF-8.
    from = ParseCadList(out.bytes);
}

CadListEntry SplitCadListLine(std::string_view line) {
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) return {{}, std::string(line)};
    return {std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))};
}

bool CadListLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // UTF-8 bytes compare in code point order.
        const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
        if (ca != cb) return ca < cb;
    }
    // Equal but for case: a shorter prefix comes first, and equal lengths fall to exact byte
    // order, where ASCII capitals sort below lowercase, so "Abc" precedes "abc".
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace tarsel::options
