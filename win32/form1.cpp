#include "win32/form1.h"

#include "form/textwrap.h"
#include "win32/keycodes.h"
#include "win32/namedaccessible.h"

#include <algorithm>

namespace {

constexpr wchar_t ClassName[] = L"MurutekaForm1";
// The window's style: a fixed frame with a caption and a close box alone.
constexpr DWORD WindowStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD WindowExStyle = 0;
// A started timer's first run comes at once, through a message of its own, rather than after
// SetTimer's shortest wait of 10 ms; each further run comes through its timer.
constexpr UINT RunMessage = WM_APP;
constexpr UINT_PTR TimerIdBase = 1;
constexpr int ControlIdBase = 100;
constexpr int WheelNotch = WHEEL_DELTA;

std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

COLORREF ToColorRef(Colour colour)
{
    return RGB(colour.Red, colour.Green, colour.Blue);
}

std::uint32_t ToPixel(COLORREF colour)
{
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16U) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8U) | GetBValue(colour);
}

COLORREF Between(COLORREF first, COLORREF second)
{
    return RGB((GetRValue(first) + GetRValue(second)) / 2,
               (GetGValue(first) + GetGValue(second)) / 2,
               (GetBValue(first) + GetBValue(second)) / 2);
}

// Whether a key struck with Alt held is one of the players' keys.
bool PlaysWithAlt(WPARAM virtualKey, LPARAM keyData)
{
    return KeyCodeFor(virtualKey, keyData, (GetKeyState(VK_NUMLOCK) & 1) != 0) != 0 &&
           virtualKey != VK_ESCAPE;
}

std::size_t Index(Control control)
{
    return static_cast<std::size_t>(control);
}

// What a message or a window's user data carries as a number: a window, a rectangle, a
// procedure, ourselves.
template <typename Pointer> Pointer FromNumber(LONG_PTR number)
{
    return reinterpret_cast<Pointer>(number); // NOLINT(performance-no-int-to-ptr): Win32's way
}

Form1 *FormOf(HWND window)
{
    return FromNumber<Form1 *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

} // namespace

Form1::Form1(HINSTANCE instance)
    : instance_(instance), flow_(*this, state_),
      bar_(FormLayout::ClientWidth, FormLayout::ClientHeight, ToPixel(GetSysColor(COLOR_BTNFACE))),
      trackBrush_(
          CreateSolidBrush(Between(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNHIGHLIGHT))))
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &Form1::WindowProc;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                   GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.lpszClassName = ClassName;
    RegisterClassExW(&windowClass);

    const std::wstring caption = Wide(FormLayout::Caption);
    CreateWindowExW(WindowExStyle, ClassName, caption.c_str(), WindowStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, FormLayout::OuterWidth, FormLayout::OuterHeight, nullptr,
                    nullptr, instance_, this);
    CreateControls();
    LayOut();

    flow_.OnLoad();
    // Timer1 is enabled from the start, so the match begins as soon as messages are read.
    Form1::StartTimer(Timer::Timer1);
}

Form1::~Form1()
{
    if (window_ != nullptr) {
        DestroyWindow(window_);
    }
    DeleteObject(trackBrush_);
}

void Form1::Show(int how)
{
    ShowWindow(window_, how);
    UpdateWindow(window_);
}

