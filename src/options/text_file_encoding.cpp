/*
 * Converts between the bytes of a small text file and UTF-8 text, for each TextEncoding. The
 * functions fit in one order: detect the encoding, drop the ByteOrderMark bytes, split the body
 * with SplitRawLines keeping each line's end, then decode lines with DecodeText; writing goes back
 * through EncodeText and the same mark. Failure comes back as nullopt rather than a substituted
 * character. UTF-16 is handled here in 16-bit units, while code pages go to the platform
 * functions.
 */
#include "options/text_file_encoding.h"

#include <cstdint>

#include "platform/codepage.h"
#include "text/utf8.h"

namespace tarsel::options {
namespace {

constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomUtf16Le = "\xFF\xFE";
constexpr std::string_view kBomUtf16Be = "\xFE\xFF";

bool IsUtf16(const TextEncoding& e) {
    return e.kind == TextEncodingKind::kUtf16Le || e.kind == TextEncodingKind::kUtf16Be;
}

// Reads the 16-bit unit at byte offset i, so i + 1 must be inside bytes. The bytes 41 00 give
// 0x0041 little-endian and 0x4100 big-endian.
unsigned Unit16(std::string_view bytes, std::size_t i, bool bigEndian) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
}

// Only the low 16 bits of unit are written, with the high byte first for big-endian.
void PutUnit16(std::string& out, unsigned unit, bool bigEndian) {
    const char hi = static_cast<char>(unit >> 8);
    const char lo = static_cast<char>(unit & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
}

// Unpaired surrogates make the bytes invalid: they have no UTF-8 form, and passing them on
// would change the file when it is written back.
std::optional<std::string> DecodeUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const unsigned u = Unit16(bytes, i, bigEndian);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs a following unit, so one in the last unit makes the bytes
            // invalid.
            if (i + 4 > bytes.size()) return std::nullopt;
            const unsigned low = Unit16(bytes, i + 2, bigEndian);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // For example, D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
            // extra i += 2, added to the loop's own step, moves past both units.
            text::AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            text::AppendUtf8(out, u);
        }
    }
    return out;
}

// validUtf8 must be valid, which EncodeText checks first. Code points from 0x10000 take a
// surrogate pair, so 0x1F600 gives D83D then DE00, the reverse of DecodeUtf16.
std::string EncodeUtf16(std::string_view validUtf8, bool bigEndian) {
    std::string out;
    out.reserve(validUtf8.size() * 2);
    for (const char32_t cp : platform::Utf8CodePoints(validUtf8)) {
        if (cp >= 0x10000) {
            PutUnit16(out, 0xD800 + ((cp - 0x10000) >> 10), bigEndian);
            PutUnit16(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), bigEndian);
        } else {
            PutUnit16(out, cp, bigEndian);
        }
    }
    return out;
}

}  // namespace

std::string EncodingName(const TextEncoding& encoding) {
    switch (encoding.kind) {
        case TextEncodingKind::kAnsi: return "CP" + std::to_string(encoding.codePage);
        case TextEncodingKind::kUtf8: return "UTF-8";
        case TextEncodingKind::kUtf8Bom: return "UTF-8 BOM";
        case TextEncodingKind::kUtf16Le: return "UTF-16LE BOM";
        case TextEncodingKind::kUtf16Be: return "UTF-16BE BOM";
    }
    return "?";
}

// A byte-order mark wins over everything else. On Windows, bytes without one are always taken for
// the ANSI code page, even when they are valid UTF-8. Elsewhere, plain ASCII is valid UTF-8 and so
// becomes kUtf8.
TextEncoding DetectTextEncoding(std::string_view bytes) {
    if (bytes.starts_with(kBomUtf8)) return {TextEncodingKind::kUtf8Bom};
    if (bytes.starts_with(kBomUtf16Le)) return {TextEncodingKind::kUtf16Le};
    if (bytes.starts_with(kBomUtf16Be)) return {TextEncodingKind::kUtf16Be};
#ifdef _WIN32
    return {TextEncodingKind::kAnsi, platform::SystemAnsiCodePage()};
#else
    if (platform::IsValidUtf8(bytes)) return {TextEncodingKind::kUtf8};
    return {TextEncodingKind::kAnsi, platform::kCodePageShiftJis};
#endif
}

TextEncoding NewFileEncoding() {
#ifdef _WIN32
    return {TextEncodingKind::kAnsi, platform::SystemAnsiCodePage()};
#else
    return {TextEncodingKind::kUtf8};
#endif
}

