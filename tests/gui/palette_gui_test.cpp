// Tarsel2025.exe driven as a user would, from another process, by its windows' messages: the
// settings it opens and closes with, the option handlers behind the real controls, the
// target-CAD dialog, a failed save, and a command against minicad-server.exe drawing what
// `tarsel run` draws. Every wait polls with a bound; nothing waits a fixed time.
#include <gtest/gtest.h>
#include <windows.h>
// commctrl.h needs windows.h first
#include <commctrl.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cadlink/automation.h"
#include "cadlink/com/com_connection.h"
#include "cadlink/com/running_object.h"
#include "drawing_description.h"
#include "minicad/dxf.h"
#include "palette/win32/control_ids.h"
#include "palette_process.h"
#include "platform/win32/wide_text.h"
#include "server_process.h"

namespace tarsel::palette::win32 {
namespace {

namespace fs = std::filesystem;
using cadlink::com::testing::ProgramResult;
using cadlink::com::testing::RunProgram;
using cadlink::com::testing::ServerProcess;
using cadlink::com::testing::TempFolder;
using testing::Checked;
using testing::PaletteProcess;
using testing::SetText;
using testing::Text;
using testing::WaitFor;

// Opens in binary mode, so the CRLF line ends the palette writes come back byte for byte and can
// be compared exactly; a file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "Section/Key=Value" for every key line of a profile file, in file order.
std::vector<std::string> ProfileLines(const fs::path& path) {
    // Each line keeps its value, so "Form/Top=336" comes back whole; key lines that come before
    // any section header get an empty section and start with "/".
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    std::string section;
    for (std::string line; std::getline(in, line);) {
        // The profile is written with CRLF and read in binary, so getline leaves a '\r' that would
        // otherwise end up in every key and value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("[")) {
            // The section name is the text between '[' and the first ']', e.g. "[LT_Tarsel]" gives
            // "LT_Tarsel"; the name is kept for every key line until the next header.
            section = line.substr(1, line.find(']') - 1);
        } else if (line.find('=') != std::string::npos) {
            lines.push_back(section + "/" + line);
        }
    }
    return lines;
}

// Cuts each line at its first '=', so "Form/Top=336" becomes "Form/Top"; order and repeats are
// kept, so comparing the whole list also checks key order and that no key is written twice.
std::vector<std::string> ProfileKeys(const fs::path& path) {
    std::vector<std::string> keys;
    for (const std::string& line : ProfileLines(path))
        keys.push_back(line.substr(0, line.find('=')));
    return keys;
}

// Every test gets its own temporary folder, which the palette process is started on; the settings
// file and the target-CAD list live there, so tests never see each other's files.
class PaletteGuiTest : public ::testing::Test {
protected:
    [[nodiscard]] fs::path Settings() const { return folder_ / "Tarsel2025.ini"; }
    [[nodiscard]] fs::path CadList() const { return folder_ / "TargetCAD_APIVersion.txt"; }
    // Binary, so the "\r\n" in the tests' text lands in the file unchanged.
    void WriteSettings(const std::string& text) const {
        std::ofstream(Settings(), std::ios::binary) << text;
    }

