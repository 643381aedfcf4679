/*
 * Holds a settings file as its lines, each with its raw bytes, logical line end and parsed
 * meaning, so values can be read and changed while untouched lines keep their exact bytes.
 * FromBytes splits and decodes the lines and parses them with ParseLine; the Find helpers locate a
 * section's first block and a key in it by ASCII case-insensitive names. WriteString edits, moves
 * or appends lines and marks them rewritten. Serialize writes kept lines as read and rewritten
 * ones encoded anew, switching the whole file to UTF-8 with a byte-order mark when its encoding
 * cannot hold a new line. Save writes those bytes and re-parses them, so every line becomes a kept
 * line again.
 */
#include "options/profile_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/codepage.h"
#include "platform/file_write.h"
#include "text/numbers.h"

namespace tarsel::options {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters fold; bytes above 0x7F must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// The first kProfileValueMax UTF-16 units of a value; a character that would straddle the
// limit is left out whole.
std::string CapValue(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Only lead bytes are inspected, since i jumps by each character's length; a 4-byte
        // sequence is a UTF-16 surrogate pair and counts two units. With one unit left, a 2-byte
        // accented letter still fits but a 4-byte character ends the value.
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        const std::size_t width = len == 4 ? 2 : 1;
        if (units + width > kProfileValueMax) break;
        units += width;
        i += len;
    }
    return std::string(utf8.substr(0, i));
}

// "\r\n", "\r" or "\n" as read, whatever the encoding's unit size.
std::string LogicalLineEnd(const std::string& encodedEnd) {
    // A UTF-16LE CR LF arrives as CR, NUL, LF, NUL and becomes CR LF; Serialize encodes it again
    // for the target encoding.
    std::string logical;
    for (const char c : encodedEnd) {
        if (c == '\r' || c == '\n') logical += c;
    }
    return logical;
}

// The key a line that does not decode names, when the part before its "=" does.
std::optional<std::string> KeyOfUndecodedLine(std::string_view bytes,
                                              const TextEncoding& encoding) {
    const std::size_t equals = FindAsciiUnit(bytes, '=', encoding);
    if (equals == std::string_view::npos) return std::nullopt;
    const auto name = DecodeText(bytes.substr(0, equals), encoding);
    // A NUL before the "=" ends the line there for the Windows reader: no key.
    if (!name || name->find('\0') != std::string::npos) return std::nullopt;
    ProfileFile::ParsedLine parsed = ProfileFile::ParseLine(*name + "=");
    // A prefix such as "[x" or "; note" parses as a section or as nothing, so it names no key.
    if (parsed.kind != ProfileFile::ParsedLine::Kind::kKey) return std::nullopt;
    return std::move(parsed.name);
}

