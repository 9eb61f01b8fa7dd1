/*
 * Wraps the accessible object that Windows makes for a control, so that the control itself reports
 * a name chosen by the program while its other accessibility answers stay the standard ones.
 * Answer builds the wrapper for one request and turns it into the LRESULT handed back to the
 * asking client. From then on COM reference counting decides how long the wrapper lives, and the
 * wrapper in turn holds one reference to the standard object. Apart from get_accName, the
 * IDispatch and IAccessible methods forward their arguments unchanged.
 */
#include "win32/namedaccessible.h"

#include <utility>

namespace {

// The type is tested first because lVal is a union member that means something only under VT_I4.
// CHILDID_SELF is 0, so a child id of 1 is a part of the control, not the control itself.
bool IsSelf(const VARIANT &child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

} // namespace

// Takes over the caller's reference to `standard` without an AddRef; the destructor gives it back.
NamedAccessible::NamedAccessible(IAccessible *standard, std::wstring name)
    : standard_(standard), name_(std::move(name))
{}

NamedAccessible::~NamedAccessible()
{
    standard_->Release();
}

// `wParam` must be the one that came with WM_GETOBJECT, since LresultFromObject packs the object
// for the client according to it.
LRESULT NamedAccessible::Answer(HWND control, WPARAM wParam, const std::wstring &name)
{
    void *standard = nullptr;
    if (FAILED(
            CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible), &standard))) {
        // Zero tells the asker that no object is offered.
        return 0;
    }
    auto *named = new NamedAccessible(static_cast<IAccessible *>(standard), name);
    const LRESULT answer = LresultFromObject(__uuidof(IAccessible), wParam, named);
    // Gives up this function's own reference; LresultFromObject takes what it needs for the
    // client, so the wrapper must not be deleted directly here.
    named->Release();
    return answer;
}

HRESULT NamedAccessible::QueryInterface(REFIID riid, void **ppvObject)
{
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all three.
    // Leaving any of them to the standard object would hand out a pointer that bypasses the chosen
    // name.
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
        riid == __uuidof(IAccessible)) {
        *ppvObject = static_cast<IAccessible *>(this);
        AddRef();
        return S_OK;
    }
    // Windows' own object answers for the rest (IEnumVARIANT for the scroll bar's parts).
    return standard_->QueryInterface(riid, ppvObject);
}

ULONG NamedAccessible::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG NamedAccessible::Release()
{
    // The count is kept in a local because references_ no longer exists once the object has
    // deleted itself.
    const auto left = static_cast<ULONG>(InterlockedDecrement(&references_));
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT NamedAccessible::GetTypeInfoCount(UINT *pctinfo)
{
    return standard_->GetTypeInfoCount(pctinfo);
}

HRESULT NamedAccessible::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo)
{
    return standard_->GetTypeInfo(iTInfo, lcid, ppTInfo);
}

HRESULT NamedAccessible::GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                                       DISPID *rgDispId)
{
    return standard_->GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId);
}

// The ids come from the same standard object through GetIDsOfNames, so the two must keep
// forwarding to the same place.
HRESULT NamedAccessible::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                                UINT *puArgErr)
{
    return standard_->Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo,
                             puArgErr);
}

HRESULT NamedAccessible::get_accParent(IDispatch **ppdispParent)
{
    return standard_->get_accParent(ppdispParent);
}

HRESULT NamedAccessible::get_accChildCount(LONG *pcountChildren)
{
    return standard_->get_accChildCount(pcountChildren);
}

HRESULT NamedAccessible::get_accChild(VARIANT varChild, IDispatch **ppdispChild)
{
    return standard_->get_accChild(varChild, ppdispChild);
}

// Only the control itself gets name_; a child id such as 1 is passed on, so the parts keep the
// names Windows gives them.
HRESULT NamedAccessible::get_accName(VARIANT varChild, BSTR *pszName)
{
    if (!IsSelf(varChild)) {
        return standard_->get_accName(varChild, pszName);
    }
    if (pszName == nullptr) {
        return E_POINTER;
    }
    *pszName = SysAllocString(name_.c_str());
    // The caller owns the new string and frees it with SysFreeString. A null result means the
    // allocation failed.
    return *pszName != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT NamedAccessible::get_accValue(VARIANT varChild, BSTR *pszValue)
{
    return standard_->get_accValue(varChild, pszValue);
}

HRESULT NamedAccessible::get_accDescription(VARIANT varChild, BSTR *pszDescription)
{
    return standard_->get_accDescription(varChild, pszDescription);
}

HRESULT NamedAccessible::get_accRole(VARIANT varChild, VARIANT *pvarRole)
{
    return standard_->get_accRole(varChild, pvarRole);
}

HRESULT NamedAccessible::get_accState(VARIANT varChild, VARIANT *pvarState)
{
    return standard_->get_accState(varChild, pvarState);
}

HRESULT NamedAccessible::get_accHelp(VARIANT varChild, BSTR *pszHelp)
{
    return standard_->get_accHelp(varChild, pszHelp);
}

HRESULT NamedAccessible::get_accHelpTopic(BSTR *pszHelpFile, VARIANT varChild, LONG *pidTopic)
{
    return standard_->get_accHelpTopic(pszHelpFile, varChild, pidTopic);
}

HRESULT NamedAccessible::get_accKeyboardShortcut(VARIANT varChild, BSTR *pszKeyboardShortcut)
{
    return standard_->get_accKeyboardShortcut(varChild, pszKeyboardShortcut);
}

HRESULT NamedAccessible::get_accFocus(VARIANT *pvarChild)
{
    return standard_->get_accFocus(pvarChild);
}

HRESULT NamedAccessible::get_accSelection(VARIANT *pvarChildren)
{
    return standard_->get_accSelection(pvarChildren);
}

HRESULT NamedAccessible::get_accDefaultAction(VARIANT varChild, BSTR *pszDefaultAction)
{
    return standard_->get_accDefaultAction(varChild, pszDefaultAction);
}

HRESULT NamedAccessible::accSelect(LONG flagsSelect, VARIANT varChild)
{
    return standard_->accSelect(flagsSelect, varChild);
}

HRESULT NamedAccessible::accLocation(LONG *pxLeft, LONG *pyTop, LONG *pcxWidth, LONG *pcyHeight,
                                     VARIANT varChild)
{
    return standard_->accLocation(pxLeft, pyTop, pcxWidth, pcyHeight, varChild);
}

HRESULT NamedAccessible::accNavigate(LONG navDir, VARIANT varStart, VARIANT *pvarEndUpAt)
{
    return standard_->accNavigate(navDir, varStart, pvarEndUpAt);
}

HRESULT NamedAccessible::accHitTest(LONG xLeft, LONG yTop, VARIANT *pvarChild)
{
    return standard_->accHitTest(xLeft, yTop, pvarChild);
}

HRESULT NamedAccessible::accDoDefaultAction(VARIANT varChild)
{
    return standard_->accDoDefaultAction(varChild);
}

// Leaves name_ untouched, so get_accName goes on giving the control the name set at construction.
HRESULT NamedAccessible::put_accName(VARIANT varChild, BSTR szName)
{
    return standard_->put_accName(varChild, szName);
}

HRESULT NamedAccessible::put_accValue(VARIANT varChild, BSTR szValue)
{
    return standard_->put_accValue(varChild, szValue);
}