    TempFolder folder_;
};

// With no settings file the palette must come up with its built-in defaults, and closing it must
// write every key it knows, in a fixed order.
TEST_F(PaletteGuiTest, FirstStartShowsTheDefaultsAndClosingWritesEveryKey) {
    PaletteProcess palette(folder_.path());
    RECT frame{};
    GetWindowRect(palette.palette(), &frame);
    // This default place is written back on close as Form/Top and Form/Left, which is checked at
    // the end of this test.
    EXPECT_EQ(frame.left, 589);
    EXPECT_EQ(frame.top, 336);
    EXPECT_EQ(Text(palette.palette()), L" [ BricsCAD ]");
    EXPECT_EQ(SendMessageW(palette.Control(kPageControl1), TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(palette.TabText(0), L"ヘロン");
    EXPECT_EQ(palette.TabText(3), L"ツール");
    // Pages are made when first shown, so each one is visited before its controls are looked up.
    palette.VisitEveryPage();
    EXPECT_EQ(GetWindowLongW(palette.palette(), GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);

    const std::pair<int, const wchar_t*> texts[] = {
        {EditId(16), L"1"},
        {EditId(8), L"1000"},
        {EditId(17), L"1000"},
        {EditId(7), L"2"},
        {EditId(18), L"4"},
        {EditId(4), L"2"},
        {EditId(12), L"H_TEXT"},
        {EditId(15), L"H_HEN"},
        {EditId(19), L"H_TAKASA"},
        {EditId(3), L"300"},
        {EditId(5), L"400"},
        {EditId(6), L"500"},
        {EditId(9), L"400"},
        {EditId(10), L"800"},
        {EditId(13), L"180.0"},
        {EditId(14), L"400"},
        {EditId(1), L"8.0"},
        {EditId(2), L"10.0"},
        {EditId(11), L"1500,3000,3000,3000,4500"},
        {EditId(20), L"1500,3000,3000,4500"},
        {ButtonId(10), L"自動"},
        {ButtonId(9), L"a-b反転"},
        {CheckBoxId(3), L"矢印"},
    };
    // SCOPED_TRACE puts the control id into any failure, since the table rows otherwise look alike
    // in the output.
    for (const auto& [id, text] : texts) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Text(palette.Control(id)), text);
    }
    const std::pair<int, bool> checks[] = {
        {RadioGroup1ItemId(0), true}, {RadioGroup1ItemId(1), false}, {RadioButtonId(1), false},
        {RadioButtonId(2), true},     {RadioButtonId(5), true},      {RadioButtonId(8), true},
        {CheckBoxId(1), false},       {CheckBoxId(2), true},         {CheckBoxId(3), true},
        {CheckBoxId(4), true},
    };
    for (const auto& [id, checked] : checks) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Checked(palette.Control(id)), checked);
    }
    const std::pair<int, bool> enabled[] = {
        {EditId(11), true},     {EditId(20), false},    {EditId(14), true},
        {ButtonId(9), false},   {ButtonId(7), false},   {ButtonId(14), false},
        {CheckBoxId(1), false}, {CheckBoxId(4), false}, {ButtonId(10), true},
    };
    for (const auto& [id, on] : enabled) {
        SCOPED_TRACE(id);
        EXPECT_EQ(IsWindowEnabled(palette.Control(id)) != FALSE, on);
    }
    EXPECT_FALSE(IsWindowVisible(palette.Control(ButtonId(14))));
    EXPECT_FALSE(IsWindowVisible(palette.Control(SpeedButtonId(1))));

    // Closing is what writes the profile; an exit code other than 0 would mean the save or
    // shutdown failed.
    EXPECT_EQ(palette.Close(), 0);
    const std::vector<std::string> keys = {
        "Form/Top",
        "Form/Left",
        "LT_Tarsel/Kakudo",
        "LT_Tarsel/Yajirusi",
        "LT_Tarsel/Leader",
        "LT_Tarsel/Kyuuseki",
        "LT_Tarsel/AllData",
        "LT_Tarsel/A_Hen",
        "LT_Tarsel/B_Hen",
        "LT_Tarsel/AutoCheck",
        "LT_Tarsel/Jouritu",
        "LT_Tarsel/Syakudo",
        "LT_Tarsel/Keta1",
        "LT_Tarsel/Keta2",
        "LT_Tarsel/Keta3",
        "LT_Tarsel/M_Layer",
        "LT_Tarsel/H_Layer",
        "LT_Tarsel/T_Layer",
        "LT_Tarsel/Nagasa",
        "LT_Tarsel/Menseki",
        "LT_Tarsel/Goukei",
        "LT_Tarsel/M_Taka1",
        "LT_Tarsel/N_Taka1",
        "LT_Tarsel/Hankei1",
        "LT_Tarsel/M_Taka2",
        "LT_Tarsel/G_Taka",
        "LT_Tarsel/Haba1",
        "LT_Tarsel/Haba2",
        "LT_Tarsel/UseTextStyle",
        "LT_Tarsel/ProgId",
        "LT_Tarsel/cadName",
    };
    // The whole list is compared, so a missing, extra or reordered key fails here.
    EXPECT_EQ(ProfileKeys(Settings()), keys);
    const std::vector<std::string> lines = ProfileLines(Settings());
    // Top is written before Left, the reverse of the RECT's field order.
    EXPECT_EQ(lines[0], "Form/Top=336");
    EXPECT_EQ(lines[1], "Form/Left=589");
}

