#include "palette/target_cad_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../options/profile_reader_cases.h"
#include "../options/scratch_folder.h"
#include "cadlink/connection.h"
#include "options/cad_list_file.h"
#include "palette/palette_controller.h"
#include "platform/desktop.h"
#include "text/paths.h"

namespace tarsel::palette {
namespace {

using options::testing::ReadBytes;
using options::testing::ScratchFolder;
using options::testing::WriteBytes;
using Lines = std::vector<std::string>;

class TargetCadDialogTest : public ::testing::Test {
protected:
    std::filesystem::path ListFile() const { return dir_ / std::string(options::kCadListFileName); }
    void WriteList(const std::string& bytes) const { WriteBytes(ListFile(), bytes); }
    std::string ListBytes() const { return ReadBytes(ListFile()); }
    // The list file's name as the messages give it.
    std::string Name() const { return text::Utf8FromPath(ListFile()); }

    ScratchFolder dir_;
};

TEST_F(TargetCadDialogTest, ShowingSelectsTheFirstEntryOfTheCurrentProgId) {
    WriteList(
        "Zeta\tZ.App\r\nBricsCAD V25\tBricscadApp.AcadApplication.25\r\n"
        "BricsCAD\tBricscadApp.AcadApplication\r\n");
    TargetCadDialog dialog(ListFile());
    dialog.CurrentProgID = "BricscadApp.AcadApplication";
    dialog.FormShow();
    // Sorted; both BricsCAD lines contain TAB + the ProgID, the first in order wins.
    EXPECT_EQ(dialog.Items(),
              (Lines{"BricsCAD\tBricscadApp.AcadApplication",
                     "BricsCAD V25\tBricscadApp.AcadApplication.25", "Zeta\tZ.App"}));
    EXPECT_EQ(dialog.ItemIndex(), 0);
    EXPECT_EQ(dialog.Edit1, "BricsCAD");
    EXPECT_EQ(dialog.Edit2, "BricscadApp.AcadApplication");

    // No entry for the ProgID: nothing selected, the edits keep their texts.
    dialog.CurrentProgID = "Other.App";
    dialog.Edit1 = "typed";
    dialog.FormShow();
    EXPECT_EQ(dialog.ItemIndex(), -1);
    EXPECT_EQ(dialog.Edit1, "typed");
}

TEST_F(TargetCadDialogTest, NoListFileKeepsWhatTheDialogShowedLast) {
    TargetCadDialog dialog(ListFile());
    dialog.FormShow();
    EXPECT_TRUE(dialog.Items().empty());
    WriteList("A\tA.App\r\n");
    dialog.FormShow();
    std::filesystem::remove(ListFile());
    dialog.FormShow();
    EXPECT_EQ(dialog.Items(), (Lines{"A\tA.App"}));
    EXPECT_TRUE(dialog.LastError().empty());
}

TEST_F(TargetCadDialogTest, EnterInAnEditReplacesTheSelectedLineInPlace) {
    WriteList("A\tA.App\r\nC\tC.App\r\n");
    TargetCadDialog dialog(ListFile());
    dialog.FormShow();
    dialog.ClickItem(0);
    dialog.Edit1 = "Z";
    dialog.Edit2 = "Z.App";
    EXPECT_FALSE(dialog.Edit1KeyPress('x'));
    EXPECT_EQ(ListBytes(), "A\tA.App\r\nC\tC.App\r\n");
    EXPECT_TRUE(dialog.Edit1KeyPress(13));
    // Replaced where it stood, not sorted until the list is next read.
    EXPECT_EQ(dialog.Items(), (Lines{"Z\tZ.App", "C\tC.App"}));
    EXPECT_EQ(ListBytes(), "Z\tZ.App\r\nC\tC.App\r\n");
    dialog.FormShow();
    EXPECT_EQ(dialog.Items(), (Lines{"C\tC.App", "Z\tZ.App"}));
}

TEST_F(TargetCadDialogTest, DeletingSelectsANeighbour) {
    struct Case {
        int deleted;
        Lines left;
        int selected;
        const char* edit1;
    };
    const Case cases[] = {
        {2, {"A\ta", "B\tb"}, 1, "B"},  // the last of three: the new last
        {0, {"B\tb", "C\tc"}, 0, "B"},  // the first of three: the one moved up
        {1, {"A\ta", "C\tc"}, 0, "A"},  // the middle one: the one before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        WriteList("C\tc\r\nA\ta\r\nB\tb\r\n");
        TargetCadDialog dialog(ListFile());
        dialog.FormShow();
        dialog.ClickItem(c.deleted);
        dialog.SpeedButton2Click();
        EXPECT_EQ(dialog.Items(), c.left);
        EXPECT_EQ(dialog.ItemIndex(), c.selected);
        EXPECT_EQ(dialog.Edit1, c.edit1);
        EXPECT_EQ(ListBytes(), c.left[0] + "\r\n" + c.left[1] + "\r\n");
    }
}

TEST_F(TargetCadDialogTest, DeleteAndChangeWithoutASelectionDoNothing) {
    WriteList("A\ta\r\n");
    TargetCadDialog dialog(ListFile());
    dialog.CurrentProgID = "none";
    dialog.FormShow();
    ASSERT_EQ(dialog.ItemIndex(), -1);
    dialog.Edit1 = "X";
    dialog.SpeedButton2Click();
    dialog.SpeedButton3Click();
    EXPECT_TRUE(dialog.Edit1KeyPress(13));
    EXPECT_EQ(dialog.Items(), (Lines{"A\ta"}));
    EXPECT_EQ(dialog.Edit1, "X");
    EXPECT_EQ(ListBytes(), "A\ta\r\n");
}

TEST_F(TargetCadDialogTest, AddPutsTheLineInOrderAndSelectsIt) {
    TargetCadDialog dialog(ListFile());
    const std::pair<const char*, const char*> adds[] = {
        {"beta", "b"}, {"Alpha", "a"}, {"alpha", "a"}, {"", ""}, {"Beta", "b"}, {"ＢＩＧ", "w"}};
    for (const auto& [name, progId] : adds) {
        dialog.Edit1 = name;
        dialog.Edit2 = progId;
        dialog.SpeedButton1Click();
        EXPECT_EQ(dialog.Items()[static_cast<std::size_t>(dialog.ItemIndex())],
                  std::string(name) + "\t" + progId);
    }
    // Case-insensitive, ties by the exact text (capitals first); the empty entry is kept.
    const Lines sorted{"\t", "Alpha\ta", "alpha\ta", "Beta\tb", "beta\tb", "ＢＩＧ\tw"};
    EXPECT_EQ(dialog.Items(), sorted);
    // A list never read is in the ANSI code page, unless that cannot hold a name.
    std::string bytes = ListBytes();
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    EXPECT_EQ(bytes, "\t\r\nAlpha\ta\r\nalpha\ta\r\nBeta\tb\r\nbeta\tb\r\nＢＩＧ\tw\r\n");
    EXPECT_TRUE(options::CadListLess("a\tx", "B\tx"));
    EXPECT_TRUE(options::CadListLess("A", "a"));
    EXPECT_FALSE(options::CadListLess("a", "A"));
    EXPECT_TRUE(options::CadListLess("ab", "abc"));
}

TEST_F(TargetCadDialogTest, LinesSplitAtTheFirstTabAndEndAtAnyLineEnd) {
    WriteList("one\tP.1\tmore\rtwo\nno tab\r\n\r\nlast\tP.L");
    TargetCadDialog dialog(ListFile());
    dialog.FormShow();
    EXPECT_EQ(dialog.Items(), (Lines{"", "last\tP.L", "no tab", "one\tP.1\tmore", "two"}));
    dialog.ClickItem(3);
    EXPECT_EQ(dialog.Edit1, "one");
    EXPECT_EQ(dialog.Edit2, "P.1\tmore");
    dialog.ClickItem(2);
    EXPECT_EQ(dialog.Edit1, "");
    EXPECT_EQ(dialog.Edit2, "no tab");
}

TEST_F(TargetCadDialogTest, EveryEncodingComesBackByteForByteAfterAnAddAndADelete) {
    using options::testing::Utf16Bytes;
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"UTF-8 BOM",
         "\xEF\xBB\xBF"
         "A\tA.App\r\n図面\tZ.App\r\n"},
        {"UTF-16LE", Utf16Bytes(u"A\tA.App\r\n図面\tZ.App\r\n", false)},
        {"UTF-16BE", Utf16Bytes(u"A\tA.App\r\n図面\tZ.App\r\n", true)},
        {"ASCII", "A\tA.App\r\nB\tB.App\r\n"},
    };
#ifndef _WIN32
    cases.push_back({"UTF-8", "A\tA.App\r\n図面\tZ.App\r\n"});
    // 図面 in Shift-JIS, and ED 40, a character with a second byte form (FA 5C).
    cases.push_back({"Shift-JIS", "A\tA.App\r\n\x90\x7D\x96\xCA\t\xED\x40\r\n"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteList(c.bytes);
        TargetCadDialog dialog(ListFile());
        dialog.FormShow();
        dialog.Edit1 = "B2";
        dialog.Edit2 = "B2.App";
        dialog.SpeedButton1Click();
        EXPECT_NE(ListBytes(), c.bytes);
        dialog.SpeedButton2Click();
        EXPECT_EQ(ListBytes(), c.bytes);
        EXPECT_TRUE(dialog.LastError().empty()) << dialog.LastError();
    }
}

TEST_F(TargetCadDialogTest, AListNeverReadIsWrittenInTheNewFileEncoding) {
    TargetCadDialog dialog(ListFile());
    dialog.Edit1 = "図面";
    dialog.Edit2 = "Z.App";
    dialog.SpeedButton1Click();
#ifdef _WIN32
    // The ANSI code page, unless it cannot hold the name: then UTF-8 rather than a lost name.
    if (dialog.ListEncoding() != options::NewFileEncoding()) {
        EXPECT_EQ(ListBytes(),
                  "\xEF\xBB\xBF"
                  "図面\tZ.App\r\n");
        return;
    }
#endif
    EXPECT_EQ(dialog.ListEncoding(), options::NewFileEncoding());
    EXPECT_EQ(options::DecodeText(ListBytes(), options::NewFileEncoding()), "図面\tZ.App\r\n");
}

TEST_F(TargetCadDialogTest, AListThatCannotBeReadIsNeverOverwritten) {
    std::filesystem::create_directory(ListFile());  // a folder where the list should be
    TargetCadDialog dialog(ListFile());
    dialog.FormShow();
    EXPECT_EQ(dialog.LastError(), "CAD 一覧ファイル " + Name() +
                                      " を読み込めません：同じ名前のフォルダーがあります（it is a "
                                      "folder）");
    dialog.Edit1 = "B";
    dialog.SpeedButton1Click();
    EXPECT_EQ(dialog.LastError(),
              "CAD 一覧ファイル " + Name() +
                  " を保存できません：読み込めなかったファイルは置き換えません（"
                  "it is a folder）");
    EXPECT_TRUE(std::filesystem::is_directory(ListFile()));
}

TEST_F(TargetCadDialogTest, AnUnreadableLineIsNamedLeftOutOfTheListAndKept) {
    using options::testing::Utf16Bytes;
    struct Case {
        const char* name;
        std::string bytes;  // line 2 cannot be read
        const char* encoding;
    };
    std::vector<Case> cases = {
        {"UTF-16LE, a lone surrogate",
         Utf16Bytes(u"A\ta\r\nX\t" + std::u16string(1, char16_t{0xD800}) + u"\r\nC\tc\r\n", false),
         "UTF-16LE BOM"},
    };
#ifndef _WIN32
    // A name typed in UTF-8 into a Shift-JIS list (文 on line 3 is Shift-JIS).
    cases.push_back({"UTF-8 in Shift-JIS", "A\ta\r\n文字\tx\r\nC\x95\xB6\tc\r\n", "CP932"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteList(c.bytes);
        TargetCadDialog dialog(ListFile());
        dialog.FormShow();
        ASSERT_EQ(dialog.Items().size(), 2u);
        EXPECT_EQ(dialog.Items()[0], "A\ta");
        EXPECT_EQ(dialog.LastError(), "CAD 一覧ファイル " + Name() + " の 2 行目は " + c.encoding +
                                          " の文字として読めないため、一覧に表示しません。ファイル"
                                          "にはそのまま残します。");
        // An add and its delete give the file back byte for byte, the unread line in its place.
        dialog.Edit1 = "B";
        dialog.Edit2 = "b";
        dialog.SpeedButton1Click();
        EXPECT_TRUE(dialog.LastError().empty()) << dialog.LastError();
        EXPECT_NE(ListBytes(), c.bytes);
        dialog.SpeedButton2Click();
        EXPECT_EQ(ListBytes(), c.bytes);
        // Deleting the line it followed leaves it at the end.
        dialog.ClickItem(0);
        dialog.SpeedButton2Click();
        dialog.FormShow();
        ASSERT_EQ(dialog.Items().size(), 1u);
        EXPECT_NE(dialog.LastError().find(" の 2 行目は "), std::string::npos)
            << dialog.LastError();
    }
#ifndef _WIN32
    // A name Shift-JIS cannot hold would turn the list into UTF-8, which the unread line
    // cannot follow: the list is not saved, and the message says why.
    WriteList(cases.back().bytes);
    TargetCadDialog dialog(ListFile());
    dialog.FormShow();
    dialog.Edit1 = "변";
    dialog.SpeedButton1Click();
    EXPECT_TRUE(dialog.LastError().starts_with("CAD 一覧ファイル " + Name() +
                                               " を保存できません：読めない行があるため"))
        << dialog.LastError();
    EXPECT_EQ(ListBytes(), cases.back().bytes);
#endif
}

TEST_F(TargetCadDialogTest, AFolderThatTakesNoNewFileStillHasTheListSavedInPlace) {
    WriteList("A\ta\r\nC\tc\r\n");
    TargetCadDialog dialog(ListFile());
    dialog.FormShow();
    options::testing::NewFilesRefused refused;
    dialog.Edit1 = "B";
    dialog.Edit2 = "b";
    dialog.SpeedButton1Click();
    EXPECT_TRUE(dialog.LastError().empty()) << dialog.LastError();
    EXPECT_EQ(ListBytes(), "A\ta\r\nB\tb\r\nC\tc\r\n");
    dialog.SpeedButton2Click();  // shorter: nothing of the longer file is left behind
    EXPECT_EQ(ListBytes(), "A\ta\r\nC\tc\r\n");

    // Without a file to write in place, the list cannot be saved there at all.
    std::filesystem::remove(ListFile());
    dialog.SpeedButton1Click();
    EXPECT_TRUE(dialog.LastError().starts_with("CAD 一覧ファイル " + Name() +
                                               " を保存できません：フォルダーに書き込めません（"))
        << dialog.LastError();
    EXPECT_FALSE(std::filesystem::exists(ListFile()));
}

TEST_F(TargetCadDialogTest, ARefusedSaveIsToldInJapaneseNamingTheFile) {
    WriteList("A\ta\r\n");
    std::filesystem::permissions(ListFile(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
    TargetCadDialog dialog(ListFile());
    dialog.FormShow();
    dialog.Edit1 = "B";
    dialog.SpeedButton1Click();
    EXPECT_EQ(dialog.LastError(), "CAD 一覧ファイル " + Name() +
                                      " を保存できません：読み取り専用のファイルです（the file is "
                                      "read-only）");
    std::filesystem::permissions(ListFile(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(ListBytes(), "A\ta\r\n");
}

TEST_F(TargetCadDialogTest, TheTargetChangesOnlyOnOkAndTheCaptionFollows) {
    cadlink::InProcessCadRegistry registry;
    platform::RecordingDesktop desktop;
    PaletteController controller(registry, desktop);
    WriteList("BricsCAD\tBricscadApp.AcadApplication\r\n");
    TargetCadDialog dialog(ListFile());

    // Cancel after an add: the line stays in the file, the target does not change.
    controller.Button15Click(dialog, [&] {
        dialog.FormShow();
        EXPECT_EQ(dialog.Edit1, "BricsCAD");
        dialog.Edit1 = "Other CAD 2020~2025";
        dialog.Edit2 = "Other.Application";
        dialog.SpeedButton1Click();
        return false;
    });
    EXPECT_NE(ListBytes().find("Other CAD 2020~2025\tOther.Application\r\n"), std::string::npos);
    EXPECT_EQ(controller.session().TargetProgID, "BricscadApp.AcadApplication");
    EXPECT_EQ(controller.Caption(), " [ BricsCAD ]");

    // OK: the edits as they stand, whether in the list or not.
    controller.Button15Click(dialog, [&] {
        dialog.FormShow();
        EXPECT_EQ(dialog.CurrentProgID, "BricscadApp.AcadApplication");
        dialog.ClickItem(1);
        return true;
    });
    EXPECT_EQ(controller.session().TargetProgID, "Other.Application");
    EXPECT_EQ(controller.Caption(), " [ Other ~2025 ]");
    controller.Button15Click(dialog, [&] {
        dialog.Edit1.clear();
        dialog.Edit2.clear();
        return true;
    });
    EXPECT_EQ(controller.session().TargetProgID, "");
    EXPECT_EQ(controller.Caption(), " [  ]");
}

}  // namespace
}  // namespace tarsel::palette