std::string_view ByteOrderMark(const TextEncoding& encoding) {
    switch (encoding.kind) {
        case TextEncodingKind::kUtf8Bom: return kBomUtf8;
        case TextEncodingKind::kUtf16Le: return kBomUtf16Le;
        case TextEncodingKind::kUtf16Be: return kBomUtf16Be;
        default: return {};
    }
}

std::vector<RawLine> SplitRawLines(std::string_view body, const TextEncoding& encoding) {
    std::vector<RawLine> lines;
    if (body.empty()) return lines;
    // Code pages keep CR and LF as single bytes that never occur inside a double-byte
    // character (trail bytes start at 0x40), so a byte scan is exact there too.
    const std::size_t unit = IsUtf16(encoding) ? 2 : 1;
    const bool bigEndian = encoding.kind == TextEncodingKind::kUtf16Be;
    const auto at = [&](std::size_t i) -> unsigned {
        return unit == 1 ? static_cast<unsigned char>(body[i]) : Unit16(body, i, bigEndian);
    };
    std::size_t start = 0;
    std::size_t i = 0;
    // The loop steps in whole units, so in UTF-16 a trailing odd byte is never tested and falls
    // into the last line.
    while (i + unit <= body.size()) {
        const unsigned c = at(i);
        if (c != '\r' && c != '\n') {
            i += unit;
            continue;
        }
        std::size_t endLength = unit;
        // CR LF counts as one line end only when the LF unit follows directly. For example,
        // "a\r\nb\rc" splits into a with CR LF, b with CR, and c with no end.
        if (c == '\r' && i + 2 * unit <= body.size() && at(i + unit) == '\n') endLength = 2 * unit;
        lines.push_back(
            {std::string(body.substr(start, i - start)), std::string(body.substr(i, endLength))});
        i += endLength;
        start = i;
    }
    // A body that ends in a line end adds no empty line after it.
    if (start < body.size()) lines.push_back({std::string(body.substr(start)), {}});
    return lines;
}

std::size_t FindAsciiUnit(std::string_view bytes, char c, const TextEncoding& encoding) {
    // Outside UTF-16 this is a plain byte search. In UTF-16 only aligned units match, so c's byte
    // at an odd offset, or as the high byte of another unit, is not taken for it.
    if (!IsUtf16(encoding)) return bytes.find(c);
    const bool bigEndian = encoding.kind == TextEncodingKind::kUtf16Be;
    for (std::size_t i = 0; i + 2 <= bytes.size(); i += 2) {
        if (Unit16(bytes, i, bigEndian) == static_cast<unsigned char>(c)) return i;
    }
    return std::string_view::npos;
}

std::optional<std::string> DecodeText(std::string_view bytes, const TextEncoding& encoding) {
    switch (encoding.kind) {
        case TextEncodingKind::kAnsi: return platform::DecodeCodePage(bytes, encoding.codePage);
        // UTF-8 bytes are only validated and copied.
        case TextEncodingKind::kUtf8:
        case TextEncodingKind::kUtf8Bom:
            if (!platform::IsValidUtf8(bytes)) return std::nullopt;
            return std::string(bytes);
        case TextEncodingKind::kUtf16Le: return DecodeUtf16(bytes, false);
        case TextEncodingKind::kUtf16Be: return DecodeUtf16(bytes, true);
    }
    return std::nullopt;
}

std::optional<std::string> EncodeText(std::string_view utf8, const TextEncoding& encoding) {
    // Validating first means every kind rejects invalid UTF-8, and EncodeUtf16 only ever sees
    // valid text.
    if (!platform::IsValidUtf8(utf8)) return std::nullopt;
    switch (encoding.kind) {
        case TextEncodingKind::kAnsi: return platform::EncodeCodePage(utf8, encoding.codePage);
        case TextEncodingKind::kUtf8:
        case TextEncodingKind::kUtf8Bom: return std::string(utf8);
        case TextEncodingKind::kUtf16Le: return EncodeUtf16(utf8, false);
        case TextEncodingKind::kUtf16Be: return EncodeUtf16(utf8, true);
    }
    return std::nullopt;
}

// Code points from 0x10000 count 2, as a surrogate pair, so "ab" followed by U+1F600 counts 4.
std::size_t Utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    for (const char32_t cp : platform::Utf8CodePoints(utf8)) n += cp >= 0x10000 ? 2 : 1;
    return n;
}

}  // namespace tarsel::options