TEST_F(PaletteGuiTest, SettingsLoadIntoTheRealControlsAndAreSavedBack) {
    // Only four keys are given; every other key must fall back to its default, AutoCheck included.
    WriteSettings("[LT_Tarsel]\r\nKyuuseki=1\r\nNagasa=7\r\nSyakudo=2\r\nM_Layer=LOADED\r\n");
    PaletteProcess palette(folder_.path());
    // Kyuuseki=1 switches the first tab's title from ヘロン to 三斜, the same change that clicking
    // radio item 1 makes in the handler test.
    EXPECT_EQ(palette.TabText(0), L"三斜");
    palette.VisitEveryPage();
    EXPECT_TRUE(Checked(palette.Control(RadioGroup1ItemId(1))));
    EXPECT_TRUE(IsWindowEnabled(palette.Control(EditId(20))));
    EXPECT_FALSE(IsWindowEnabled(palette.Control(EditId(11))));
    EXPECT_TRUE(Checked(palette.Control(RadioButtonId(1))));  // 7 loads as 切捨
    // The scale field shows 10^Syakudo: 2 gives "100", while the default "1000" corresponds to 3.
    EXPECT_EQ(Text(palette.Control(EditId(8))), L"100");
    // A page made after the settings loaded shows them, not the fields' creation texts.
    EXPECT_EQ(Text(palette.Control(EditId(12))), L"LOADED");
    EXPECT_TRUE(Checked(palette.Control(CheckBoxId(1))));  // a missing AutoCheck is true
    // No position in the file: centred on the screen.
    RECT frame{};
    GetWindowRect(palette.palette(), &frame);
    // With no saved place the window is centred using integer halves: left = (screen width −
    // window width) / 2, and the same for top.
    EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2);
    EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2);

    EXPECT_EQ(palette.Close(), 0);
    const std::vector<std::string> lines = ProfileLines(Settings());
    const auto has = [&](const char* line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Nagasa=7 loaded as radio button 1, and radio button 1 saves as 0, so the out-of-range value
    // does not survive a round trip.
    EXPECT_TRUE(has("LT_Tarsel/Nagasa=0"));
    EXPECT_TRUE(has("LT_Tarsel/Kyuuseki=1"));
    EXPECT_TRUE(has("LT_Tarsel/Syakudo=2"));
    EXPECT_TRUE(has("LT_Tarsel/M_Layer=LOADED"));
}

