// One way to read and write a number, locale-free, for every field, file and command line of
// the program: a user's locale never changes a figure, and no two readers disagree on a text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarsel::text {

// Why a text is not a number.
enum class NumberError {
    kNotANumber,  // empty, a second sign, a decimal comma, letters, "inf", "nan", hexadecimal
    kOutOfRange,  // a decimal number too large for a double (or an integer type)
};

// A decimal number: blanks (ASCII white space) around it are ignored; one optional sign, then
// a digit or a decimal point; fraction and exponent optional. The value is finite. Anything
// else gives nullopt and, when error is given, the reason.
[[nodiscard]] std::optional<double> ParseDecimal(std::string_view text,
                                                 NumberError* error = nullptr);

// The plain decimals drawings and fields are mostly made of: an optional minus, then digits
// with at most one point among them, 15 digits at most, nothing else (no blank, no exponent).
// True and the value in out for such a text, the very double ParseDecimal gives; false for any
// other, which ParseDecimal may still read. Inline, for readers of millions of numbers: a call
// and an optional cost more than the digits.
[[nodiscard]] inline bool ParsePlainDecimal(std::string_view text, double& out) noexcept {
    // The digits and the power of ten they are divided by are both exact doubles, so the one
    // division rounds correctly.
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    std::uint64_t digitsValue = 0;
    int digits = 0;
    int fraction = -1;  // digits after the point; -1 before it
    for (const char c : text) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
        if (digit < 10) {
            if (++digits > 15) return false;
            digitsValue = digitsValue * 10 + digit;
            if (fraction >= 0) ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    const double value =
        static_cast<double>(digitsValue) / kPowersOfTen[fraction < 0 ? 0 : fraction];
    out = negative ? -value : value;
    return true;
}

// A decimal integer by the same rules (no fraction, no exponent).
[[nodiscard]] std::optional<std::int64_t> ParseInteger(std::string_view text,
                                                       NumberError* error = nullptr);

// The shortest text that reads back as exactly the same double ("0.1", "1e+300", "-0").
[[nodiscard]] std::string ShortestText(double value);

}  // namespace tarsel::text