void Form1::CreateControls()
{
    for (const FormLayout::Label &layout : FormLayout::Labels()) {
        Label label;
        label.Layout = &layout;
        label.Text = Wide(layout.Text);
        label.Shown = layout.Shown;
        label.TextColour =
            layout.TextColour ? ToColorRef(*layout.TextColour) : GetSysColor(COLOR_WINDOWTEXT);
        // A static text of Windows' own, so that a screen reader finds the label with its
        // text; the window paints it, as it paints what lies around it, and the static never
        // draws its text itself (owner-drawn, and its paints taken over).
        label.Window = CreateWindowExW(0, L"STATIC", label.Text.c_str(),
                                       WS_CHILD | (layout.Shown ? WS_VISIBLE : 0) | SS_OWNERDRAW, 0,
                                       0, 0, 0, window_, nullptr, instance_, nullptr);
        Subclass(label.Window);
        labels_.push_back(std::move(label));
    }
    const FormLayout::Button &command2 = FormLayout::Command2();
    MakeControl(L"BUTTON", command2.Text, BS_PUSHBUTTON, command2.Which);
    const FormLayout::Slider &hScroll1 = FormLayout::HScroll1();
    sliderName_ = Wide(hScroll1.AccessibleName);
    HWND slider = MakeControl(L"SCROLLBAR", hScroll1.AccessibleName, SBS_HORZ, hScroll1.Which);
    SCROLLINFO range{};
    range.cbSize = sizeof(range);
    range.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
    range.nMin = hScroll1.Minimum;
    range.nMax = hScroll1.Maximum;
    range.nPos = hScroll1.Minimum;
    SetScrollInfo(slider, SB_CTL, &range, FALSE);
    sliderValue_ = hScroll1.Minimum;
    const FormLayout::Button &command1 = FormLayout::Command1();
    MakeControl(L"BUTTON", command1.Text, BS_PUSHBUTTON, command1.Which);
}

HWND Form1::MakeControl(const wchar_t *className, std::string_view text, DWORD style, Control which)
{
    const std::wstring wide = Wide(text);
    const int id = ControlIdBase + static_cast<int>(which);
    HWND control = CreateWindowExW(0, className, wide.c_str(), WS_CHILD | WS_TABSTOP | style, 0, 0,
                                   0, 0, window_, FromNumber<HMENU>(id), instance_, nullptr);
    // The control's own procedure goes on in its user data; ours sees its keys first.
    SetWindowLongPtrW(
        control, GWLP_USERDATA,
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form1::ControlProc)));
    controls_.at(Index(which)) = control;
    return control;
}

void Form1::Subclass(HWND control)
{
    // The control's own procedure goes on in its user data; ours sees its messages first.
    SetWindowLongPtrW(
        control, GWLP_USERDATA,
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form1::ControlProc)));
}