TEST_F(PaletteGuiTest, OptionHandlersWorkThroughTheRealControls) {
    PaletteProcess palette(folder_.path());
    HWND upDown4 = palette.Control(UpDownId(4));
    // Up-down 4 clamps to 1..1000: 5000 reads back as 1000, 0 as 1, and the No. field follows the
    // position.
    SendMessageW(upDown4, UDM_SETPOS32, 0, 5000);
    EXPECT_EQ(SendMessageW(upDown4, UDM_GETPOS32, 0, 0), 1000);
    EXPECT_EQ(Text(palette.Control(EditId(16))), L"1000");
    SendMessageW(upDown4, UDM_SETPOS32, 0, 0);
    EXPECT_EQ(SendMessageW(upDown4, UDM_GETPOS32, 0, 0), 1);

    // The scale's up-down by its arrow key: the field shows 10^position.
    palette.ShowPage(1);
    // The arrow key goes to the edit field, not to the up-down, and is posted with a plain repeat
    // count of 1 and key-up flags; since posting does not wait, the new text is polled for.
    PostMessageW(palette.Control(EditId(8)), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(palette.Control(EditId(8)), WM_KEYUP, VK_DOWN, 0xC0000001);
    EXPECT_TRUE(WaitFor([&] { return Text(palette.Control(EditId(8))) == L"100"; }));
    // Radio buttons 2 and 3 share a group, so clicking 3 clears 2; radio 3 is saved as Nagasa=2 at
    // the end.
    SendMessageW(palette.Control(RadioButtonId(3)), BM_CLICK, 0, 0);
    EXPECT_TRUE(Checked(palette.Control(RadioButtonId(3))));
    EXPECT_FALSE(Checked(palette.Control(RadioButtonId(2))));

    palette.ShowPage(3);
    // Clicking 矢印 unchecks it (it is checked by default) and disables field 14; this is saved as
    // Leader=0.
    SendMessageW(palette.Control(CheckBoxId(3)), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(palette.Control(EditId(14))));

    palette.ShowPage(0);
    // The radio item both retitles the first tab and swaps which of fields 11 and 20 is enabled;
    // the other pages are visited so their controls exist before they are checked.
    SendMessageW(palette.Control(RadioGroup1ItemId(1)), BM_CLICK, 0, 0);
    EXPECT_EQ(palette.TabText(0), L"三斜");
    palette.VisitEveryPage();
    EXPECT_TRUE(IsWindowEnabled(palette.Control(EditId(20))));
    EXPECT_FALSE(IsWindowEnabled(palette.Control(EditId(11))));

    // Enter in a, then in b: the focus goes a → b → 基準線, and the typed text stays.
    palette.ShowPage(3);
    // The Enter keys are posted as WM_CHAR, so the focus moves only once the palette handles them;
    // the waits poll for each step.
    SetText(palette.Control(EditId(1)), L"12.5");
    PostMessageW(palette.Control(EditId(1)), WM_CHAR, VK_RETURN, 1);
    EXPECT_TRUE(WaitFor([&] { return palette.Focus() == palette.Control(EditId(2)); }));
    PostMessageW(palette.Control(EditId(2)), WM_CHAR, VK_RETURN, 1);
    EXPECT_TRUE(WaitFor([&] { return palette.Focus() == palette.Control(ButtonId(1)); }));
    EXPECT_EQ(Text(palette.Control(EditId(1))), L"12.5");

    EXPECT_EQ(palette.Close(), 0);
    const std::vector<std::string> lines = ProfileLines(Settings());
    // Radio 3, scale 100, the unchecked arrow, the group item and the typed side length must all
    // reach the profile.
    for (const char* line : {"LT_Tarsel/Nagasa=2", "LT_Tarsel/Syakudo=2", "LT_Tarsel/Leader=0",
                             "LT_Tarsel/Kyuuseki=1", "LT_Tarsel/A_Hen=12.5"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

TEST_F(PaletteGuiTest, TargetCadDialogEditsTheListAndSetsTheTargetOnOk) {
    // The list file holds one line per CAD, "name<TAB>ProgID", ending in CRLF.
    std::ofstream(CadList(), std::ios::binary)
        << "BricsCAD\tBricscadApp.AcadApplication\r\nAutoCAD 2020~2024\tAutoCAD.Application\r\n";
    PaletteProcess palette(folder_.path());
    // The click is posted so this thread is not held while the click handler runs the dialog; the
    // dialog's window is then polled for by its class.
    const auto open = [&] {
        PostMessageW(palette.Control(ButtonId(15)), BM_CLICK, 0, 0);
        return palette.WaitForWindow(kTargetCadClass);
    };
    HWND dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog), L"ターゲット CAD");
    // While the dialog is up the palette is disabled.
    EXPECT_FALSE(IsWindowEnabled(palette.palette()));
    HWND list = GetDlgItem(dialog, kDialogListBox1);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    // The list is shown sorted, so AutoCAD comes first and the current target, BricsCAD, is
    // selected at index 1, with its two fields filled from that line.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);  // sorted: AutoCAD first
    wchar_t line[128] = {};
    SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(std::wstring(line), L"BricsCAD\tBricscadApp.AcadApplication");
    EXPECT_EQ(Text(GetDlgItem(dialog, kDialogEdit1)), L"BricsCAD");
    EXPECT_EQ(Text(GetDlgItem(dialog, kDialogEdit2)), L"BricscadApp.AcadApplication");

    // 追加 writes the file at once; cancel then keeps the target.
    SetText(GetDlgItem(dialog, kDialogEdit1), L"IntelliCAD");
    SetText(GetDlgItem(dialog, kDialogEdit2), L"Icad.Application");
    // 追加 rewrites the file immediately, sorted and in CRLF; cancelling afterwards does not undo
    // the file but leaves the palette's target and title unchanged.
    SendMessageW(GetDlgItem(dialog, DialogSpeedButtonId(1)), BM_CLICK, 0, 0);
    EXPECT_EQ(ReadFile(CadList()),
              "AutoCAD 2020~2024\tAutoCAD.Application\r\nBricsCAD\tBricscadApp.AcadApplication"
              "\r\nIntelliCAD\tIcad.Application\r\n");
    PostMessageW(GetDlgItem(dialog, kDialogButton2), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(palette.palette()) != FALSE; }));
    EXPECT_EQ(Text(palette.palette()), L" [ BricsCAD ]");

    // Enter in the ProgID field changes the selected line; 削除 removes it.
    ASSERT_EQ(open(), dialog);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    SetText(GetDlgItem(dialog, kDialogEdit1), L"BricsCAD V25");
    // Enter in the ProgID field renames the selected line in the file; the Enter is posted, so the
    // file is polled for.
    PostMessageW(GetDlgItem(dialog, kDialogEdit2), WM_CHAR, VK_RETURN, 1);
    EXPECT_TRUE(WaitFor([&] {
        return ReadFile(CadList()).find("BricsCAD V25\tBricscadApp") != std::string::npos;
    }));
    // 削除 deletes the selected line, which by now is the renamed BricsCAD V25 entry.
    SendMessageW(GetDlgItem(dialog, DialogSpeedButtonId(2)), BM_CLICK, 0, 0);
    EXPECT_EQ(ReadFile(CadList()),
              "AutoCAD 2020~2024\tAutoCAD.Application\r\nIntelliCAD\tIcad.Application\r\n");

    // OK takes the edits as they stand.
    SetText(GetDlgItem(dialog, kDialogEdit1), L"Name Ver1~Ver2");
    SetText(GetDlgItem(dialog, kDialogEdit2), L"Name.Application");
    PostMessageW(GetDlgItem(dialog, kDialogButton1), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return Text(palette.palette()) == L" [ Name ~Ver2 ]"; }));
    EXPECT_FALSE(IsWindowVisible(dialog));

    EXPECT_EQ(palette.Close(), 0);
    // Both values are saved exactly as typed, not in their title form.
    const std::vector<std::string> lines = ProfileLines(Settings());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "LT_Tarsel/ProgId=Name.Application"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "LT_Tarsel/cadName=Name Ver1~Ver2"),
              lines.end());
}

