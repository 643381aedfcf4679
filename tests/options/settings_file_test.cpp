/*
 * Tests loading and saving the palette's settings file through LoadSettingsFile, ReadSettings and
 * SaveSettingsFile, each test in a ScratchFolder of its own. Loading fills a PaletteSettings that
 * starts from CreationDefaults and reports whether the file was found and its encoding. Saving
 * writes every palette key in a fixed order into the existing file and keeps all other lines.
 * Snapshot turns every persisted value into one string, so two loads can be compared whole. Other
 * tests cover failed saves, a save cut short before its rename, a folder that refuses new files,
 * and the switch to UTF-8 when a value does not fit the file's code page.
 */
#include "options/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file_write.h"
#include "scratch_folder.h"

namespace tarsel::options {
namespace {

using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// What palette creation holds before the file is read.
PaletteSettings CreationDefaults() {
    PaletteSettings s;
    // Only the target CAD is set here; every other value comes from PaletteSettings itself.
    s.target = {"BricscadApp.AcadApplication", "BricsCAD"};
    return s;
}

// Screen width 1920 and height 1080, form size 195 by 266. A file with no position centres the
// form, giving Left (1920-195)/2 = 862 and Top (1080-266)/2 = 407.
constexpr ScreenLayout kScreen{1920, 1080, 195, 266};

// The exact bytes a save produces from the creation defaults when no file exists: [Form] first,
// then every [LT_Tarsel] key in a fixed order, with CR LF line ends. Top=336 and Left=589 are the
// position kept when no file is found.
const std::string kEveryKeyByDefault =
    "[Form]\r\nTop=336\r\nLeft=589\r\n"
    "[LT_Tarsel]\r\nKakudo=180.0\r\nYajirusi=400\r\nLeader=1\r\nKyuuseki=0\r\nAllData=1\r\n"
    "A_Hen=8.0\r\nB_Hen=10.0\r\nAutoCheck=0\r\nJouritu=3\r\nSyakudo=3\r\nKeta1=2\r\nKeta2=4\r\n"
    "Keta3=2\r\nM_Layer=H_TEXT\r\nH_Layer=H_HEN\r\nT_Layer=H_TAKASA\r\nNagasa=1\r\nMenseki=1\r\n"
    "Goukei=1\r\nM_Taka1=300\r\nN_Taka1=400\r\nHankei1=500\r\nM_Taka2=400\r\nG_Taka=800\r\n"
    "Haba1=1500,3000,3000,3000,4500\r\nHaba2=1500,3000,3000,4500\r\nUseTextStyle=1\r\n"
    "ProgId=BricscadApp.AcadApplication\r\ncadName=BricsCAD\r\n";

// Every persisted value as text, for comparing two loads.
std::string Snapshot(const PaletteSettings& s) {
    // Position, target, every option from PaletteOptions::Keys and two derived texts, so any value
    // lost in a save shows up as a difference.
    std::string out = std::to_string(s.position.Left) + "," + std::to_string(s.position.Top) + "|" +
                      s.target.ProgID + "|" + s.target.CadName;
    for (const std::string& key : PaletteOptions::Keys()) {
        // Dereferencing relies on GetOption giving a value for every key that Keys lists.
        out += "|" + key + "=" + *s.options.GetOption(key);
    }
    return out + "|" + s.options.TabSheet2Caption() + "|" + s.options.Edit8Text();
}

// Without a file, the load reports fileFound false and keeps position 589,336 and the creation
// defaults. The save then creates the file with exactly kEveryKeyByDefault.
TEST(SettingsFile, NoFileKeepsTheDefaultsAndASaveWritesEveryKeyInOrder) {
    ScratchFolder dir;
    const auto ini = dir / "Tarsel2025.ini";
    PaletteSettings s = CreationDefaults();
    EXPECT_FALSE(LoadSettingsFile(ini, kScreen, s).fileFound);
    EXPECT_EQ(s.position, (FormPosition{589, 336}));
    EXPECT_EQ(Snapshot(s), Snapshot(CreationDefaults()));
    SaveSettingsFile(ini, s);
    EXPECT_EQ(ReadBytes(ini), kEveryKeyByDefault);
}

// Once a file exists, a key it lacks takes the file's default, not the form's. The position
// becomes the centred 862,407 instead of 589,336, AutoCheck is on though a save with no file
// writes 0, and Yajirusi reads as 400.0. Kyuuseki=1 changes the tab caption and which edits are
// enabled.
TEST(SettingsFile, MissingKeysTakeTheFilesDefaultsNotTheForms) {
    ScratchFolder dir;
    const auto ini = dir / "Tarsel2025.ini";
    WriteBytes(ini, "[LT_Tarsel]\r\nKyuuseki=1\r\n");
    PaletteSettings s = CreationDefaults();
    ASSERT_TRUE(LoadSettingsFile(ini, kScreen, s).fileFound);
    EXPECT_EQ(s.options.TabSheet2Caption(), "三斜");
    EXPECT_TRUE(s.options.Edit20Enabled());
    EXPECT_FALSE(s.options.Edit11Enabled());
    EXPECT_EQ(s.position, (FormPosition{(1920 - 195) / 2, (1080 - 266) / 2}));
    EXPECT_TRUE(s.options.AutoCheck);
    EXPECT_EQ(s.options.Yajirusi, "400.0");
    EXPECT_EQ(s.target, CreationDefaults().target);
}

// Values load as the matching control would take them. Nagasa 7 and Goukei -1 become 0, Keta1 9 is
// held at 6 and Keta2 -4 at 0, Syakudo 7 becomes 3, and 0x2 reads as 2. A non-integer AllData or
// Keta3 keeps its default. A quoted M_Layer loses the outer blanks and quotes but keeps the blank
// inside them.
TEST(SettingsFile, ValuesLoadAsTheControlsWouldTakeThem) {
    struct Case {
        const char* lines;
        const char* key;
        const char* loaded;
    };
    const Case cases[] = {
        {"Nagasa=7", "Nagasa", "0"},
        {"Menseki=2", "Menseki", "2"},
        {"Goukei=-1", "Goukei", "0"},
        {"Keta1=9", "Keta1", "6"},
        {"Keta2=-4", "Keta2", "0"},
        {"Syakudo=7", "Syakudo", "3"},
        {"Jouritu=0x2", "Jouritu", "2"},
        {"Leader=0", "Leader", "0"},
        {"AllData=abc", "AllData", "1"},
        {"Keta3=1e3", "Keta3", "2"},
        {"M_Layer= \"LAY \" ", "M_Layer", "LAY "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        PaletteSettings s = CreationDefaults();
        // ReadSettings takes an already parsed ProfileFile, so these cases need no file on disk.
        ReadSettings(ProfileFile::FromBytes(std::string("[LT_Tarsel]\r\n") + c.lines), kScreen, s);
        EXPECT_EQ(s.options.GetOption(c.key), c.loaded);
    }
    PaletteSettings s = CreationDefaults();
    // LF-only line ends. With these values Edit8Text is 100, Keta1 and Nagasa appear in Rounding,
    // Edit14 is disabled, and a target name with a tilde is kept whole. A position far off the
    // screen is taken as stored.
    ReadSettings(ProfileFile::FromBytes("[LT_Tarsel]\nSyakudo=2\nKeta1=5\nNagasa=2\nLeader=0\n"
                                        "ProgId=X.App\ncadName=Name 1~2\n[Form]\nTop=5000\n"
                                        "Left=-3000\n"),
                 kScreen, s);
    EXPECT_EQ(s.options.Edit8Text(), "100");
    EXPECT_EQ(s.options.Rounding().lengthDigits, 5);
    EXPECT_EQ(s.options.Rounding().lengthMode, 2);
    EXPECT_FALSE(s.options.Edit14Enabled());
    EXPECT_EQ(s.target, (TargetCad{"X.App", "Name 1~2"}));
    EXPECT_EQ(s.position, (FormPosition{-3000, 5000}));  // beyond the screen, kept
}

// Nagasa=7 loads as 0, and the save writes that 0 rather than putting 7 back.
TEST(SettingsFile, OutOfRangeModeSavesBackAsTheButtonShowsIt) {
    ScratchFolder dir;
    const auto ini = dir / "a.ini";
    WriteBytes(ini, "[LT_Tarsel]\r\nNagasa=7\r\n");
    PaletteSettings s = CreationDefaults();
    (void)LoadSettingsFile(ini, kScreen, s);
    SaveSettingsFile(ini, s);
    EXPECT_EQ(ProfileFile::Load(ini).ReadValue("LT_Tarsel", "Nagasa"), "0");
}

// Load, save and load again must give the same Snapshot. The file has a UTF-8 byte-order mark,
// single and double quoted layer names, blanks around a number, a hex value, a tilde in the target
// name, and a negative position. The blanks inside ' 文字 ' must survive the save.
TEST(SettingsFile, LoadSaveLoadGivesTheSameSettings) {
    ScratchFolder dir;
    const auto ini = dir / "a.ini";
    WriteBytes(ini,
               "\xEF\xBB\xBF[LT_Tarsel]\r\nKyuuseki=1\r\nM_Layer=' 文字 "
               "'\r\nH_Layer=\"辺\"\r\nKakudo=  90 \r\n"
               "Keta2=0x3\r\nMenseki=0\r\nAutoCheck=0\r\nSyakudo=1\r\n"
               "ProgId=Other.Application\r\ncadName=Other CAD 2020~2025\r\n"
               "[Form]\r\nLeft=-20\r\nTop=2000\r\n");
    PaletteSettings first = CreationDefaults();
    (void)LoadSettingsFile(ini, kScreen, first);
    SaveSettingsFile(ini, first);
    PaletteSettings second = CreationDefaults();
    (void)LoadSettingsFile(ini, kScreen, second);
    EXPECT_EQ(Snapshot(second), Snapshot(first));
    EXPECT_EQ(second.options.M_Layer, " 文字 ");
}

// A file already holding exactly what the palette writes is saved back unchanged, foreign comments
// and sections included. Changing Keta1 and Kakudo afterwards alters only those two lines.
TEST(SettingsFile, ASaveKeepsWhatThePaletteDoesNotOwn) {
    ScratchFolder dir;
    const auto ini = dir / "a.ini";
    const std::string foreign = "; my notes\r\n[Other]\r\nKeta1=9\r\n\r\n";
    // A file that already holds what the palette writes comes back byte for byte.
    WriteBytes(ini, foreign + kEveryKeyByDefault + "[Tail]\r\n;end");
    PaletteSettings s = CreationDefaults();
    (void)LoadSettingsFile(ini, kScreen, s);
    SaveSettingsFile(ini, s);
    EXPECT_EQ(ReadBytes(ini), foreign + kEveryKeyByDefault + "[Tail]\r\n;end");

    s.options.SetKeta1(5);
    s.options.Kakudo = "45";
    SaveSettingsFile(ini, s);
    std::string expected = foreign + kEveryKeyByDefault + "[Tail]\r\n;end";
    // The first "Keta1=2" is the [LT_Tarsel] line, since [Other] holds Keta1=9. The lengths 7 and
    // 12 are those of "Keta1=2" and "Kakudo=180.0".
    expected.replace(expected.find("Keta1=2"), 7, "Keta1=5");
    expected.replace(expected.find("Kakudo=180.0"), 12, "Kakudo=45");
    EXPECT_EQ(ReadBytes(ini), expected);
}

// Each of the three failures throws ProfileFileError naming the file and leaves what was on disk
// unchanged.
TEST(SettingsFile, AFailedSaveLeavesTheOldFileWholeAndNamesIt) {
    ScratchFolder dir;
    const auto ini = dir / "a.ini";
    const std::string old = "[LT_Tarsel]\r\nKeta1=3\r\n";
    PaletteSettings s = CreationDefaults();

    // A value no line can hold: nothing is written, not even the keys before it.
    WriteBytes(ini, old);
    // A value with a line end is refused before anything is written, and the error also names the
    // key H_Layer.
    s.options.H_Layer = "A\r\n[Form]";
    try {
        SaveSettingsFile(ini, s);
        ADD_FAILURE() << "saved";
    } catch (const ProfileFileError& e) {
        EXPECT_NE(std::string(e.what()).find("a.ini"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("H_Layer"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(ini), old);
    // Restored so that the next two saves can fail only for the file and folder reasons.
    s.options.H_Layer = "H_HEN";

    // A read-only file (its write bits cleared: refused even for an administrator).
    std::filesystem::permissions(ini, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
    // With every write bit cleared, the save must throw and keep the old bytes.
    EXPECT_THROW(SaveSettingsFile(ini, s), ProfileFileError);
    EXPECT_EQ(ReadBytes(ini), old);
    std::filesystem::permissions(ini, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);

    // A folder that cannot take a file: its path runs through a plain file.
    WriteBytes(dir / "not-a-folder", "x");
    // The path runs through a plain file, so no file can be made there; the check below confirms
    // that plain file is still "x".
    const auto inside = dir / "not-a-folder" / "a.ini";
    try {
        SaveSettingsFile(inside, s);
        ADD_FAILURE() << "saved";
    } catch (const ProfileFileError& e) {
        EXPECT_NE(std::string(e.what()).find("a.ini"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(dir / "not-a-folder"), "x");
}

// The hook throws just before the save's rename, as if the program stopped there. The old file
// must still be whole and load Keta1 as 3, while the new content sits complete in the temporary
// file handed to the hook. A later save still goes through.
TEST(SettingsFile, ASaveCutShortBeforeTheRenameLeavesTheOldFile) {
    ScratchFolder dir;
    const auto ini = dir / "a.ini";
    const std::string old = "[LT_Tarsel]\r\nKeta1=3\r\n";
    WriteBytes(ini, old);
    PaletteSettings s = CreationDefaults();
    (void)LoadSettingsFile(ini, kScreen, s);
    s.options.SetKeta1(5);

    struct Killed {};
    std::filesystem::path temp;
    platform::SetBeforeRenameHookForTesting(
        [&](const std::filesystem::path& t, const std::filesystem::path&) {
            temp = t;
            throw Killed{};
        });
    EXPECT_THROW(SaveSettingsFile(ini, s), Killed);
    // Cleared before the next save, which the hook would otherwise stop again.
    platform::SetBeforeRenameHookForTesting({});

    EXPECT_EQ(ReadBytes(ini), old);  // the old file, whole
    PaletteSettings again = CreationDefaults();
    (void)LoadSettingsFile(ini, kScreen, again);
    EXPECT_EQ(again.options.Keta1(), 3);
    // The new file lies whole beside it, and the next save goes through.
    EXPECT_EQ(ProfileFile::Load(temp).ReadValue("LT_Tarsel", "Keta1"), "5");
    SaveSettingsFile(ini, s);
    EXPECT_EQ(ProfileFile::Load(ini).ReadValue("LT_Tarsel", "Keta1"), "5");
}

// With NewFilesRefused alive, an existing file is rewritten in place, and its bytes must equal a
// normal save into reference.ini. The second, shorter value checks that no tail of the longer
// content remains. A file that does not exist cannot be written in place, so that save throws
// kFolderNotWritable naming the file and creates nothing.
TEST(SettingsFile, AFolderThatTakesNoNewFileStillHasItsFileSavedInPlace) {
    ScratchFolder dir;
    const auto ini = dir / "a.ini";
    const auto reference = dir / "reference.ini";
    const std::string old = "; mine\r\n[LT_Tarsel]\r\nKeta1=3\r\n";
    WriteBytes(ini, old);
    WriteBytes(reference, old);
    PaletteSettings s = CreationDefaults();
    (void)LoadSettingsFile(ini, kScreen, s);

    // Each save gives the bytes a save through a new file gives, the shorter second one too.
    for (const std::string& layer : {std::string(300, 'L'), std::string("S")}) {
        s.options.M_Layer = layer;
        SaveSettingsFile(reference, s);
        // Made after the reference save, so only the save to ini runs with new files refused.
        testing::NewFilesRefused refused;
        SaveSettingsFile(ini, s);
        EXPECT_EQ(ReadBytes(ini), ReadBytes(reference));
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    // Only a.ini and reference.ini remain, so the in-place saves left no other file behind.
    EXPECT_EQ(files, 2u);

    // No file to write in place: nothing is created, and the error says why.
    const auto missing = dir / "missing.ini";
    testing::NewFilesRefused refused;
    try {
        SaveSettingsFile(missing, s);
        ADD_FAILURE() << "saved";
    } catch (const ProfileFileError& e) {
        EXPECT_EQ(e.Failure(), FileFailure::kFolderNotWritable);
        EXPECT_EQ(e.File(), missing);
        EXPECT_NE(std::string(e.what()).find("missing.ini"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// Hangul fits no Japanese or Western code page. On Windows the second save turns the file into
// UTF-8 with a byte-order mark; elsewhere it is plain UTF-8 from the start. Either way the name
// reads back.
TEST(SettingsFile, ALayerNameTheCodePageCannotHoldTurnsTheFileIntoUtf8) {
    ScratchFolder dir;
    const auto ini = dir / "a.ini";
    PaletteSettings s = CreationDefaults();
    s.options.M_Layer = "文字";
    (void)SaveSettingsFile(ini, s);  // a new file: the ANSI code page on Windows
    s.options.H_Layer = "변";        // Hangul: in no Japanese or Western code page
    const TextEncoding written = SaveSettingsFile(ini, s);
#ifndef _WIN32
    // Off Windows a new file is UTF-8 already, which holds everything.
    EXPECT_EQ(written.kind, TextEncodingKind::kUtf8);
#else
    EXPECT_EQ(written.kind, TextEncodingKind::kUtf8Bom);
#endif
    PaletteSettings back = CreationDefaults();
    (void)LoadSettingsFile(ini, kScreen, back);
    EXPECT_EQ(back.options.H_Layer, "변");
}

#ifndef _WIN32
// A Shift-JIS file is detected as CP932, loads 文字, and saves back in CP932 with its line
// unchanged. The first 27 bytes are the header line and that M_Layer line. A Hangul value then
// makes the save UTF-8 with a byte-order mark, and both layer names read back.
TEST(SettingsFile, AShiftJisFileStaysShiftJisUntilAValueNeedsMore) {
    ScratchFolder dir;
    const auto ini = dir / "a.ini";
    WriteBytes(ini, "[LT_Tarsel]\r\nM_Layer=\x95\xB6\x8E\x9A\r\n");  // 文字
    PaletteSettings s = CreationDefaults();
    EXPECT_EQ(EncodingName(LoadSettingsFile(ini, kScreen, s).encoding), "CP932");
    EXPECT_EQ(s.options.M_Layer, "文字");
    EXPECT_EQ(EncodingName(SaveSettingsFile(ini, s)), "CP932");
    EXPECT_EQ(ReadBytes(ini).substr(0, 27), "[LT_Tarsel]\r\nM_Layer=\x95\xB6\x8E\x9A\r\n");
    s.options.H_Layer = "변";
    EXPECT_EQ(SaveSettingsFile(ini, s).kind, TextEncodingKind::kUtf8Bom);
    PaletteSettings back = CreationDefaults();
    (void)LoadSettingsFile(ini, kScreen, back);
    EXPECT_EQ(back.options.M_Layer, "文字");
    EXPECT_EQ(back.options.H_Layer, "변");
}
#endif

}  // namespace
}  // namespace tarsel::options