std::optional<int> ParseProfileInteger(std::string_view text) {
    // Needs at least one digit after "0x"; a bare "0x" goes to the decimal parser.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t value = 0;
        for (const char c : text.substr(2)) {
            unsigned digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<unsigned>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
            value = value * 16 + digit;
            // Checked after every digit, so a long hex string is rejected before the 64-bit value
            // can overflow.
            if (value > 0xFFFFFFFFull) return std::nullopt;
        }
        // Thirty-two bits as the Windows integer readers give them: 0xFFFFFFFF is -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    const auto value = text::ParseInteger(text);
    // Decimal values outside 32 bits are rejected rather than wrapped.
    if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

// A value as a profile line must hold it so that the reader gives it back unchanged.
std::string FormatValue(std::string_view value) {
    const bool blankAtEnd = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool looksQuoted =
        value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
    // Quoting protects what ParseLine would trim or unquote: " a" is written with quotes around
    // it, and a value that is "x" in quotes gets a second pair, which parsing strips back to the
    // first.
    if (blankAtEnd || looksQuoted) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

}  // namespace

ProfileFile::ProfileFile() : encoding_(NewFileEncoding()) {}

ProfileFile::ParsedLine ProfileFile::ParseLine(std::string_view line) {
    ParsedLine parsed;
    const std::string_view t = TrimBlanks(line);
    // Blank lines and ';' comments keep the default kind, neither section nor key.
    if (t.empty() || t.front() == ';') return parsed;
    if (t.front() == '[') {
        std::string_view name = t.substr(1);
        // The name runs to the last ']', so "[a]b]" names "a]b"; without any ']' the rest of the
        // line is the name.
        const auto close = name.rfind(']');
        if (close != std::string_view::npos) name = name.substr(0, close);
        parsed.kind = ParsedLine::Kind::kSection;
        parsed.name = std::string(TrimBlanks(name));
        return parsed;
    }
    // The first '=' splits: "a=b=c" gives the name "a" and the value "b=c".
    const auto equals = t.find('=');
    if (equals == std::string_view::npos) return parsed;
    parsed.kind = ParsedLine::Kind::kKey;
    parsed.name = std::string(TrimBlanks(t.substr(0, equals)));
    std::string_view value = TrimBlanks(t.substr(equals + 1));
    // Only a matching pair is stripped; a value opening with '"' and closing with '\'' stays as it
    // is.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    // Capped here so that reading gives the value the reader would see.
    parsed.value = CapValue(value);
    return parsed;
}

ProfileFile ProfileFile::FromBytes(std::string_view bytes) {
    ProfileFile file;
    file.encoding_ = DetectTextEncoding(bytes);
    file.existed_ = true;
    const std::string_view body = bytes.substr(ByteOrderMark(file.encoding_).size());
    for (RawLine& raw : SplitRawLines(body, file.encoding_)) {
        Line line;
        // Line ends are stored in their logical form; Serialize encodes them again.
        raw.end = LogicalLineEnd(raw.end);
        // Only a line with a "[" or an "=" can be read as anything; the others need no
        // decoding (in UTF-16 the bytes 0x3D and 0x5B stand for other characters too, which
        // only costs a decode).
        const bool mayParse = raw.bytes.find_first_of("[=") != std::string::npos;
        if (const auto text = mayParse ? DecodeText(raw.bytes, file.encoding_) : std::nullopt) {
            // A NUL ends a line for the Windows reader; what follows it is never read.
            line.parsed = ParseLine(std::string_view(*text).substr(0, text->find('\0')));
        } else if (auto key =
                       mayParse ? KeyOfUndecodedLine(raw.bytes, file.encoding_) : std::nullopt) {
            // Still the key's line (a value typed in another encoding, say): a save must
            // replace it, not add a second line that the reader would never reach.
            line.parsed = {ParsedLine::Kind::kKey, std::move(*key), {}};
            // valueUnreadable makes ReadValue treat the key as missing and lets WriteString
            // replace this line.
            line.valueUnreadable = true;
        }
        // The raw bytes are kept so that an unchanged line is written back byte for byte.
        line.raw = std::move(raw);
        file.lines_.push_back(std::move(line));
    }
    return file;
}

ProfileFile ProfileFile::Load(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A missing file gives an empty list in the new-file encoding with existed_ false; tested
    // before ec, which not_found also sets.
    if (status.type() == std::filesystem::file_type::not_found) return ProfileFile();
    if (ec) throw ProfileFileError(FileFailure::kCannotRead, path, ec.message());
    if (std::filesystem::is_directory(status)) {
        throw ProfileFileError(FileFailure::kIsFolder, path, "it is a folder");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ProfileFileError(FileFailure::kCannotRead, path, "cannot open it");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ProfileFileError(FileFailure::kCannotRead, path, "read error");
    return FromBytes(bytes);
}

std::optional<std::size_t> ProfileFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine& p = lines_[i].parsed;
        // Only the first header of a name is found; a repeated section's later blocks are reached
        // through FindKeyInLaterSection.
        if (p.kind == ParsedLine::Kind::kSection && SameName(p.name, section)) return i;
    }
    return std::nullopt;
}

std::size_t ProfileFile::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].parsed.kind != ParsedLine::Kind::kSection) ++i;
    return i;
}