TEST_F(PaletteGuiTest, AFailedSaveIsReportedWithTheFileAndTheProgramStillEndsCleanly) {
    // Keta1=3 shows in field 7 in place of its default 2, which proves the file was read before it
    // is made read-only.
    WriteSettings("[LT_Tarsel]\r\nKeta1=3\r\n");
    const std::string before = ReadFile(Settings());
    // Making the profile read-only makes the write on close fail.
    SetFileAttributesW(Settings().c_str(), FILE_ATTRIBUTE_READONLY);
    {
        PaletteProcess palette(folder_.path());
        palette.ShowPage(1);
        EXPECT_EQ(Text(palette.Control(EditId(7))), L"3");
        // Posted, because the message box that follows would hold a sent WM_CLOSE until it is
        // answered.
        PostMessageW(palette.palette(), WM_CLOSE, 0, 0);
        HWND box = palette.WaitForWindow(L"#32770");
        ASSERT_NE(box, nullptr);
        // 0xFFFF is the id of a standard message box's text static; the message must name the
        // settings file.
        const std::wstring message = Text(GetDlgItem(box, 0xFFFF));
        EXPECT_NE(message.find(L"Tarsel2025.ini"), std::wstring::npos) << message;
        // After the box is dismissed the process must still exit with 0.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(palette.WaitForExit(), 0);
    }
    // The attribute is cleared again so the file can be read here and the temporary folder can be
    // removed; the bytes must be exactly as they were before the run.
    SetFileAttributesW(Settings().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFile(Settings()), before);
}

