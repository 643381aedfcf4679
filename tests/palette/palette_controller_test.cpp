/*
 * Tests PaletteController's caption and settings handling, and the Japanese messages FileMessage
 * builds for failed settings reads and saves. PaletteCaption shortens a name with a blank and,
 * after it, a tilde to the part before the first blank plus the part from the tilde. The settings
 * test loads with LoadSettings, changes position and rounding, saves with SaveSettings, and loads
 * into a new controller to see the values come back.
 */
#include "palette/palette_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <utility>

#include "../options/scratch_folder.h"
#include "cadlink/connection.h"
#include "palette/file_messages.h"
#include "platform/desktop.h"
#include "text/paths.h"

namespace tarsel::palette {
namespace {

// Only a tilde after the first blank shortens the name. The text from that blank up to the tilde
// is dropped, one blank is kept, and the result is wrapped as " [ ... ]", so "Name Ver1~Ver2"
// gives " [ Name ~Ver2 ]".
TEST(PaletteCaption, ShortensNameVersionTildeVersion) {
    const std::pair<const char*, const char*> cases[] = {
        {"BricsCAD", " [ BricsCAD ]"},
        {"Name Ver1~Ver2", " [ Name ~Ver2 ]"},
        {"Name Ver1", " [ Name Ver1 ]"},      // no tilde
        {"Name~Ver2 X", " [ Name~Ver2 X ]"},  // tilde before the blank
        {"図面 V1 ~V2", " [ 図面 ~V2 ]"},     // first blank decides
        {"", " [  ]"},
    };
    for (const auto& [name, caption] : cases) EXPECT_EQ(PaletteCaption(name), caption) << name;
}

TEST(PaletteSettings, LoadAppliesOptionsTargetAndPositionAndSaveWritesThemBack) {
    const auto dir = std::filesystem::temp_directory_path() / "tarsel_palette_settings";
    // Cleared first so that a file left by an earlier run is not reported as found.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto ini = dir / "Tarsel2025.ini";
    cadlink::InProcessCadRegistry registry;
    platform::RecordingDesktop desktop;
    const options::ScreenLayout screen{1280, 1024, 200, 300};

    PaletteController fresh(registry, desktop);
    EXPECT_FALSE(fresh.LoadSettings(ini, screen).fileFound);
    EXPECT_EQ(fresh.FormPosition(), (options::FormPosition{589, 336}));

    std::ofstream(ini, std::ios::binary)
        << "[LT_Tarsel]\r\nKyuuseki=1\r\nSyakudo=2\r\nProgId=Other.Application\r\n"
           "cadName=Other CAD 2020~2025\r\n";
    PaletteController controller(registry, desktop);
    // Set before loading to show that LoadSettings leaves NextNumber as it was.
    controller.options().SetNextNumber(12);
    EXPECT_TRUE(controller.LoadSettings(ini, screen).fileFound);
    EXPECT_EQ(controller.options().TabSheet2Caption(), "三斜");
    EXPECT_EQ(controller.options().Edit8Text(), "100");
    EXPECT_EQ(controller.options().NextNumber(), 12);
    EXPECT_EQ(controller.session().TargetProgID, "Other.Application");
    EXPECT_EQ(controller.Caption(), " [ Other ~2025 ]");
    // The file has no position, so the form is centred: (1280-200)/2 = 540 and (1024-300)/2 = 362.
    EXPECT_EQ(controller.FormPosition(), (options::FormPosition{540, 362}));

    // The off-screen position and the UpDown2Click(5) rounding are saved and must reload
    // unchanged.
    controller.SetFormPosition({-10, 4000});
    controller.UpDown2Click(5);
    (void)controller.SaveSettings(ini);
    PaletteController again(registry, desktop);
    (void)again.LoadSettings(ini, screen);
    EXPECT_EQ(again.FormPosition(), (options::FormPosition{-10, 4000}));
    EXPECT_EQ(again.options().Rounding().lengthDigits, 5);
    EXPECT_EQ(again.session().TargetCadName, "Other CAD 2020~2025");
    std::filesystem::remove_all(dir);
}

// Each failure gives a message naming the file in UTF-8: refused new files, a read-only file, a
// folder in the file's place, and any other exception, whose what() text becomes the reason.
TEST(PaletteSettings, WhatCannotBeReadOrSavedIsToldInJapaneseNamingTheFile) {
    options::testing::ScratchFolder dir;
    const auto ini = dir / "Tarsel2025.ini";
    const std::string name = text::Utf8FromPath(ini);
    cadlink::InProcessCadRegistry registry;
    platform::RecordingDesktop desktop;
    PaletteController controller(registry, desktop);
    // Gives the FileMessage text for a thrown error, or "saved" when the save goes through.
    const auto saveMessage = [&] {
        try {
            (void)controller.SaveSettings(ini);
        } catch (const std::exception& e) {
            return FileMessage(FileKind::kSettings, ini, FileAction::kSave, e);
        }
        return std::string("saved");
    };

    {
        // Scoped so that new files are allowed again for the saves below.
        options::testing::NewFilesRefused refused;
        EXPECT_TRUE(saveMessage().starts_with("設定ファイル " + name +
                                              " を保存できません：フォルダーに書き込めません（"))
            << saveMessage();
    }
    options::testing::WriteBytes(ini, "[LT_Tarsel]\r\n");
    std::filesystem::permissions(ini, std::filesystem::perms::owner_read);
    EXPECT_EQ(saveMessage(), "設定ファイル " + name +
                                 " を保存できません：読み取り専用のファイルです（the file is "
                                 "read-only）");
    std::filesystem::permissions(ini, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(saveMessage(), "saved");

    std::filesystem::remove(ini);
    // A folder with the file's name makes LoadSettings throw.
    std::filesystem::create_directory(ini);
    try {
        (void)controller.LoadSettings(ini, {});
        ADD_FAILURE() << "read";
    } catch (const std::exception& e) {
        EXPECT_EQ(FileMessage(FileKind::kSettings, ini, FileAction::kRead, e),
                  "設定ファイル " + name +
                      " を読み込めません：同じ名前のフォルダーがあります（it is a folder）");
    }
    // Anything else still names the file, with its own text as the reason.
    EXPECT_EQ(FileMessage(FileKind::kSettings, ini, FileAction::kSave, std::bad_alloc()),
              "設定ファイル " + name + " を保存できません（std::bad_alloc）");
}

}  // namespace
}  // namespace tarsel::palette
