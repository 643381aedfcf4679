/*
 * Builds the target-CAD dialog once as a hidden window over a TargetCadDialog model, then shows it
 * modally as often as needed. The constructor registers the class, creates the window and its
 * controls from a 96-DPI table, and hooks the edits' character input to the model. ShowModal
 * refreshes from the model, centres the dialog on the palette's screen at that screen's DPI, and
 * pumps messages with the palette disabled until Finish clears running_ or an exception is
 * pending. Notifications pass through HandleMessage to OnCommand, which writes edits and
 * selections into the model and calls ShowModel to copy the model back; updating_ keeps those
 * writes from feeding back.
 */
#include "palette/win32/target_cad_window.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "palette/win32/control_ids.h"

namespace tarsel::palette::win32 {

namespace {

// Client area in 96-DPI units; DialogSize scales it and adds the frame for kDialogStyle and
// kDialogExStyle, so these four change together.
constexpr int kClientWidth = 315;
constexpr int kClientHeight = 307;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME;

// A control of the dialog at its 96-DPI place, in tab order.
struct DialogControl {
    const wchar_t* windowClass;
    const wchar_t* text;
    DWORD style;  // buttons: the look adds their kind
    DWORD exStyle;
    // Scaled at creation and again from scratch on each DPI change.
    Rect96 place;
    int id;
};

// clang-format off
const DialogControl kDialogControls[] = {
    // The list keeps the model's order (sorted by the model); tabs show as columns.
    {L"LISTBOX", L"", WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT,
     WS_EX_CLIENTEDGE, {8, 8, 299, 148}, kDialogListBox1},
    {L"STATIC", L"名称 （説明）", SS_LEFT, 0, {8, 162, 200, 14}, 3001},
    {L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, {8, 178, 299, 21}, kDialogEdit1},
    {L"STATIC", L"ProgID （クラス文字列）", SS_LEFT, 0, {8, 206, 200, 14}, 3002},
    {L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, {8, 222, 299, 21}, kDialogEdit2},
    {L"BUTTON", L"追加", WS_TABSTOP, 0, {8, 250, 60, 23}, DialogSpeedButtonId(1)},
    {L"BUTTON", L"削除", WS_TABSTOP, 0, {72, 250, 60, 23}, DialogSpeedButtonId(2)},
    {L"BUTTON", L"変更", WS_TABSTOP, 0, {136, 250, 60, 23}, DialogSpeedButtonId(3)},
    {L"BUTTON", L"OK", WS_TABSTOP, 0, {150, 278, 75, 23}, kDialogButton1},
    {L"BUTTON", L"取り消し", WS_TABSTOP, 0, {232, 278, 75, 23}, kDialogButton2},
};
// clang-format on

DWORD StyleOf(const DialogControl& control, bool dark) {
    // Only buttons get a kind added; every other class keeps its table style.
    if (std::wstring_view(control.windowClass) != L"BUTTON") return control.style;
    // The dark look draws every button itself, and no default one.
    if (dark) return control.style | BS_OWNERDRAW;
    // In the light look the OK button alone is the default push button.
    return control.style | (control.id == kDialogButton1 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

SIZE DialogSize(const DpiScale& scale) {
    return WindowSizeFor(kClientWidth, kClientHeight, kDialogStyle, kDialogExStyle, scale);
}

UniqueFont DialogFont(const DpiScale& scale) {
    return MakeFont(L"Tahoma", 11, false, scale, DEFAULT_CHARSET);  // Tahoma 8 pt
}

void RegisterDialogClass(HINSTANCE instance, const DarkTheme& theme) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // The shared thunk is instantiated for this class; CreateWindowExW below passes this object as
    // the creation parameter.
    windowClass.lpfnWndProc = WindowProcThunk<TargetCadWindow>;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground =
        theme.Active() ? theme.WindowBrush() : reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kTargetCadClass;
    // An existing class is accepted, so a second TargetCadWindow can be constructed in the same
    // process.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw std::runtime_error("対象 CAD ダイアログのウィンドウクラスを登録できません");
    }
}

}  // namespace

TargetCadWindow::TargetCadWindow(HWND owner, TargetCadDialog& model, const DarkTheme& theme,
                                 PendingException& pending, HINSTANCE instance)
    : owner_(owner), model_(model), theme_(theme), pending_(pending) {
    RegisterDialogClass(instance, theme_);
    // This first size uses scale_ as default-constructed, before a window exists whose DPI could
    // be asked.
    SIZE frame = DialogSize(scale_);
    CreateWindowExW(kDialogExStyle, kTargetCadClass, L"ターゲット CAD", kDialogStyle, 0, 0,
                    frame.cx, frame.cy, owner_, nullptr, instance, this);
    // Success is read from hwnd_, which must have been filled in while the window was being
    // created; the returned handle is not kept.
    if (hwnd_ == nullptr) throw std::runtime_error("対象 CAD ダイアログを作成できません");
    // Laid out at the DPI of the screen it is made on; ShowModal takes it to the palette's.
    scale_ = DpiScale(WindowDpi(hwnd_));
    // Resized for the DPI now known; the position is left alone, since ShowModal places the
    // dialog.
    frame = DialogSize(scale_);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    theme_.DarkTitleBar(hwnd_);
    font_ = DialogFont(scale_);
    // Creation order sets the Z order, which IsDialogMessageW follows for Tab, so the table's
    // order is the tab order.
    for (const DialogControl& control : kDialogControls) {
        if (CreateControl(hwnd_, control.windowClass, control.text,
                          WS_VISIBLE | StyleOf(control, theme_.Active()), control.exStyle,
                          control.place, control.id, scale_, font_.get()) == nullptr) {
            throw std::runtime_error("対象 CAD ダイアログのコントロールを作成できません");
        }
    }
    // Shared by both edits, and both go to the model's Edit1KeyPress. Characters above 0x7F go
    // straight to the edit, so the narrowing cast only sees 0 to 127. Returning false lets the
    // edit insert the character; true swallows it. A thrown exception is parked in pending_, which
    // ends the modal loop, and the key is swallowed.
    editKeys_ = [this](wchar_t key) {
        try {
            if (key > 0x7F || !model_.Edit1KeyPress(static_cast<char>(key))) return false;
            AfterListEdit();
        } catch (...) {
            pending_.Catch();
        }
        return true;
    };
    // The hook keeps a pointer to editKeys_, so the edits must not outlive it; window_, declared
    // last, is destroyed first.
    HookEditKeys(Control(kDialogEdit1), &editKeys_);
    HookEditKeys(Control(kDialogEdit2), &editKeys_);
}

// window_ lets the window go: the dialog has no ending of its own to run.
TargetCadWindow::~TargetCadWindow() = default;

bool TargetCadWindow::ShowModal() {
    // FormShow runs before ShowModel, so the list and edits show what it loaded.
    model_.FormShow();
    ShowModel();
    // Centred on the palette's screen, at that screen's DPI: put on the screen first, so that
    // its size there is known before it is centred.
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    GetMonitorInfoW(MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &screen);
    const RECT& area = screen.rcMonitor;
    // Moved to the monitor's top-left first, so that the DPI check below reads that monitor's DPI.
    SetWindowPos(hwnd_, nullptr, area.left, area.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A change is returned only when the DPI differs from scale_; its rectangle keeps the top-left
    // and takes the size at the new DPI.
    if (const auto change = ScreenDpiChange(hwnd_, scale_, kClientWidth, kClientHeight,
                                            kDialogStyle, kDialogExStyle)) {
        OnDpiChanged(change->dpi, change->suggested);
    }
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred on the whole monitor rectangle, not its work area. Example: a 1920 by 1080 monitor
    // at 0,0 and a 400 by 360 frame give a top-left of 760, 360.
    SetWindowPos(hwnd_, HWND_TOP, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE);
    // Disabling the owner keeps mouse and keyboard input away from the palette while the dialog
    // runs.
    EnableWindow(owner_, FALSE);
    ShowWindow(hwnd_, SW_SHOW);
    SetFocus(Control(kDialogListBox1));
    // An error left by FormShow is reported once the dialog is visible.
    if (!model_.LastError().empty()) {
        MessageBoxW(hwnd_, Wide(model_.LastError()).c_str(), L"Tarsel", MB_OK | MB_ICONERROR);
    }
    running_ = true;
    ok_ = false;
    MSG message{};
    // Ends when Finish clears running_ (OK, cancel or close) or when a handler has parked an
    // exception in pending_.
    while (running_ && !pending_.HasOne()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW returns 0 on WM_QUIT and -1 on failure; both end the loop, but only a quit
        // is posted again, with its exit code.
        if (got <= 0) {
            // The program is ending: the quit goes on to the palette's loop.
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // IsDialogMessageW takes Tab and arrow navigation among the controls; everything else is
        // dispatched normally.
        if (!IsDialogMessageW(hwnd_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    running_ = false;
    // The owner first, or the system activates some other program's window.
    EnableWindow(owner_, TRUE);
    ShowWindow(hwnd_, SW_HIDE);
    // ok_ was reset before the loop, so it is true only if Finish(true) ran during this showing.
    return ok_;
}

void TargetCadWindow::ShowModel() {
    // Set while the controls are written, so the notifications these writes cause do not copy text
    // back into the model.
    updating_ = true;
    HWND list = Control(kDialogListBox1);
    // Rebuilt in the model's order; each temporary wide string lives through its send, and the
    // list box keeps its own copy.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& item : model_.Items()) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    }
    // An ItemIndex of -1 clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so no
    // ClickItem follows.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(model_.ItemIndex()), 0);
    SetWindowTextIfChanged(Control(kDialogEdit1), model_.Edit1);
    SetWindowTextIfChanged(Control(kDialogEdit2), model_.Edit2);
    updating_ = false;
}

void TargetCadWindow::AfterListEdit() {
    // A list edit can change items, selection and edits, so everything is shown again before any
    // error.
    ShowModel();
    if (!model_.LastError().empty()) {
        MessageBoxW(hwnd_, Wide(model_.LastError()).c_str(), L"Tarsel", MB_OK | MB_ICONERROR);
    }
}

void TargetCadWindow::OnDpiChanged(int dpi, const RECT& suggested) {
    scale_ = DpiScale(dpi);
    // The new font is in every control before the old one is deleted.
    UniqueFont font = DialogFont(scale_);
    for (const DialogControl& control : kDialogControls) {
        HWND window = Control(control.id);
        // Each control is placed from its 96-DPI rectangle, never from its current size, so
        // repeated moves do not add up rounding.
        SetWindowPos(window, nullptr, scale_(control.place.x), scale_(control.place.y),
                     scale_(control.place.width), scale_(control.place.height),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    }
    // Only now is the previous font released, once no control refers to it.
    font_ = std::move(font);
    // The suggested rectangle already includes the frame for the new DPI.
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// Only flags: the modal loop in ShowModal sees running_ on its next turn and does the hiding.
void TargetCadWindow::Finish(bool ok) noexcept {
    ok_ = ok;
    running_ = false;
}

void TargetCadWindow::OnCommand(int id, int code) {
    if (updating_) return;
    if (code == EN_CHANGE) {
        if (id == kDialogEdit1) model_.Edit1 = WindowText(Control(id));
        if (id == kDialogEdit2) model_.Edit2 = WindowText(Control(id));
        return;
    }
    if (id == kDialogListBox1) {
        if (code == LBN_SELCHANGE) {
            // LB_GETCURSEL gives LB_ERR (-1) when nothing is selected, and that is passed on as
            // is; ShowModel follows because the click may refill the edits.
            model_.ClickItem(static_cast<int>(SendMessageW(Control(id), LB_GETCURSEL, 0, 0)));
            ShowModel();
        }
        return;
    }
    if (code != BN_CLICKED) return;
    if (id == kDialogButton1) {
        Finish(true);
    } else if (id == kDialogButton2) {
        Finish(false);
    } else if (id == DialogSpeedButtonId(1)) {
        // Each speed button changes the model's list; AfterListEdit then shows it and any error.
        model_.SpeedButton1Click();
        AfterListEdit();
    } else if (id == DialogSpeedButtonId(2)) {
        model_.SpeedButton2Click();
        AfterListEdit();
    } else if (id == DialogSpeedButtonId(3)) {
        model_.SpeedButton3Click();
        AfterListEdit();
    }
}

LRESULT TargetCadWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // The theme answers colour and owner-draw messages first; when it gives nothing, the message
    // goes on below.
    if (LRESULT answer = 0; theme_.Answer(message, wParam, lParam, answer)) return answer;
    // Nothing may leave a window procedure: an exception is parked in pending_, which also stops
    // the modal loop.
    try {
        switch (message) {
            case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
            // Close only ends the modal run; DefWindowProcW would destroy the window, which is
            // kept for the next showing.
            case WM_CLOSE: Finish(false); return 0;
            case WM_DPICHANGED:
                // HIWORD of wParam is the vertical DPI; lParam points to the suggested window
                // rectangle.
                OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
                return 0;
            default: break;
        }
    } catch (...) {
        pending_.Catch();
        return 0;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace tarsel::palette::win32
