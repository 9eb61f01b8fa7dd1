// Does to the game's window, found by its caption, what Windows does to it, and prints what it
// finds, for the tests that run the Windows program under Wine:
//   windowprobe dpi FROM TO   the move to a monitor of another scale, as WM_DPICHANGED tells it
//   windowprobe accessible    what a screen reader finds through Active Accessibility: a line
//                             for each object of the window, its depth, role, state, whose
//                             object it is, name and value
// It ends with status 0 when it could, 1 with the reason on its error output otherwise.

#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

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
    const LONG width =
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

std::string Utf8(const wchar_t *text, int length)
{
    if (length <= 0) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// A string the object gives, freed once read; empty where it has none.
std::string Taken(BSTR text)
{
    if (text == nullptr) {
        return {};
    }
    std::string utf8 = Utf8(text, static_cast<int>(SysStringLen(text)));
    SysFreeString(text);
    return utf8;
}

// Line breaks and tabs would break the output's lines and fields.
std::string OnOneLine(std::string text)
{
    for (char &c : text) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    return text;
}

// One line: depth, role number, role's text, state bits, whether the object is the program's
// own (1) or Windows' (0), name, value, tab-separated.
void PrintObject(IAccessible *object, const VARIANT &child, bool own, int depth)
{
    VARIANT role{};
    object->get_accRole(child, &role);
    const long roleNumber = role.vt == VT_I4 ? role.lVal : -1;
    std::wstring roleText(64, L'\0');
    const auto roleLength = GetRoleTextW(static_cast<DWORD>(roleNumber), roleText.data(),
                                         static_cast<UINT>(roleText.size()));
    VARIANT state{};
    object->get_accState(child, &state);
    BSTR name = nullptr;
    object->get_accName(child, &name);
    BSTR value = nullptr;
    object->get_accValue(child, &value);
    std::printf("%d\t%ld\t%s\t%lx\t%d\t%s\t%s\n", depth, roleNumber,
                Utf8(roleText.c_str(), static_cast<int>(roleLength)).c_str(),
                state.vt == VT_I4 ? static_cast<unsigned long>(state.lVal) : 0UL, own ? 1 : 0,
                OnOneLine(Taken(name)).c_str(), OnOneLine(Taken(value)).c_str());
    VariantClear(&role);
    VariantClear(&state);
}

// A window's client object as AccessibleObjectFromWindow finds it: the one the window hands out
// itself when asked with WM_GETOBJECT (`own`), otherwise Windows' own for its class.
IAccessible *ClientObject(HWND window, bool *own)
{
    DWORD_PTR answer = 0;
    void *object = nullptr;
    *own = SendMessageTimeoutW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT),
                               SMTO_ABORTIFHUNG, AnswerLimitMs, &answer) != 0 &&
           answer != 0 && SUCCEEDED(ObjectFromLresult(answer, __uuidof(IAccessible), 0, &object));
    if (!*own &&
        FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible), &object))) {
        return nullptr;
    }
    return static_cast<IAccessible *>(object);
}

void Walk(IAccessible *object, HWND window, bool own, int depth);

// A child that is a window of its own is read as the control's client object: what a screen
// reader reads of a control. (On Windows the window's own object lies between, with the
// client's name and role; under Wine that object answers nothing.)
void WalkChild(IDispatch *child, HWND parent, int depth)
{
    IAccessible *inner = nullptr;
    if (FAILED(child->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void **>(&inner)))) {
        return;
    }
    HWND window = nullptr;
    if (SUCCEEDED(WindowFromAccessibleObject(inner, &window)) && window != nullptr &&
        window != parent) {
        bool own = false;
        if (IAccessible *client = ClientObject(window, &own)) {
            Walk(client, window, own, depth);
            client->Release();
            inner->Release();
            return;
        }
    }
    Walk(inner, parent, false, depth);
    inner->Release();
}

// The object and everything below it, as a screen reader walks it.
void Walk(IAccessible *object, HWND window, bool own, int depth)
{
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    PrintObject(object, self, own, depth);
    long count = 0;
    if (FAILED(object->get_accChildCount(&count)) || count <= 0) {
        return;
    }
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    long got = 0;
    if (FAILED(AccessibleChildren(object, 0, count, children.data(), &got))) {
        return;
    }
    for (long i = 0; i < got; ++i) {
        VARIANT &child = children[static_cast<std::size_t>(i)];
        if (child.vt == VT_DISPATCH && child.pdispVal != nullptr) {
            WalkChild(child.pdispVal, window, depth + 1);
        } else if (child.vt == VT_I4) {
            PrintObject(object, child, own, depth + 1);
        }
        VariantClear(&child);
    }
}

int PrintAccessible(HWND window)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool own = false;
    IAccessible *object = ClientObject(window, &own);
    if (object == nullptr) {
        CoUninitialize();
        return Fail("no accessible object for the game's window");
    }
    Walk(object, window, own, 0);
    object->Release();
    CoUninitialize();
    return 0;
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
    if (command == L"accessible" && argc == 2) {
        return PrintAccessible(window);
    }
    return Fail("usage: windowprobe dpi FROM TO | windowprobe accessible");
}
