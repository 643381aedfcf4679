/*
 * Provides the Win32 helpers the palette and its dialog share: UTF-8 and UTF-16 conversion for
 * window text, a dark theme that answers colour messages and paints owner-drawn buttons and tabs,
 * DPI lookup and window sizing with fallbacks for older systems, control and font creation at a
 * scale, and a subclass that routes edit characters to a callback. Calls found only on newer
 * systems are looked up at run time through SystemCall and kept in function statics. The theme's
 * brushes come from Create; its colour, title-bar and subclassing methods do nothing while the
 * theme is not active, leaving the system's light look.
 */
#include "palette/win32/window_support.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <shellscalingapi.h>
#include <uxtheme.h>

#include "platform/win32/wide_text.h"

namespace tarsel::palette::win32 {

namespace {

// kWindowColour must match the brush made from it, since static controls get both the background
// colour and that brush.
constexpr COLORREF kWindowColour = RGB(32, 32, 32);
constexpr COLORREF kEditColour = RGB(45, 45, 48);
constexpr COLORREF kButtonColour = RGB(58, 58, 62);
constexpr COLORREF kPressedColour = RGB(90, 90, 96);
constexpr COLORREF kTextColour = RGB(235, 235, 235);
constexpr COLORREF kDisabledTextColour = RGB(128, 128, 128);
constexpr COLORREF kFrameColour = RGB(100, 100, 108);
// DWMWA_USE_IMMERSIVE_DARK_MODE: Windows 10 20H1 and later; older systems refuse it, which
// leaves the light title bar and nothing else.
constexpr DWORD kDwmDarkTitleBar = 20;

// data is the std::function given to HookEditKeys; it must outlive the edit's subclass.
LRESULT CALLBACK EditKeysProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                              UINT_PTR /*id*/, DWORD_PTR data) noexcept {
    auto* onChar = reinterpret_cast<std::function<bool(wchar_t)>*>(data);
    switch (message) {
        case WM_GETDLGCODE:
            // lParam is the message IsDialogMessageW is testing, and may be null. Asking for all
            // keys on Enter makes it deliver Enter to the edit as WM_CHAR instead of treating it
            // as a dialog key.
            if (lParam != 0 && reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN) {
                return DefSubclassProc(edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
            }
            break;
        case WM_CHAR:
            // The callers' callbacks catch what they raise; this one only must not let go.
            try {
                // True means the callback took the character: returning 0 without DefSubclassProc
                // keeps it out of the edit; false lets the edit insert it.
                if ((*onChar)(static_cast<wchar_t>(wParam))) return 0;
            } catch (...) {
                // An exception that gets this far drops the character.
                return 0;
            }
            break;
        default: break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

// The page control's body and tab row, painted whole in our colours. A visual style would
// paint them in its own light ones in WM_PAINT (erasing is not enough, and it frames even
// owner-drawn tabs), and painting that first only to paint over it costs a start time. The
// controls on the pages are siblings, which the page control's clipping keeps out of this.
LRESULT CALLBACK DarkPageProc(HWND tab, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                              DWORD_PTR data) noexcept {
    if (message != WM_PAINT && message != WM_ERASEBKGND) {
        return DefSubclassProc(tab, message, wParam, lParam);
    }
    // Reporting the background as erased keeps the system from filling it light before WM_PAINT.
    if (message == WM_ERASEBKGND) return 1;  // WM_PAINT paints every pixel
    const auto& theme = *reinterpret_cast<const DarkTheme*>(data);
    PAINTSTRUCT paint{};
    // A non-zero wParam is a DC supplied by the sender; BeginPaint and EndPaint are then skipped.
    HDC dc = wParam != 0 ? reinterpret_cast<HDC>(wParam) : BeginPaint(tab, &paint);
    RECT body{};
    GetClientRect(tab, &body);
    FillRect(dc, &body, theme.WindowBrush());
    RECT item{};
    // The frame starts below the tab row, taken from the first tab's bottom; with no tabs it
    // frames the whole client area.
    if (TabCtrl_GetItemRect(tab, 0, &item)) body.top = item.bottom;
    SetDCBrushColor(dc, kFrameColour);
    // A one-pixel border from the stock DC brush set to kFrameColour, so no brush is created.
    FrameRect(dc, &body, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    const HGDIOBJ oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(tab, WM_GETFONT, 0, 0)));
    const int selected = TabCtrl_GetCurSel(tab);
    for (int i = 0; i < TabCtrl_GetItemCount(tab); ++i) {
        if (!TabCtrl_GetItemRect(tab, i, &item)) continue;
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_TAB;
        draw.itemID = static_cast<UINT>(i);
        // Only the selected tab gets ODS_SELECTED, which DrawTab fills with the pressed colour.
        draw.itemState = i == selected ? ODS_SELECTED : 0;
        draw.hwndItem = tab;
        draw.hDC = dc;
        draw.rcItem = item;
        theme.DrawTab(draw);
    }
    SelectObject(dc, oldFont);
    if (wParam == 0) EndPaint(tab, &paint);
    return 0;
}

// The stock DC brush is recoloured per call, so no GDI brush is created or has to be freed.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    SetDCBrushColor(dc, colour);
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// A call of newer systems, looked up when first needed: a program that imports one does not
// start at all on a system without it. load: the module is loaded when the process has not yet
// (it then stays for the process's life).
template <class Call>
Call* SystemCall(const wchar_t* module, const char* name, bool load) noexcept {
    // GetModuleHandleW adds no reference; user32 is already loaded through this program's own
    // imports, so its lookups pass load as false.
    HMODULE handle = GetModuleHandleW(module);
    if (handle == nullptr && load) handle = LoadLibraryW(module);
    if (handle == nullptr) return nullptr;
    // Null when the system lacks the export; the cast goes from FARPROC through void* to the typed
    // pointer.
    return reinterpret_cast<Call*>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
    // Invalid UTF-8 sequences are replaced rather than failing; if conversion still gives no
    // value, the result is empty.
    return platform::Utf8ToWide(utf8, platform::InvalidUtf8::Replace).value_or(std::wstring());
}

std::string WindowText(HWND window) {
    // One more than the length for the terminator; GetWindowTextW's count then trims the string,
    // since the length can exceed the text copied. Example: "abc" gives a buffer of 4 and a result
    // of 3 characters.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return platform::WideToUtf8(text);
}

// Equal texts send nothing, so no EN_CHANGE is raised for them either.
void SetWindowTextIfChanged(HWND window, std::string_view utf8) {
    // Setting an edit's text moves its caret to the start: only when the text differs.
    if (WindowText(window) != utf8) SetWindowTextW(window, Wide(utf8).c_str());
}

// Success needs all four brushes; on any failure only window_ is released and false returned, and
// the others keep whatever was made.
bool DarkTheme::Create() noexcept {
    window_ = UniqueBrush::Adopt(CreateSolidBrush(kWindowColour));
    edit_ = UniqueBrush::Adopt(CreateSolidBrush(kEditColour));
    button_ = UniqueBrush::Adopt(CreateSolidBrush(kButtonColour));
    pressed_ = UniqueBrush::Adopt(CreateSolidBrush(kPressedColour));
    if (window_ && edit_ && button_ && pressed_) return true;
    window_.reset();
    return false;
}

LRESULT DarkTheme::ColorStatic(HDC dc) const noexcept {
    // 0 while inactive: Answer then reports no answer and the message goes to the default
    // procedure.
    if (!Active()) return 0;
    SetTextColor(dc, kTextColour);
    SetBkColor(dc, kWindowColour);
    return reinterpret_cast<LRESULT>(window_.get());
}

LRESULT DarkTheme::ColorEdit(HDC dc) const noexcept {
    if (!Active()) return 0;
    SetTextColor(dc, kTextColour);
    SetBkColor(dc, kEditColour);
    return reinterpret_cast<LRESULT>(edit_.get());
}

bool DarkTheme::Answer(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) const noexcept {
    switch (message) {
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        // Static controls, buttons and the dialog background share the window colour.
        case WM_CTLCOLORDLG: answer = ColorStatic(reinterpret_cast<HDC>(wParam)); break;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: answer = ColorEdit(reinterpret_cast<HDC>(wParam)); break;
        case WM_DRAWITEM: {
            if (!Active()) return false;
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Every owner-drawn item that is not a tab is drawn as a button.
            if (item.CtlType == ODT_TAB) {
                DrawTab(item);
            } else {
                DrawButton(item);
            }
            answer = TRUE;
            break;
        }
        default: return false;
    }
    // A zero brush from an inactive theme gives false here, so the caller falls back to
    // DefWindowProcW.
    return answer != 0;
}

void DarkTheme::DarkTitleBar(HWND window) const noexcept {
    if (!Active()) return;
    const BOOL dark = TRUE;
    (void)DwmSetWindowAttribute(window, kDwmDarkTitleBar, &dark, sizeof dark);
}

void DarkTheme::PlainControl(HWND control) const noexcept {
    // Visual styles draw radio, check and group texts in their own colour; without them the
    // control asks its parent (WM_CTLCOLORSTATIC), where the dark colours are given.
    if (Active()) (void)SetWindowTheme(control, L"", L"");
}

void DarkTheme::DarkPageControl(HWND tab) const noexcept {
    if (Active()) {
        // Subclass id 2 keeps this apart from the edit hook's id 1; the theme is the reference
        // data, so it must outlive the page control.
        SetWindowSubclass(tab, DarkPageProc, 2, reinterpret_cast<DWORD_PTR>(this));
    }
}

void DarkTheme::DrawButton(const DRAWITEMSTRUCT& item) const noexcept {
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    RECT rect = item.rcItem;
    // Filled with the frame colour, then the inside, inset by one pixel, with the body colour,
    // leaving a one-pixel border. Example: rcItem 0,0,75,23 gives a body of 1,1,74,22 and a focus
    // rectangle of 3,3,72,20.
    FillSolid(item.hDC, rect, kFrameColour);
    InflateRect(&rect, -1, -1);
    FillRect(item.hDC, &rect, pressed ? pressed_.get() : button_.get());
    wchar_t text[128] = {};
    // Captions longer than 127 characters are cut off.
    GetWindowTextW(item.hwndItem, text, static_cast<int>(std::size(text)));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, disabled ? kDisabledTextColour : kTextColour);
    DrawTextW(item.hDC, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if ((item.itemState & ODS_FOCUS) != 0) {
        InflateRect(&rect, -2, -2);
        DrawFocusRect(item.hDC, &rect);
    }
}

void DarkTheme::DrawTab(const DRAWITEMSTRUCT& item) const noexcept {
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillSolid(item.hDC, item.rcItem, kFrameColour);
    RECT inside = item.rcItem;
    InflateRect(&inside, -1, -1);
    // The selected tab uses the pressed brush, the others the button brush.
    FillRect(item.hDC, &inside, selected ? pressed_.get() : button_.get());
    wchar_t text[64] = {};
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = text;
    tab.cchTextMax = static_cast<int>(std::size(text));
    // The caption is read back from the tab control, at most 63 characters, and centred on the
    // whole tab, frame included.
    SendMessageW(item.hwndItem, TCM_GETITEMW, item.itemID, reinterpret_cast<LPARAM>(&tab));
    RECT rect = item.rcItem;
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, kTextColour);
    DrawTextW(item.hDC, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

int WindowDpi(HWND window) noexcept {
    using GetDpiForWindowCall = UINT WINAPI(HWND);
    // Resolved once per process; a static local is initialised thread-safely.
    static auto* const getDpiForWindow =
        SystemCall<GetDpiForWindowCall>(L"user32.dll", "GetDpiForWindow", false);
    if (getDpiForWindow != nullptr) {
        // A zero from GetDpiForWindow falls through to the monitor query.
        if (const UINT dpi = getDpiForWindow(window); dpi > 0) return static_cast<int>(dpi);
    }
    // Windows 8.1 scales each screen too, but knows only the screen's DPI, in shcore.
    using GetDpiForMonitorCall = HRESULT WINAPI(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
    static auto* const getDpiForMonitor =
        SystemCall<GetDpiForMonitorCall>(L"shcore.dll", "GetDpiForMonitor", true);
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (getDpiForMonitor != nullptr &&
        SUCCEEDED(getDpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST),
                                   MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) &&
        dpiY > 0) {
        // The vertical effective DPI is used, as LOGPIXELSY is below.
        return static_cast<int>(dpiY);
    }
    int dpi = 0;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    // Last resort: the system DPI from the screen DC, or 96 if even that fails.
    return dpi > 0 ? dpi : 96;
}

SIZE WindowSizeFor(int width, int height, DWORD style, DWORD exStyle,
                   const DpiScale& scale) noexcept {
    using AdjustCall = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);
    static auto* const adjustForDpi =
        SystemCall<AdjustCall>(L"user32.dll", "AdjustWindowRectExForDpi", false);
    // The client size is scaled first; the frame for the given styles is then added around it, at
    // the target DPI when AdjustWindowRectExForDpi exists.
    RECT frame{0, 0, scale(width), scale(height)};
    if (adjustForDpi == nullptr ||
        !adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(scale.Dpi()))) {
        // Set again because a failed call may have changed it; AdjustWindowRectEx takes no DPI, so
        // its frame parts are not sized for scale's DPI.
        frame = {0, 0, scale(width), scale(height)};
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    return {frame.right - frame.left, frame.bottom - frame.top};
}

std::optional<DpiChange> ScreenDpiChange(HWND window, const DpiScale& scale, int width, int height,
                                         DWORD style, DWORD exStyle) noexcept {
    const int dpi = WindowDpi(window);
    // No change when the window's current DPI equals the scale already in use.
    if (dpi == scale.Dpi()) return std::nullopt;
    RECT frame{};
    GetWindowRect(window, &frame);
    const SIZE size = WindowSizeFor(width, height, style, exStyle, DpiScale(dpi));
    // Like WM_DPICHANGED's suggested rectangle: the same top-left, with the size for the new DPI.
    return DpiChange{dpi, {frame.left, frame.top, frame.left + size.cx, frame.top + size.cy}};
}

HWND CreateControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style,
                   DWORD exStyle, Rect96 place, int id, const DpiScale& scale, HFONT font) {
    // WS_CHILD is always added; the id travels in the menu parameter, and the instance is the
    // parent's.
    HWND control = CreateWindowExW(
        exStyle, windowClass, text, WS_CHILD | style, scale(place.x), scale(place.y),
        scale(place.width), scale(place.height), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    if (control != nullptr && font != nullptr) {
        // FALSE: the control is not redrawn at once.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return control;
}

UniqueFont MakeFont(const wchar_t* face, int height, bool bold, const DpiScale& scale,
                    BYTE charset) {
    LOGFONTW font{};
    font.lfHeight = -scale(height);  // negative: the character height, not the cell's
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = charset;
    font.lfQuality = DEFAULT_QUALITY;
    // At most LF_FACESIZE - 1 characters are copied; the zeroed struct supplies the terminator.
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return UniqueFont::Adopt(CreateFontIndirectW(&font));
}

void HookEditKeys(HWND edit, std::function<bool(wchar_t)>* onChar) {
    // Subclass id 1; the callback is held only by pointer, so it must outlive the edit.
    SetWindowSubclass(edit, EditKeysProc, 1, reinterpret_cast<DWORD_PTR>(onChar));
}

}  // namespace tarsel::palette::win32