// A control's place in its parent's client area.
RECT PlaceOf(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // Maps both corners of the screen rectangle, taken as two POINTs, into the parent's client
    // coordinates.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// WM_DPICHANGED as the system sends it on a move to a screen of another DPI: the suggested
// window rectangle lives in the palette's memory, since the message carries a pointer.
void SendDpiChanged(const PaletteProcess& palette, HWND window, int dpi, const RECT& suggested) {
    // WM_DPICHANGED's lParam is read inside the palette's process, so the rectangle must be
    // written into that process's memory; a pointer into this process would mean nothing there.
    void* remote =
        VirtualAllocEx(palette.process(), nullptr, sizeof suggested, MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(remote, nullptr);
    WriteProcessMemory(palette.process(), remote, &suggested, sizeof suggested, nullptr);
    DWORD_PTR ignored = 0;
    // The DPI goes in both halves of wParam. The timeout makes a hung palette fail the test
    // instead of blocking it; the call returns 0 on failure or timeout.
    EXPECT_NE(SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                                  reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 5000, &ignored),
              0);
    // Freeing is only done once the send has returned, because the handler reads the rectangle
    // while the send is still in progress.
    VirtualFreeEx(palette.process(), remote, 0, MEM_RELEASE);
}

TEST_F(PaletteGuiTest, OnAScreenOfAnotherDpiTheLayoutIsScaledFromItsPlacesAt96Dpi) {
    PaletteProcess palette(folder_.path());
    RECT window{};
    RECT client{};
    GetWindowRect(palette.palette(), &window);
    GetClientRect(palette.palette(), &client);
    // A 195-pixel client width is the layout at 96 DPI; the frame sizes measured here turn each
    // scaled client size into the suggested window size.
    ASSERT_EQ(client.right, 195) << "the display is not at 96 DPI";
    const int frameWidth = window.right - window.left - client.right;
    const int frameHeight = window.bottom - window.top - client.bottom;
    // Up and back: a layout rescaled from its last scale, not from 96 DPI, drifts on the way.
    for (int dpi : {144, 120, 192, 96}) {
        SCOPED_TRACE(dpi);
        const auto scale = [&](int pixels) { return MulDiv(pixels, dpi, 96); };
        // The rectangle is shifted by 10 and 20 so the test can see that the palette takes the
        // suggested place.
        const RECT suggested{window.left + 10, window.top + 20,
                             window.left + 10 + scale(195) + frameWidth,
                             window.top + 20 + scale(266) + frameHeight};
        SendDpiChanged(palette, palette.palette(), dpi, suggested);
        RECT now{};
        GetWindowRect(palette.palette(), &now);
        EXPECT_EQ(now.left, suggested.left);
        EXPECT_EQ(now.top, suggested.top);
        GetClientRect(palette.palette(), &client);
        EXPECT_EQ(client.right, scale(195));
        EXPECT_EQ(client.bottom, scale(266));
        // 自動 at 129, 80, 57 × 21; No.'s up-down as tall as its field.
        const RECT button = PlaceOf(palette.Control(ButtonId(10)));
        EXPECT_EQ(button.left, scale(129));
        EXPECT_EQ(button.top, scale(80));
        EXPECT_EQ(button.right - button.left, scale(57));
        EXPECT_EQ(button.bottom - button.top, scale(21));
        const RECT upDown = PlaceOf(palette.Control(UpDownId(4)));
        const RECT field = PlaceOf(palette.Control(EditId(16)));
        EXPECT_EQ(upDown.bottom - upDown.top, scale(21));
        EXPECT_EQ(field.top, scale(37));
        // The up-down must sit within 2 pixels of its field's right edge at every scale.
        EXPECT_LE(upDown.left, field.right + 2);  // beside its field, not left where it was
        EXPECT_GE(upDown.left, field.right - 2);
        // A page first shown on this screen is made at its scale; later ones are placed anew.
        palette.ShowPage(1);
        const RECT layer = PlaceOf(palette.Control(EditId(12)));  // 70, 205, 115 × 18
        EXPECT_EQ(layer.left, scale(70));
        EXPECT_EQ(layer.top, scale(205));
        EXPECT_EQ(layer.right - layer.left, scale(115));
        palette.ShowPage(0);
    }
    EXPECT_EQ(palette.Close(), 0);
}

TEST_F(PaletteGuiTest, TheTargetCadDialogFollowsAMoveToAScreenOfAnotherDpi) {
    PaletteProcess palette(folder_.path());
    PostMessageW(palette.Control(ButtonId(15)), BM_CLICK, 0, 0);
    HWND dialog = palette.WaitForWindow(kTargetCadClass);
    ASSERT_NE(dialog, nullptr);
    RECT window{};
    RECT client{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // 315 is the dialog's client width at 96 DPI.
    ASSERT_EQ(client.right, 315) << "the display is not at 96 DPI";
    const int frameWidth = window.right - window.left - client.right;
    const int frameHeight = window.bottom - window.top - client.bottom;
    HWND list = GetDlgItem(dialog, kDialogListBox1);
    // A list line is as tall as the list's font: it shows whether the font was made anew.
    const auto lineHeight = [&] {
        return static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    };
    const int lineAt96 = lineHeight();
    for (int dpi : {144, 120, 192, 96}) {
        SCOPED_TRACE(dpi);
        const auto scale = [&](int pixels) { return MulDiv(pixels, dpi, 96); };
        const RECT suggested{window.left + 10, window.top + 20,
                             window.left + 10 + scale(315) + frameWidth,
                             window.top + 20 + scale(307) + frameHeight};
        SendDpiChanged(palette, dialog, dpi, suggested);
        RECT now{};
        GetWindowRect(dialog, &now);
        EXPECT_EQ(now.left, suggested.left);
        EXPECT_EQ(now.top, suggested.top);
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, scale(315));
        EXPECT_EQ(client.bottom, scale(307));
        const RECT ok = PlaceOf(GetDlgItem(dialog, kDialogButton1));  // 150, 278, 75 × 23
        EXPECT_EQ(ok.left, scale(150));
        EXPECT_EQ(ok.top, scale(278));
        EXPECT_EQ(ok.right - ok.left, scale(75));
        EXPECT_EQ(ok.bottom - ok.top, scale(23));
        const RECT name = PlaceOf(GetDlgItem(dialog, kDialogEdit1));  // 8, 178, 299 × 21
        EXPECT_EQ(name.top, scale(178));
        EXPECT_EQ(name.right - name.left, scale(299));
        // Font heights round per size, so the line height need only be within 2 pixels of the
        // scaled height at 96 DPI.
        EXPECT_NEAR(lineHeight(), MulDiv(lineAt96, dpi, 96), 2);
    }
    // Back at 96 the height must be exactly what it was, which shows the font is rebuilt from its
    // 96-DPI size rather than scaled from the previous one.
    EXPECT_EQ(lineHeight(), lineAt96);
    PostMessageW(GetDlgItem(dialog, kDialogButton2), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
    EXPECT_EQ(palette.Close(), 0);
}

// The DPI Wine gives every screen to the programs started while it lives (what the display
// settings' scale is on Windows); 96 again afterwards.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi) {
        // Writes LogPixels under HKCU\Control Panel\Desktop; only programs started after this see
        // it, which is why the palette is started after this object.
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
    }
    // The destructor deletes the value instead of restoring an earlier one.
    ~ScreenDpi() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels"); }
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

private:
    static constexpr const wchar_t* kKey = L"Control Panel\\Desktop";
};

