/*
 * Tests ProfileFile, which turns profile bytes into sections and keys and can write values back
 * into them. The reader tests run the shared ReaderCases, filtered for the platform by
 * CaseAppliesHere, and check ReadValue, ReadInteger and ReadBool. The writer tests build a file
 * with FromBytes or default construction, call WriteString or WriteInteger, and compare
 * Serialize().bytes with the exact expected bytes. That way every kept line, line end and encoding
 * is checked byte for byte. Several tests also read the serialized bytes back with FromBytes to
 * confirm a value reads as written.
 */
#include "options/profile_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_write.h"
#include "profile_reader_cases.h"
#include "scratch_folder.h"

namespace tarsel::options {
namespace {

using testing::Needs;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// Decides whether a shared reader case can run on this build. On Windows, cases needing the UTF-8
// fallback are skipped, and Shift-JIS fallback cases run only when the system ANSI code page is
// Shift-JIS. Elsewhere every case runs.
bool CaseAppliesHere(Needs needs) {
#ifdef _WIN32
    if (needs == Needs::kUtf8Fallback) return false;
    if (needs == Needs::kShiftJisFallback)
        return platform::SystemAnsiCodePage() == platform::kCodePageShiftJis;
#else
    (void)needs;
#endif
    return true;
}

TEST(ProfileReader, FollowsTheProfileRules) {
    for (const testing::ReaderCase& c : testing::ReaderCases()) {
        SCOPED_TRACE(c.name);
        // A skipped case is not a failure. SCOPED_TRACE above puts the case name into any failure
        // message.
        if (!CaseAppliesHere(c.needs)) continue;
        const ProfileFile file = ProfileFile::FromBytes(c.bytes);
        EXPECT_EQ(file.ReadValue(c.section, c.key), c.value);
        // The shared kIntDefault lets a case expect that default when its value is not an integer.
        EXPECT_EQ(file.ReadInteger(c.section, c.key, testing::kIntDefault), c.integer);
    }
}

// ReadBool is true for any integer but zero, negative ones included. A non-integer value or a
// missing key gives the default. E=0x0 is read as integer zero, so it gives false even with the
// default true.
TEST(ProfileReader, BooleansAreIntegersNotZero) {
    const ProfileFile file = ProfileFile::FromBytes("[S]\nA=0\nB=2\nC=-1\nD=yes\nE=0x0\n");
    EXPECT_FALSE(file.ReadBool("S", "A", true));
    EXPECT_TRUE(file.ReadBool("S", "B", false));
    EXPECT_TRUE(file.ReadBool("S", "C", false));
    EXPECT_TRUE(file.ReadBool("S", "D", true));  // not an integer: the default
    // Checking D with both defaults shows that the result is the default passed, not a fixed
    // value.
    EXPECT_FALSE(file.ReadBool("S", "D", false));
    EXPECT_FALSE(file.ReadBool("S", "E", true));
    EXPECT_TRUE(file.ReadBool("S", "Missing", true));
}

TEST(ProfileReader, RandomBytesGiveDefaultsWithoutFailing) {
    // A fixed seed makes the 10 MiB of bytes the same on every run, so any failure can be
    // repeated.
    std::mt19937 random(20251210);
    std::string bytes(10 * 1024 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // FromBytes must not throw on bytes with no usable structure, and lookups must fall back to
    // their defaults.
    const ProfileFile file = ProfileFile::FromBytes(bytes);
    EXPECT_EQ(file.ReadString("LT_Tarsel", "M_Layer", "H_TEXT"), "H_TEXT");
    EXPECT_EQ(file.ReadInteger("LT_Tarsel", "Keta1", 2), 2);
    // Written back untouched, every byte stays.
    EXPECT_EQ(file.Serialize().bytes, bytes);
}

// Section and key names match without regard to case: LT_Tarsel finds [lt_tarsel] and Keta1 finds
// keta1, while the Keta1 in [Other] is untouched. A changed line is rewritten as key=value in the
// file's own spelling of the key, and its text after ';' counts as value, not comment. A new key
// goes after the section's last key line, before the trailing comment and blank line. A new
// section is appended after a line end is added to the unterminated last line.
TEST(ProfileWriter, ChangesOnlyTheKeysWrittenAndKeepsEverythingElse) {
    const std::string before =
        "; kept comment\r\n"
        "[Other]\r\n"
        "Keta1 = 9\r\n"
        "\r\n"
        "[lt_tarsel]\r\n"
        "  keta1 = 3  ; not a comment\r\n"
        "M_Layer=\"H_TEXT\"\r\n"
        "; closing comment\r\n"
        "\r\n"
        "[Tail]\r\n"
        "x=1";
    ProfileFile file = ProfileFile::FromBytes(before);
    file.WriteInteger("LT_Tarsel", "Keta1", 4);
    file.WriteString("LT_Tarsel", "M_Layer", "H_TEXT");  // unchanged: the line stays as it is
    file.WriteString("LT_Tarsel", "Haba1", "1,2");       // new: after the section's last key
    file.WriteInteger("Form", "Top", 5);                 // new section at the end
    EXPECT_EQ(file.Serialize().bytes,
              "; kept comment\r\n"
              "[Other]\r\n"
              "Keta1 = 9\r\n"
              "\r\n"
              "[lt_tarsel]\r\n"
              "keta1=4\r\n"
              "M_Layer=\"H_TEXT\"\r\n"
              "Haba1=1,2\r\n"
              "; closing comment\r\n"
              "\r\n"
              "[Tail]\r\n"
              "x=1\r\n"
              "[Form]\r\n"
              "Top=5\r\n");
}

// New lines follow the line end the file already uses: LF for an LF file, CR for a CR-only file,
// and CR LF for an empty file. In the CR case, the unterminated A=1 first gains a CR.
TEST(ProfileWriter, NewLinesFollowTheFilesLineEnds) {
    ProfileFile lf = ProfileFile::FromBytes("[S]\nA=1\n");
    lf.WriteString("S", "B", "2");
    EXPECT_EQ(lf.Serialize().bytes, "[S]\nA=1\nB=2\n");
    ProfileFile cr = ProfileFile::FromBytes("[S]\rA=1");
    cr.WriteString("S", "B", "2");
    EXPECT_EQ(cr.Serialize().bytes, "[S]\rA=1\rB=2\r");
    ProfileFile empty;
    empty.WriteString("S", "B", "2");
    EXPECT_EQ(empty.Serialize().bytes, "[S]\r\nB=2\r\n");
}

// Leading and trailing blanks, quote characters, '=', ';', '[' and a value of exactly
// kProfileValueMax bytes must all read back unchanged after a write.
TEST(ProfileWriter, EveryValueReadsBackAsWritten) {
    const std::string values[] = {"",    " lead", "trail\t", "\"quoted\"",
                                  "'q'", "\"",    "a=b",     ";semi",
                                  "[x]", "値 ",   "'a\"",    std::string(kProfileValueMax, 'w')};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ProfileFile file;
        file.WriteString("S", "K", value);
        const ProfileFile back = ProfileFile::FromBytes(file.Serialize().bytes);
        EXPECT_EQ(back.ReadValue("S", "K"), value);
    }
}

// A line end, a NUL, more than kProfileValueMax bytes, or a lone 0xFF byte each throw
// ProfileFileError. The file stays exactly as it was before the call. The first value shows a
// value that would otherwise add a [Form] section.
TEST(ProfileWriter, RefusesValuesNoLineCanHold) {
    const std::string bad[] = {"a\r\n[Form]\r\nTop=0", "a\nb", std::string("a\0b", 3),
                               std::string(kProfileValueMax + 1, 'w'), "\xFF"};
    for (const std::string& value : bad) {
        ProfileFile file = ProfileFile::FromBytes("[S]\r\nK=1\r\n");
        EXPECT_THROW(file.WriteString("S", "K", value), ProfileFileError);
        EXPECT_EQ(file.Serialize().bytes, "[S]\r\nK=1\r\n");
    }
}

// A new key keeps the encoding the file was read in. A UTF-8 file keeps its byte-order mark, and
// UTF-16 files stay in their own byte order.
TEST(ProfileWriter, WritesBackInTheEncodingRead) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"UTF-8 BOM", "\xEF\xBB\xBF[S]\r\nA=値\r\n", "\xEF\xBB\xBF[S]\r\nA=値\r\nK=層\r\n"},
        {"UTF-16LE", testing::Utf16Bytes(u"[S]\r\nA=値\r\n", false),
         testing::Utf16Bytes(u"[S]\r\nA=値\r\nK=層\r\n", false)},
        {"UTF-16BE", testing::Utf16Bytes(u"[S]\r\nA=値\r\n", true),
         testing::Utf16Bytes(u"[S]\r\nA=値\r\nK=層\r\n", true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileFile file = ProfileFile::FromBytes(c.before);
        file.WriteString("S", "K", "層");
        EXPECT_EQ(file.Serialize().bytes, c.after);
    }
}

// When the file already holds a line for the key that the reader cannot use, WriteString replaces
// or moves that line rather than adding a second one. The last check confirms that the result
// reads back as 5.
TEST(ProfileWriter, NeverGivesAKeyTheFileHoldsASecondLine) {
    struct Case {
        const char* name;
        std::string before;
        std::optional<std::string> readBefore;
        std::string after;  // once K is written as 5
    };
    // A lone surrogate: a value no UTF-16 reader can decode.
    const std::u16string loneSurrogate(1, char16_t{0xD800});
    std::vector<Case> cases = {
        {"a value that does not decode",
         testing::Utf16Bytes(u"[S]\r\nk=" + loneSurrogate + u"\r\nB=1\r\n", false), std::nullopt,
         testing::Utf16Bytes(u"[S]\r\nk=5\r\nB=1\r\n", false)},
        {"twice in its section: the first, which the reader reads", "[S]\r\nK=1\r\nK=2\r\n", "1",
         "[S]\r\nK=5\r\nK=2\r\n"},
        // Moved where the reader will find it, rather than doubled or left unread.
        {"only in a later section of the name", "[S]\r\nA=1\r\n[T]\r\nX=1\r\n[s]\r\nk=2\r\n",
         std::nullopt, "[S]\r\nA=1\r\nk=5\r\n[T]\r\nX=1\r\n[s]\r\n"},
    };
#ifndef _WIN32
    // A UTF-8 value typed into a Shift-JIS file (文 on the line before is Shift-JIS).
    cases.push_back({"a UTF-8 value in a Shift-JIS file", "[S]\r\nA=\x95\xB6\r\nK=文字\r\n",
                     std::nullopt, "[S]\r\nA=\x95\xB6\r\nK=5\r\n"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileFile file = ProfileFile::FromBytes(c.before);
        // readBefore is nullopt where the reader gets no value; only the first section of a name
        // is searched, and with a duplicate key the first line wins.
        EXPECT_EQ(file.ReadValue("S", "K"), c.readBefore);
        file.WriteString("S", "K", "5");
        EXPECT_EQ(file.Serialize().bytes, c.after);
        EXPECT_EQ(ProfileFile::FromBytes(c.after).ReadValue("S", "K"), "5");
    }
}

#ifndef _WIN32
// A file detected as CP932 keeps its bytes and gains the new line in Shift-JIS. Only a value with
// characters Shift-JIS lacks makes the whole file UTF-8 with a byte-order mark, and the old values
// still read back as the same text.
TEST(ProfileWriter, ShiftJisStaysShiftJisUnlessAValueNeedsMore) {
    // 値 and 層 in Shift-JIS; the NEC-selected IBM extension byte pair ED 40 (纊) decodes to
    // the same character as FA 5C, so re-encoding kept lines would change them.
    const std::string before = "[S]\r\nA=\x92\x6C\r\nB=\xED\x40\r\n";
    ProfileFile file = ProfileFile::FromBytes(before);
    // ASSERT stops the test here, since the byte-exact checks below hold only for a file detected
    // as CP932.
    ASSERT_EQ(EncodingName(file.Encoding()), "CP932");
    file.WriteString("S", "K", "層");
    // The kept lines, the ED 40 pair included, are copied as they were rather than re-encoded.
    EXPECT_EQ(file.Serialize().bytes, before + "K=\x91\x77\r\n");

    // A character Shift-JIS lacks: the file becomes UTF-8 with a byte-order mark, nothing is
    // lost to a "?".
    file.WriteString("S", "K", "한국");
    const ProfileFile::Bytes out = file.Serialize();
    EXPECT_EQ(out.encoding.kind, TextEncodingKind::kUtf8Bom);
    const ProfileFile back = ProfileFile::FromBytes(out.bytes);
    EXPECT_EQ(back.ReadValue("S", "A"), "値");
    EXPECT_EQ(back.ReadValue("S", "K"), "한국");
}
#endif

}  // namespace
}  // namespace tarsel::options
