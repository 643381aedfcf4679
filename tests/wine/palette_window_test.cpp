// The palette window and the target-CAD dialog made in this process, with the system refusing
// one of their controls, as it does when a session has run out of window handles: the window
// that already existed goes with the failed construction, and none of its ending runs (the
// settings are not saved over the user's file, no quit is posted).
#include <gtest/gtest.h>
#include <windows.h>
// commctrl.h needs windows.h first
#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cadlink/com/com_connection.h"
#include "palette/palette_controller.h"
#include "palette/win32/control_ids.h"
#include "palette/win32/palette_window.h"
#include "platform/win32/unique_any.h"
#include "platform/win32/win32_desktop.h"
#include "server_process.h"

namespace tarsel::palette::win32 {
namespace {

namespace fs = std::filesystem;
using cadlink::com::testing::TempFolder;

// While it lives, the child window with this id is not made on this thread: CreateWindowExW
// gets no window, as from a system that cannot make one more.
class RefuseControl {
public:
    explicit RefuseControl(int id) {
        refusedId_ = id;
        refused_ = false;
        hook_ = UniqueHook::Adopt(SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId()));
    }
    [[nodiscard]] static bool Refused() { return refused_; }

private:
    using UniqueHook = platform::UniqueAny<platform::CloseWith<HHOOK, ::UnhookWindowsHookEx>>;
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            const CREATESTRUCTW& create = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
            if ((create.style & WS_CHILD) != 0 &&
                reinterpret_cast<INT_PTR>(create.hMenu) == refusedId_) {
                refused_ = true;
                return 1;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline INT_PTR refusedId_ = 0;
    static inline bool refused_ = false;
    UniqueHook hook_;
};

// The top-level windows of this thread with the class, hidden ones included.
int WindowsOfClass(const wchar_t* windowClass) {
    struct Search {
        std::wstring_view windowClass;
        int count;
    } search{windowClass, 0};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, static_cast<int>(std::size(name)));
            if (s.windowClass == name) ++s.count;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.count;
}

// Takes the quit message the palette's ending posts, if there is one.
bool TakeQuit() {
    MSG message{};
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PaletteWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const INITCOMMONCONTROLSEX controls{
            sizeof(INITCOMMONCONTROLSEX),
            ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        ASSERT_TRUE(theme_.Create());
        std::ofstream(Settings(), std::ios::binary) << "[LT_Tarsel]\r\nKeta1=3\r\nM_Layer=MINE\r\n";
    }

    [[nodiscard]] fs::path Settings() const { return folder_ / "Tarsel2025.ini"; }
    [[nodiscard]] std::unique_ptr<PaletteWindow> MakePalette() {
        PaletteWindowArgs args;
        args.instance = GetModuleHandleW(nullptr);
        args.settingsFile = Settings();
        args.listFile = folder_ / "TargetCAD_APIVersion.txt";
        return std::make_unique<PaletteWindow>(controller_, theme_, pending_, std::move(args));
    }

    TempFolder folder_;
    cadlink::com::ComCadConnection connection_;
    platform::Win32Desktop desktop_;
    PaletteController controller_{connection_, desktop_, folder_.path()};
    DarkTheme theme_;
    PendingException pending_;
};

TEST_F(PaletteWindowTest, APaletteWhoseControlCannotBeMadeLeavesNoWindowAndSavesNothing) {
    const std::string before = ReadFile(Settings());
    // The page control (the first child), a field of the first page, its last button.
    for (const int id : {kPageControl1, EditId(16), ButtonId(15)}) {
        SCOPED_TRACE(id);
        RefuseControl refuse(id);
        EXPECT_THROW((void)MakePalette(), std::runtime_error);
        EXPECT_TRUE(RefuseControl::Refused());
        EXPECT_EQ(WindowsOfClass(kPaletteClass), 0);
        EXPECT_FALSE(TakeQuit());
        EXPECT_EQ(ReadFile(Settings()), before);
    }
}

TEST_F(PaletteWindowTest, ADialogWhoseControlCannotBeMadeLeavesNoWindowAndThePaletteGoesOn) {
    std::unique_ptr<PaletteWindow> palette = MakePalette();
    for (const int id : {kDialogListBox1, kDialogButton2}) {
        SCOPED_TRACE(id);
        RefuseControl refuse(id);
        EXPECT_THROW(palette->CreateTargetCadDialog(), std::runtime_error);
        EXPECT_TRUE(RefuseControl::Refused());
        EXPECT_EQ(WindowsOfClass(kTargetCadClass), 0);
    }
    EXPECT_EQ(WindowsOfClass(kPaletteClass), 1);
    palette->CreateTargetCadDialog();
    EXPECT_EQ(WindowsOfClass(kTargetCadClass), 1);
    // Closed as a made palette is: its ending saves the settings and ends the message loop.
    palette.reset();
    EXPECT_EQ(WindowsOfClass(kPaletteClass) + WindowsOfClass(kTargetCadClass), 0);
    EXPECT_TRUE(TakeQuit());
    EXPECT_NE(ReadFile(Settings()).find("M_Layer=MINE"), std::string::npos);
}

}  // namespace
}  // namespace tarsel::palette::win32
