#include "win32/form1.h"

#include <windows.h>

#include <objbase.h>

namespace {

int Run(HINSTANCE instance, int show)
{
    Form1 form(instance);
    form.Show(show);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace

// Windows' own names for the parameters, as its header declares them.
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPWSTR /*lpCmdLine*/,
                    int nShowCmd)
{
    // The slider's accessible object reaches screen readers through COM.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int status = Run(hInstance, nShowCmd);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return status;
}