void Form1::Invalidate(const RECT &area)
{
    // The labels' windows lie above the window's own pixels; they show the same picture.
    RedrawWindow(window_, &area, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

int Form1::Scaled(int length) const
{
    return MulDiv(length, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
}

RECT Form1::Scaled(FormLayout::Box box) const
{
    // Both edges are scaled, so that neighbours keep touching at any scale.
    return {Scaled(box.X), Scaled(box.Y), Scaled(box.X + box.Width), Scaled(box.Y + box.Height)};
}

void Form1::LayOut()
{
    HFONT font = fonts_.AtPixelSize(Scaled(FormLayout::PixelSize(FormLayout::FontPoints)));
    const auto place = [this, font](Control which, FormLayout::Box box) {
        const RECT area = Scaled(box);
        HWND control = controls_.at(Index(which));
        SetWindowPos(control, nullptr, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    };
    for (const Label &label : labels_) {
        const RECT area = Scaled(label.Layout->Geometry);
        SetWindowPos(label.Window, nullptr, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    place(FormLayout::Command2().Which, FormLayout::Command2().Geometry);
    place(FormLayout::HScroll1().Which, FormLayout::HScroll1().Geometry);
    place(FormLayout::Command1().Which, FormLayout::Command1().Geometry);
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Form1::SetOuterSize(int width, int height)
{
    outerWidth_ = width;
    outerHeight_ = height;
    ApplyOuterSize(nullptr);
    CentreOnWorkArea();
}

void Form1::ApplyOuterSize(const RECT *suggested)
{
    // The client area is what the form fixes; the frame is whatever Windows draws around it,
    // at the scale Windows gives the window. Once a move has told the window of a new scale
    // the two agree on Windows; Wine keeps one scale for its frames, whatever it tells.
    RECT outer{0, 0, Scaled(outerWidth_ - FormLayout::FrameWidth),
               Scaled(outerHeight_ - FormLayout::FrameHeight)};
    AdjustWindowRectExForDpi(&outer, WindowStyle, FALSE, WindowExStyle, GetDpiForWindow(window_));
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    if (suggested != nullptr) {
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(window_, nullptr, 0, 0, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
}

void Form1::CentreOnWorkArea()
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor) == 0) {
        return;
    }
    RECT frame{};
    GetWindowRect(window_, &frame);
    const RECT &work = monitor.rcWork;
    const int left = work.left + ((work.right - work.left) - (frame.right - frame.left)) / 2;
    const int top = work.top + ((work.bottom - work.top) - (frame.bottom - frame.top)) / 2;
    SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
}

Form1::Label *Form1::LabelFor(Control control)
{
    for (Label &label : labels_) {
        if (label.Layout->Which == control) {
            return &label;
        }
    }
    return nullptr;
}

void Form1::SetText(Control label, std::string_view utf8)
{
    Label *target = LabelFor(label);
    if (target == nullptr) {
        return;
    }
    std::wstring text = Wide(utf8);
    if (target->Text == text) {
        return;
    }
    target->Text = std::move(text);
    SetWindowTextW(target->Window, target->Text.c_str());
    Invalidate(Scaled(target->Layout->Geometry));
}

void Form1::SetVisible(Control control, bool shown)
{
    if (Label *label = LabelFor(control)) {
        if (label->Shown != shown) {
            label->Shown = shown;
            ShowWindow(label->Window, shown ? SW_SHOWNA : SW_HIDE);
            Invalidate(Scaled(label->Layout->Geometry));
        }
        return;
    }
    HWND widget = controls_.at(Index(control));
    const bool hadFocus = GetFocus() == widget;
    ShowWindow(widget, shown ? SW_SHOWNA : SW_HIDE);
    if (shown && (control == Control::Command2 || control == Control::HScroll1)) {
        // The rematch button takes Enter and Space; the slider takes the arrow keys.
        SetFocus(widget);
    } else if (!shown && hadFocus) {
        // Back to the players' keys, which the window takes while no control holds the focus.
        SetFocus(window_);
    }
}

void Form1::SetFontSize(Control label, int points)
{
    Label *target = LabelFor(label);
    if (target == nullptr || target->Points == points) {
        return;
    }
    target->Points = points;
    Invalidate(Scaled(target->Layout->Geometry));
}

void Form1::SetTextColor(Control label, Colour colour)
{
    Label *target = LabelFor(label);
    if (target == nullptr || target->TextColour == ToColorRef(colour)) {
        return;
    }
    target->TextColour = ToColorRef(colour);
    Invalidate(Scaled(target->Layout->Geometry));
}

void Form1::FillBox(int x1, int y1, int x2, int y2, Colour colour)
{
    bar_.FillBox(x1, y1, x2, y2, ToPixel(ToColorRef(colour)));
}

void Form1::Present()
{
    const BarPicture::Area changed = bar_.TakeChanged();
    if (changed.Empty()) {
        return;
    }
    // The device pixels that the changed form pixels reach, at any scale.
    Invalidate({Scaled(changed.Left), Scaled(changed.Top), Scaled(changed.Right) + 1,
                Scaled(changed.Bottom) + 1});
}

int Form1::SliderValue() const
{
    return sliderValue_;
}

void Form1::StartTimer(Timer timer)
{
    Slot &slot = SlotFor(timer);
    slot.Enabled = true;
    if (!slot.Running && !slot.Posted && !closed_) {
        slot.Posted = true;
        PostMessageW(window_, RunMessage, static_cast<WPARAM>(timer), 0);
    }
}

void Form1::StopTimer(Timer timer)
{
    SlotFor(timer).Enabled = false;
    KillTimer(window_, TimerIdBase + static_cast<UINT_PTR>(timer));
}

void Form1::Fire(Timer timer)
{
    Slot &slot = SlotFor(timer);
    // The routine pumps messages while it waits; the timer must not fire it again meanwhile.
    KillTimer(window_, TimerIdBase + static_cast<UINT_PTR>(timer));
    if (!slot.Enabled || slot.Running || closed_) {
        return;
    }
    slot.Running = true;
    RunRoutine(timer);
    slot.Running = false;
    if (closed_) {
        EndWhenIdle();
        return;
    }
    // A paused match returns without pumping again: its last step still has to be shown.
    Present();
    if (slot.Enabled) {
        SetTimer(window_, TimerIdBase + static_cast<UINT_PTR>(timer), USER_TIMER_MINIMUM, nullptr);
    }
}

void Form1::RunRoutine(Timer timer)
{
    if (timer == Timer::Timer1) {
        flow_.RunMatchLoop();
    } else {
        flow_.RunFinish();
    }
}

bool Form1::PumpEvents()
{
    if (closed_) {
        return false;
    }
    Present();
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        if (message.message == WM_QUIT) {
            // For the main loop, once the routines have returned.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return !closed_;
}

std::uint32_t Form1::GetTickCount() const
{
    return clock_.Milliseconds();
}

void Form1::Close()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        KillTimer(window_, TimerIdBase + i);
    }
    EndWhenIdle();
}

void Form1::EndWhenIdle()
{
    // A routine that was waiting when the close came still has to unwind; Fire comes back here
    // once it has returned.
    const bool running =
        std::any_of(slots_.begin(), slots_.end(), [](const Slot &slot) { return slot.Running; });
    if (ending_ || running) {
        return;
    }
    ending_ = true;
    DestroyWindow(window_);
}

bool Form1::TakeKey(HWND from, WPARAM virtualKey, LPARAM keyData)
{
    const bool confirm = virtualKey == VK_RETURN || virtualKey == VK_SPACE;
    if (from == controls_.at(Index(Control::Command2)) ||
        from == controls_.at(Index(Control::Command1))) {
        if (virtualKey == VK_SPACE) {
            // The button shows itself pressed, and is clicked when Space is let go.
            return false;
        }
        if (virtualKey == VK_RETURN) {
            SendMessageW(from, BM_CLICK, 0, 0);
            return true;
        }
    } else if (from == controls_.at(Index(Control::HScroll1))) {
        if (confirm) {
            // With the slider in focus, Enter or Space confirms the speed as OK would.
            flow_.OnOk();
            return true;
        }
        switch (virtualKey) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
            if (KeyCodeFor(virtualKey, keyData, (GetKeyState(VK_NUMLOCK) & 1) != 0) == 0) {
                return false;
            }
            break;
        default:
            break;
        }
    }
    flow_.OnKey(KeyCodeFor(virtualKey, keyData, (GetKeyState(VK_NUMLOCK) & 1) != 0));
    return true;
}

void Form1::Scroll(int request)
{
    const FormLayout::Slider &layout = FormLayout::HScroll1();
    HWND slider = controls_.at(Index(Control::HScroll1));
    int value = sliderValue_;
    switch (request) {
    case SB_LINELEFT:
        value -= layout.SmallStep;
        break;
    case SB_LINERIGHT:
        value += layout.SmallStep;
        break;
    case SB_PAGELEFT:
        value -= layout.LargeStep;
        break;
    case SB_PAGERIGHT:
        value += layout.LargeStep;
        break;
    case SB_LEFT:
        value = layout.Minimum;
        break;
    case SB_RIGHT:
        value = layout.Maximum;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(slider, SB_CTL, &info);
        value = info.nTrackPos;
        break;
    }
    default:
        return;
    }
    sliderValue_ = std::clamp(value, layout.Minimum, layout.Maximum);
    SetScrollPos(slider, SB_CTL, sliderValue_, TRUE);
}

void Form1::Wheel(int towardsSlowest)
{
    wheelRemainder_ += towardsSlowest;
    const int notches = wheelRemainder_ / WheelNotch;
    wheelRemainder_ %= WheelNotch;
    if (notches != 0) {
        const FormLayout::Slider &layout = FormLayout::HScroll1();
        sliderValue_ = std::clamp(sliderValue_ + notches, layout.Minimum, layout.Maximum);
        SetScrollPos(controls_.at(Index(Control::HScroll1)), SB_CTL, sliderValue_, TRUE);
    }
}

void Form1::WrapLabel(HDC dc, Label &label)
{
    const int pixels = Scaled(FormLayout::PixelSize(label.Points));
    const RECT area = Scaled(label.Layout->Geometry);
    const int width = area.right - area.left;
    if (label.WrappedText == label.Text && label.WrappedPixels == pixels &&
        label.WrappedWidth == width) {
        return;
    }
    const auto advance = [dc](std::u16string_view line) {
        SIZE size{};
        GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t *>(line.data()),
                              static_cast<int>(line.size()), &size);
        return static_cast<int>(size.cx);
    };
    const std::u16string_view text(reinterpret_cast<const char16_t *>(label.Text.data()),
                                   label.Text.size());
    label.Lines.clear();
    label.Lefts.clear();
    for (const std::u16string_view line : WrapAtSpaces(text, advance, width)) {
        label.Lines.emplace_back(reinterpret_cast<const wchar_t *>(line.data()), line.size());
        const int room = width - advance(line);
        switch (label.Layout->Align) {
        case FormLayout::Alignment::Left:
            label.Lefts.push_back(0);
            break;
        case FormLayout::Alignment::Centre:
            label.Lefts.push_back(room / 2);
            break;
        case FormLayout::Alignment::Right:
            label.Lefts.push_back(room);
            break;
        }
    }
    label.WrappedText = label.Text;
    label.WrappedPixels = pixels;
    label.WrappedWidth = width;
}

void Form1::PaintLabel(HDC dc, Label &label)
{
    if (!label.Shown || label.Text.empty()) {
        return;
    }
    const RECT area = Scaled(label.Layout->Geometry);
    SelectObject(dc, fonts_.AtPixelSize(Scaled(FormLayout::PixelSize(label.Points))));
    WrapLabel(dc, label);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int lineSpacing = metrics.tmHeight + metrics.tmExternalLeading;
    ::SetTextColor(dc, label.TextColour);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    int y = area.top;
    for (std::size_t i = 0; i < label.Lines.size() && y < area.bottom; ++i) {
        const std::wstring &line = label.Lines[i];
        TextOutW(dc, area.left + label.Lefts[i], y, line.c_str(), static_cast<int>(line.size()));
        y += lineSpacing;
    }
    RestoreDC(dc, saved);
}

void Form1::Paint(HWND target)
{
    PAINTSTRUCT paint{};
    HDC screen = BeginPaint(target, &paint);
    // The area in the window's pixels, wherever in it `target` lies.
    POINT origin{0, 0};
    MapWindowPoints(target, window_, &origin, 1);
    RECT area = paint.rcPaint;
    OffsetRect(&area, origin.x, origin.y);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width > 0 && height > 0) {
        // Drawn off screen and sent as one picture, so that no half-drawn label shows.
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ previous = SelectObject(dc, bitmap);
        SetViewportOrgEx(dc, -area.left, -area.top, nullptr);

        BITMAPINFO picture{};
        picture.bmiHeader.biSize = sizeof(picture.bmiHeader);
        picture.bmiHeader.biWidth = bar_.Width();
        picture.bmiHeader.biHeight = -bar_.Height();
        picture.bmiHeader.biPlanes = 1;
        picture.bmiHeader.biBitCount = 32;
        picture.bmiHeader.biCompression = BI_RGB;
        // Whole form pixels at every scale: the bar's edges stay sharp.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, 0, 0, Scaled(bar_.Width()), Scaled(bar_.Height()), 0, 0, bar_.Width(),
                      bar_.Height(), bar_.Shown(), &picture, DIB_RGB_COLORS, SRCCOPY);

        SetBkMode(dc, TRANSPARENT);
        for (Label &label : labels_) {
            RECT box = Scaled(label.Layout->Geometry);
            RECT overlap{};
            if (IntersectRect(&overlap, &box, &area) != 0) {
                PaintLabel(dc, label);
            }
        }
        BitBlt(screen, paint.rcPaint.left, paint.rcPaint.top, width, height, dc, area.left,
               area.top, SRCCOPY);
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    EndPaint(target, &paint);
}

bool Form1::IsLabel(HWND control) const
{
    return std::any_of(labels_.begin(), labels_.end(),
                       [control](const Label &label) { return label.Window == control; });
}

LRESULT Form1::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case RunMessage: {
        const auto timer = static_cast<Timer>(wParam);
        SlotFor(timer).Posted = false;
        Fire(timer);
        return 0;
    }
    case WM_TIMER:
        if (wParam >= TimerIdBase && wParam < TimerIdBase + slots_.size()) {
            Fire(static_cast<Timer>(wParam - TimerIdBase));
        }
        return 0;
    case WM_PAINT:
        Paint(window_);
        return 0;
    case WM_ERASEBKGND:
    case WM_DRAWITEM:
        // Every paint covers its whole area, a label's static too: there is nothing to erase
        // first, nor to draw when a static asks.
        return TRUE;
    case WM_KEYDOWN:
        TakeKey(window_, wParam, lParam);
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && !closed_) {
            const auto from = FromNumber<HWND>(lParam);
            if (from == controls_.at(Index(Control::Command2))) {
                flow_.OnRematch();
            } else if (from == controls_.at(Index(Control::Command1))) {
                flow_.OnOk();
            }
        }
        return 0;
    case WM_CTLCOLORSCROLLBAR:
        // A solid track, of the shade that the classic look's dither of the face and the
        // highlight gives: where the thumb stands is then plain to see at any scale.
        return reinterpret_cast<LRESULT>(trackBrush_);
    case WM_HSCROLL:
        if (FromNumber<HWND>(lParam) == controls_.at(Index(Control::HScroll1))) {
            Scroll(LOWORD(wParam));
        }
        return 0;
    case WM_SYSKEYDOWN:
        // With Alt held the players' keys still play; Alt+F4 and the rest stay Windows'.
        if (PlaysWithAlt(wParam, lParam)) {
            TakeKey(window_, wParam, lParam);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // Alt or F10 alone would take the keyboard into the window menu, away from the game.
        if ((wParam & 0xFFF0U) == SC_KEYMENU && lParam == 0) {
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        ApplyOuterSize(FromNumber<const RECT *>(lParam));
        LayOut();
        return 0;
    }
    case WM_CLOSE:
        Close();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        window_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK Form1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *form = static_cast<Form1 *>(FromNumber<CREATESTRUCTW *>(lParam)->lpCreateParams);
        form->window_ = window;
        form->dpi_ = GetDpiForWindow(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    Form1 *form = FormOf(window);
    if (form == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->Handle(message, wParam, lParam);
}

LRESULT CALLBACK Form1::ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto own = FromNumber<WNDPROC>(GetWindowLongPtrW(control, GWLP_USERDATA));
    Form1 *form = FormOf(GetParent(control));
    if (form != nullptr) {
        if (form->IsLabel(control)) {
            if (message == WM_PAINT) {
                form->Paint(control);
                return 0;
            }
            if (message == WM_ERASEBKGND) {
                return 1;
            }
        }
        switch (message) {
        case WM_KEYDOWN:
            if (form->TakeKey(control, wParam, lParam)) {
                return 0;
            }
            break;
        case WM_SYSKEYDOWN:
            if (PlaysWithAlt(wParam, lParam)) {
                form->TakeKey(control, wParam, lParam);
                return 0;
            }
            break;
        case WM_CONTEXTMENU:
            // The system's menu (in English) would be the only thing of the window not in
            // Japanese.
            return 0;
        case WM_GETOBJECT:
            // Windows would name the slider "Horizontal", as any scroll bar.
            if (control == form->controls_.at(Index(Control::HScroll1)) &&
                static_cast<LONG>(lParam) == OBJID_CLIENT) {
                if (const LRESULT answer =
                        NamedAccessible::Answer(control, wParam, form->sliderName_)) {
                    return answer;
                }
            }
            break;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            // As on a horizontal scroll bar of the desktop, the wheel turned down or tilted
            // right goes towards the end, "遅い"; one notch is one level.
            if (control == form->controls_.at(Index(Control::HScroll1))) {
                const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
                form->Wheel(message == WM_MOUSEWHEEL ? -delta : delta);
                return 0;
            }
            break;
        default:
            break;
        }
    }
    const LRESULT result = CallWindowProcW(own, control, message, wParam, lParam);
    // While paused the slider keeps the focus, even when OK is pressed and let go elsewhere,
    // so that the arrow keys always move it: a button takes the focus when pressed, and gives
    // it back once the mouse lets it go.
    if (form != nullptr && control == form->controls_.at(Index(Control::Command1)) &&
        (message == WM_LBUTTONUP || message == WM_CAPTURECHANGED)) {
        HWND slider = form->controls_.at(Index(Control::HScroll1));
        if (IsWindowVisible(slider) != 0 && GetFocus() == control) {
            SetFocus(slider);
        }
    }
    return result;
}