// While it lives, this thread measures in the screen's pixels, as the palette lays itself out,
// not in the 96-DPI pixels the system scales them to for a program that knows no DPI.
class ScreenPixels {
public:
    // SetThreadDpiAwarenessContext returns the thread's previous context, which is kept so the
    // destructor can put it back.
    ScreenPixels()
        : before_(SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {}
    ~ScreenPixels() { SetThreadDpiAwarenessContext(before_); }
    ScreenPixels(const ScreenPixels&) = delete;
    ScreenPixels& operator=(const ScreenPixels&) = delete;

private:
    DPI_AWARENESS_CONTEXT before_;
};

TEST_F(PaletteGuiTest, OnAScreenOf144DpiThePaletteAndTheDialogOpenAtItsScale) {
    // Declared first, so it is destroyed last, after the registry value is removed.
    const ScreenPixels screenPixels;
    const ScreenDpi screenDpi(144);
    // At 144: 195 becomes 293, 266 becomes 399, 129 becomes 194 and 57 becomes 86.
    const auto scale = [](int pixels) { return MulDiv(pixels, 144, 96); };
    PaletteProcess palette(folder_.path());
    RECT client{};
    GetClientRect(palette.palette(), &client);
    EXPECT_EQ(client.right, scale(195));
    EXPECT_EQ(client.bottom, scale(266));
    const RECT button = PlaceOf(palette.Control(ButtonId(10)));  // 自動 at 129, 80, 57 × 21
    EXPECT_EQ(button.left, scale(129));
    EXPECT_EQ(button.right - button.left, scale(57));

    PostMessageW(palette.Control(ButtonId(15)), BM_CLICK, 0, 0);
    HWND dialog = palette.WaitForWindow(kTargetCadClass);
    ASSERT_NE(dialog, nullptr);
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, scale(315));
    EXPECT_EQ(client.bottom, scale(307));
    const RECT ok = PlaceOf(GetDlgItem(dialog, kDialogButton1));  // 150, 278, 75 × 23
    EXPECT_EQ(ok.left, scale(150));
    EXPECT_EQ(ok.bottom - ok.top, scale(23));
    // Centred on the palette's screen (this display has one).
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    GetMonitorInfoW(MonitorFromWindow(palette.palette(), MONITOR_DEFAULTTONEAREST), &screen);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    // The monitor's right and bottom edges serve as its width and height here, which holds when
    // its left and top are 0.
    EXPECT_EQ(frame.left, (screen.rcMonitor.right - (frame.right - frame.left)) / 2);
    EXPECT_EQ(frame.top, (screen.rcMonitor.bottom - (frame.bottom - frame.top)) / 2);
    PostMessageW(GetDlgItem(dialog, kDialogButton2), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(dialog); }));
    EXPECT_EQ(palette.Close(), 0);
}