std::optional<std::size_t> ProfileFile::FindKey(std::string_view section,
                                                std::string_view key) const {
    const auto header = FindSection(section);
    if (!header) return std::nullopt;
    const std::size_t end = SectionEnd(*header);
    // Searches only the section's first block, and the first matching key in it wins.
    for (std::size_t i = *header + 1; i < end; ++i) {
        const ParsedLine& p = lines_[i].parsed;
        if (p.kind == ParsedLine::Kind::kKey && SameName(p.name, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> ProfileFile::FindKeyInLaterSection(std::string_view section,
                                                              std::string_view key) const {
    const auto first = FindSection(section);
    if (!first) return std::nullopt;
    bool inSection = false;
    // Starts past the first block; every header resets inSection, so only later blocks with the
    // same name are searched.
    for (std::size_t i = SectionEnd(*first); i < lines_.size(); ++i) {
        const ParsedLine& p = lines_[i].parsed;
        if (p.kind == ParsedLine::Kind::kSection) inSection = SameName(p.name, section);
        if (inSection && p.kind == ParsedLine::Kind::kKey && SameName(p.name, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileFile::ReadValue(std::string_view section,
                                                  std::string_view key) const {
    const auto i = FindKey(section, key);
    // A line whose value could not be decoded counts as absent, so the readers fall back to their
    // defaults.
    if (!i || lines_[*i].valueUnreadable) return std::nullopt;
    return lines_[*i].parsed.value;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
    auto value = ReadValue(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

int ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                             int defaultValue) const {
    const auto value = ReadValue(section, key);
    if (!value) return defaultValue;
    // A value that does not parse, such as "abc", also gives the default.
    return ParseProfileInteger(*value).value_or(defaultValue);
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key,
                           bool defaultValue) const {
    // The default goes through 1 or 0; any nonzero value, such as "2" or "0x10", reads as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::string ProfileFile::DefaultLineEnd() const {
    for (const Line& line : lines_) {
        // Only the file's last line can lack an end, so the first non-empty end shows the file's
        // style; a file with none gets CR LF.
        if (!line.raw.end.empty()) return line.raw.end;
    }
    return "\r\n";
}

void ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    const auto refuse = [&](std::string_view why) {
        throw ProfileFileError(FileFailure::kValueNotStorable, {},
                               "the value of " + std::string(section) + "/" + std::string(key) +
                                   " cannot be stored in a settings file: " + std::string(why));
    };
    // A line break would split the line and a NUL would cut it on reading, so neither can
    // round-trip.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        refuse("it holds a line break or a NUL character");
    }
    if (!platform::IsValidUtf8(value)) refuse("it is not valid text");
    // A longer value would be cut by CapValue on reading, so it is refused instead of silently
    // shortened.
    if (Utf16Length(value) > kProfileValueMax) {
        refuse("it is longer than " + std::to_string(kProfileValueMax) + " characters");
    }

    if (const auto i = FindKey(section, key)) {
        Line& line = lines_[*i];
        // An unchanged value keeps its line as the user left it (quotes, blanks, case).
        if (!line.valueUnreadable && line.parsed.value == value) return;
        // rewritten makes Serialize encode text instead of the raw bytes; the line keeps its line
        // end and the key's spelling.
        line.rewritten = true;
        line.valueUnreadable = false;
        line.text = line.parsed.name + "=" + FormatValue(value);
        line.parsed.value = std::string(value);
        return;
    }

    // The name as the file spells it, also when its line moves up from a later section.
    std::string name(key);
    // A key found only in a later block of the section moves into the first one, where FindKey
    // looks; it is erased before any index below is computed.
    if (const auto later = FindKeyInLaterSection(section, key)) {
        name = lines_[*later].parsed.name;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*later));
    }
    const std::string end = DefaultLineEnd();
    Line added;
    added.rewritten = true;
    added.text = name + "=" + FormatValue(value);
    added.parsed = {ParsedLine::Kind::kKey, std::move(name), std::string(value)};
    added.raw.end = end;

    if (const auto header = FindSection(section)) {
        // After the section's last key, so that blank lines and comments that close the
        // section stay between it and the next one.
        std::size_t at = *header + 1;
        const std::size_t sectionEnd = SectionEnd(*header);
        // at follows the section's last key; in a section with no keys it is the line right after
        // the header.
        for (std::size_t i = *header + 1; i < sectionEnd; ++i) {
            if (lines_[i].parsed.kind == ParsedLine::Kind::kKey) at = i + 1;
        }
        // The line before may be the file's last one, with no line end; it gets one so that the
        // new key starts its own line.
        if (lines_[at - 1].raw.end.empty()) lines_[at - 1].raw.end = end;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
        return;
    }

    // Likewise the file's last line is given an end before a new section is appended after it.
    if (!lines_.empty() && lines_.back().raw.end.empty()) lines_.back().raw.end = end;
    Line header;
    header.rewritten = true;
    header.text = "[" + std::string(section) + "]";
    header.parsed = {ParsedLine::Kind::kSection, std::string(section), {}};
    header.raw.end = end;
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(added));
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void ProfileFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

ProfileFile::Bytes ProfileFile::Serialize() const {
    const auto encodeAll = [this](const TextEncoding& to,
                                  bool reencodeKept) -> std::optional<std::string> {
        std::string out(ByteOrderMark(to));
        for (const Line& line : lines_) {
            if (line.rewritten) {
                const auto bytes = EncodeText(line.text, to);
                if (!bytes) return std::nullopt;
                out += *bytes;
            } else if (reencodeKept) {
                const auto text = DecodeText(line.raw.bytes, encoding_);
                if (!text) {
                    throw ProfileFileError(
                        FileFailure::kNotConvertible, {},
                        "a line of the settings file is not valid " + EncodingName(encoding_) +
                            " text, so the file cannot be converted to UTF-8 to hold the new "
                            "values");
                }
                out += *text;
            } else {
                out += line.raw.bytes;
            }
            // The stored logical end is encoded in the target's unit size, e.g. two bytes per
            // character in UTF-16.
            out += *EncodeText(line.raw.end, to);
        }
        return out;
    };
    // First the file's own encoding with kept bytes as read; this fails only when a rewritten
    // line's text cannot be encoded.
    if (auto bytes = encodeAll(encoding_, false)) return {std::move(*bytes), encoding_};
    // A character the code page cannot hold (a layer name in another script): the file
    // becomes UTF-8 rather than losing it to a "?".
    const TextEncoding utf8Bom{TextEncodingKind::kUtf8Bom};
    return {*encodeAll(utf8Bom, true), utf8Bom};
}

void ProfileFile::Save(const std::filesystem::path& path) {
    Bytes out;
    try {
        out = Serialize();
    } catch (const ProfileFileError& e) {
        // Serialize throws without a path; the error is raised again naming this file.
        throw WithFile<ProfileFileError>(e, path);
    }
    try {
        // A write failure leaves the object unchanged, since the re-parse below runs only after a
        // successful write.
        platform::WriteFileWhole(path, out.bytes, platform::WhenNoTemporaryFile::kWriteInPlace);
    } catch (const platform::FileWriteError& e) {
        throw FromWriteError<ProfileFileError>(e, path);
    }
    encoding_ = out.encoding;
    existed_ = true;
    // The lines now stand in the file as written.
    *this = FromBytes(out.bytes);
}

}  // namespace tarsel::options
