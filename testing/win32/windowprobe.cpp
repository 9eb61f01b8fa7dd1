// Does to the game's window, found by its caption, what Windows does to it, and prints what it
// finds, for the tests that run the Windows program under Wine:
//   windowprobe dpi FROM TO   the move to a monitor of another scale, as WM_DPICHANGED tells it
// It ends with status 0 when it could, 1 with the reason on its error output otherwise.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t Caption[] = L"ムルテカ";
constexpr UINT AnswerLimitMs = 10000;

int Fail(const char *why)
{
    std::fprintf(stderr, "windowprobe: %s (error %lu)\n", why, GetLastError());
    return 1;
}

// Windows sends WM_DPICHANGED once the window's scale has changed, with the window's rectangle
// scaled to the new one as its suggestion, on the monitor it moved to, in the window's own
// process. The rectangle is written there, so that the game reads it as it would read Windows';
// Wine's one monitor is the new one, and the suggestion lies on it about the same centre.
int ChangeDpi(HWND window, UINT from, UINT to)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    const int width =
        MulDiv(frame.right - frame.left, static_cast<int>(to), static_cast<int>(from));
    const LONG height =
        MulDiv(frame.bottom - frame.top, static_cast<int>(to), static_cast<int>(from));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const auto &[workLeft, workTop, workRight, workBottom] = monitor.rcWork;
    const LONG left = std::clamp((frame.left + frame.right - width) / 2, workLeft,
                                 std::max(workLeft, workRight - width));
    const LONG top = std::clamp((frame.top + frame.bottom - height) / 2, workTop,
                                std::max(workTop, workBottom - height));
    const RECT suggested{left, top, left + width, top + height};
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        return Fail("cannot open the game's process");
    }
    void *remote = VirtualAllocEx(process, nullptr, sizeof(suggested), MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    int status = 0;
    DWORD_PTR answer = 0;
    if (remote == nullptr ||
        WriteProcessMemory(process, remote, &suggested, sizeof(suggested), nullptr) == 0) {
        status = Fail("cannot write the rectangle into the game's process");
    } else if (SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(to, to),
                                   reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                                   AnswerLimitMs, &answer) == 0) {
        status = Fail("the game did not answer WM_DPICHANGED");
    }
    if (remote != nullptr) {
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return status;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    // Rectangles in the screen's own pixels, as the game, which knows each monitor's scale,
    // sees them.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    HWND window = FindWindowW(nullptr, Caption);
    if (window == nullptr) {
        return Fail("no window of the game's");
    }
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"dpi" && argc == 4) {
        const auto from = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10));
        const auto to = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 10));
        if (from == 0 || to == 0) {
            return Fail("no scale to change from or to");
        }
        return ChangeDpi(window, from, to);
    }
    return Fail("usage: windowprobe dpi FROM TO");
}