// Every text of a message box (its message is a static among its buttons).
std::wstring BoxTexts(HWND box) {
    std::wstring texts;
    // The lambda has no captures, so it converts to the callback's function pointer; the string
    // travels in lParam. Returning TRUE keeps the enumeration going, so button texts are collected
    // as well.
    EnumChildWindows(
        box,
        [](HWND child, LPARAM data) -> BOOL {
            *reinterpret_cast<std::wstring*>(data) += Text(child) + L"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

TEST_F(PaletteGuiTest, ALookThatCannotBeAppliedIsNamedAndTheDefaultLookWorks) {
    // The box comes before the palette exists: it is answered here while the palette is
    // awaited.
    std::wstring message;
    // The box appears while the palette is starting and before its window exists, so the
    // PaletteProcess constructor cannot return until the box is answered; hence the answer comes
    // from this thread.
    std::thread answer([&] {
        HWND box = nullptr;
        // If no box shows up within the wait, message stays empty and the check below fails.
        if (!WaitFor([&] { return (box = FindWindowW(L"#32770", L"Tarsel")) != nullptr; })) return;
        message = BoxTexts(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    // Set only around this start and cleared right after, so later palette runs in this test
    // program do not get it.
    SetEnvironmentVariableW(L"TARSEL_REFUSE_THEME", L"1");
    std::unique_ptr<PaletteProcess> palette;
    // The start is caught so that the join below is always reached; destroying a joinable
    // std::thread would call std::terminate.
    try {
        palette = std::make_unique<PaletteProcess>(folder_.path());
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    SetEnvironmentVariableW(L"TARSEL_REFUSE_THEME", nullptr);
    // The join comes before message is read, since the thread writes it.
    answer.join();
    EXPECT_NE(message.find(L"\"Windows10 Dark\""), std::wstring::npos) << message;
    ASSERT_NE(palette, nullptr);

    // The default look: system-drawn buttons and tabs, not ours.
    const auto style = [&](int id) { return GetWindowLongW(palette->Control(id), GWL_STYLE); };
    // The default look leaves the buttons as system push buttons and the tabs not owner-drawn.
    EXPECT_EQ(style(ButtonId(10)) & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(style(kPageControl1) & TCS_OWNERDRAWFIXED, 0);
    // And the palette works.
    palette->ShowPage(3);
    SendMessageW(palette->Control(CheckBoxId(3)), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(palette->Control(EditId(14))));
    EXPECT_EQ(palette->Close(), 0);
    const std::vector<std::string> saved = ProfileLines(Settings());
    EXPECT_NE(std::find(saved.begin(), saved.end(), "LT_Tarsel/Leader=0"), saved.end());
}

// {6A1C9E24-5B7D-4F13-9E82-0C4D3B2A1F77}: a class of these tests only.
constexpr CLSID kClsid = {
    0x6a1c9e24, 0x5b7d, 0x4f13, {0x9e, 0x82, 0x0c, 0x4d, 0x3b, 0x2a, 0x1f, 0x77}};
// The ProgID under which the test server runs, and which the palette is pointed at through ProgId
// in the settings file.
constexpr const char* kProgId = "Tarsel.MinicadServer.GuiTest";

TEST_F(PaletteGuiTest, AutomaticSplitFromThePaletteDrawsWhatTarselRunDraws) {
    const fs::path drawing = fs::path(TARSEL_SOURCE_DIR) / "examples" / "parcel.dxf";
    const fs::path job = folder_ / "job.txt";
    std::ofstream(job) << "press 自動\npoint 7000,9000\n";
    const fs::path expected = folder_ / "tarsel-run.dxf";
    // tarsel.exe runs the same click and point headlessly against the same ProgID and saves the
    // drawing it expects.
    const ProgramResult run =
        RunProgram(L"tarsel.exe", {L"run", drawing.wstring(), job.wstring(), L"-o",
                                   expected.wstring(), L"--target", fs::path(kProgId).wstring()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto next = run.output.find("next-number ");
    ASSERT_NE(next, std::string::npos) << run.output;
    // 12 is the length of "next-number ", so a line "next-number 2\r\n" gives "2".
    const std::string nextNumber =
        run.output.substr(next + 12, run.output.find_first_of("\r\n", next) - next - 12);

    const fs::path answers = folder_ / "answers.txt";
    // The server answers the command's point prompt with the same point as the job file, so both
    // runs draw the same thing.
    std::ofstream(answers) << "point 7000,9000\n";
    const fs::path saved = folder_ / "palette.dxf";
    ServerProcess server(
        kProgId, kClsid,
        {L"--answers", answers.wstring(), L"--save", saved.wstring(), drawing.wstring()});
    WriteSettings(std::string("[LT_Tarsel]\r\nProgId=") + kProgId + "\r\ncadName=minicad\r\n");
    PaletteProcess palette(folder_.path());
    EXPECT_EQ(Text(palette.palette()), L" [ minicad ]");
    DWORD_PTR ignored = 0;
    // The command runs to its end inside the click.
    ASSERT_NE(SendMessageTimeoutW(palette.Control(ButtonId(10)), BM_CLICK, 0, 0, SMTO_NORMAL,
                                  120000, &ignored),
              0);
    EXPECT_EQ(platform::WideToUtf8(Text(palette.Control(EditId(16)))), nextNumber);
    EXPECT_EQ(palette.Find(L"#32770"), nullptr);  // no message
    EXPECT_EQ(palette.Close(), 0);

    cadlink::com::ComCadConnection connection;
    (void)cadlink::Call(connection.GetRunningApplication(kProgId), "Quit", {});
    ASSERT_EQ(server.Wait(), 0);
    const auto want = cadlink::com::testing::Describe(minicad::ReadDxfFile(expected));
    // More than ten entities, so matching descriptions cannot come from two nearly empty drawings.
    EXPECT_GT(want.size(), 10u);
    EXPECT_EQ(cadlink::com::testing::Describe(minicad::ReadDxfFile(saved)), want);
}

TEST_F(PaletteGuiTest, WithNoCadRunningAClickDoesNothingAndSaysNothing) {
    // The ProgID is registered but no server runs under it, so connecting finds nothing.
    cadlink::com::RegisterProgId(kProgId, kClsid);  // registered, but nothing runs under it
    WriteSettings(std::string("[LT_Tarsel]\r\nProgId=") + kProgId + "\r\n");
    PaletteProcess palette(folder_.path());
    // Each of the three buttons is clicked with a bound; afterwards no message box may be open and
    // the No. field keeps its default 1.
    for (int button : {10, 13, 4}) {
        DWORD_PTR ignored = 0;
        ASSERT_NE(SendMessageTimeoutW(palette.Control(ButtonId(button)), BM_CLICK, 0, 0,
                                      SMTO_NORMAL, 20000, &ignored),
                  0);
    }
    EXPECT_EQ(palette.Find(L"#32770"), nullptr);
    EXPECT_EQ(Text(palette.Control(EditId(16))), L"1");
    EXPECT_EQ(palette.Close(), 0);
    // The registration is removed at the end so later tests see no stale ProgID.
    cadlink::com::UnregisterProgId(kProgId);
}

}  // namespace
}  // namespace tarsel::palette::win32
