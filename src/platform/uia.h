// The UI Automation client interfaces the menu reader uses: IUIAutomation,
// IUIAutomation2, IUIAutomationElement, IUIAutomationTreeWalker,
// IUIAutomationExpandCollapsePattern and IUIAutomationInvokePattern, with the
// CUIAutomation class and the control-type ids of menu bars and menu items.
// MinGW declares none of them (its <uiautomation.h> does not compile as C++),
// so they are declared here from Microsoft's public documentation of
// UIAutomationClient.h: every method of each interface in the documented
// order, as C-style vtable records whose used slots are asserted below. Only
// the pattern ids come from MinGW's <uiautomationclient.h>.
//
// Each interface is a record holding its vtable pointer, with member
// functions for IUnknown and for the methods the reader calls, so that
// Microsoft::WRL::ComPtr can hold it.
#pragma once
#include <windows.h>
#include <oaidl.h>
#include <oleacc.h>
#include <uiautomationclient.h>

#include <cstddef>

namespace UiaApi {

// CLSID_CUIAutomation and the interface ids.
constexpr CLSID kClsidCUIAutomation = {0xFF48DBA4, 0x60EF, 0x4201, {0xAA, 0x87, 0x54, 0x10, 0x3E, 0xEF, 0x59, 0x4E}};
// Each interface id has to stay paired with the record of the same name. COM hands interfaces back
// through a void**, so the compiler can't notice when an id and the receiving pointer type
// disagree; the mistake shows only when a call goes through the wrong vtable.
constexpr IID kIidIUIAutomation = {0x30CBE57D, 0xD9D0, 0x452A, {0xAB, 0x13, 0x7A, 0xC5, 0xAC, 0x48, 0x25, 0xEE}};
// An object that answers for IUIAutomation may still refuse this id with E_NOINTERFACE, because
// the interface was added later. Asking for it therefore needs a failure path, and the two timeout
// setters can be reached only when the request succeeds.
constexpr IID kIidIUIAutomation2 = {0x34723AFF, 0x0C9D, 0x49D0, {0x98, 0x96, 0x7A, 0xB5, 0x2D, 0xF8, 0xCD, 0x8A}};
// ElementFromHandle and the tree walker methods return typed element pointers and take no id, so
// this value is needed only where an element is asked for through QueryInterface.
constexpr IID kIidIUIAutomationElement = {0xD22108AA, 0x8AC5, 0x49A5, {0x83, 0x7B, 0x37, 0xBB, 0xB3, 0xD7, 0x59, 0x1E}};
constexpr IID kIidIUIAutomationTreeWalker = {0x4042C624, 0x389C, 0x4AFC, {0xA6, 0x30, 0x9D, 0xF8, 0x54, 0xA5, 0x41, 0xFC}};
// Goes together with kExpandCollapsePatternId in GetCurrentPatternAs: the pattern id selects the
// pattern and this id selects the interface written to the void** result. Both must name the same
// pattern.
constexpr IID kIidIUIAutomationExpandCollapsePattern = {
    0x619BE086, 0x1F4E, 0x4EE4, {0xBA, 0xFA, 0x21, 0x01, 0x28, 0x73, 0x87, 0x30}};
// The partner of kInvokePatternId in GetCurrentPatternAs, to be received in an
// IUIAutomationInvokePattern pointer.
constexpr IID kIidIUIAutomationInvokePattern = {0xFB377FBE, 0x8EA6, 0x46D5, {0x9C, 0x73, 0x64, 0x99, 0x64, 0x2D, 0x30, 0x59}};

// Control-type ids (UIA_MenuBarControlTypeId, UIA_MenuItemControlTypeId).
constexpr int kMenuBarControlTypeId = 50010;
// Compared with the number that get_CurrentControlType writes. A menu bar reports 50010 and an
// entry in it 50011, so the two kinds can be told apart without reading the localized control type
// text, which changes with the display language.
constexpr int kMenuItemControlTypeId = 50011;
// Pattern ids, as MinGW declares them.
constexpr int kExpandCollapsePatternId = UIA_ExpandCollapsePatternId;  // 10005
constexpr int kInvokePatternId = UIA_InvokePatternId;                  // 10000
// Pins the header's values at compile time. A differing id would still be a valid int argument to
// GetCurrentPatternAs, so without this check it would surface only at run time, as a missing or
// wrong pattern.
static_assert(kExpandCollapsePatternId == 10005 && kInvokePatternId == 10000);

// Plain types of the documentation.
using PropertyId = int;
using PatternId = int;
using EventId = int;
using ControlTypeId = int;
using TreeScope = int;
using OrientationType = int;
using ExpandCollapseState = int;
using PropertyConditionFlags = int;
using UiaHwnd = void*;

// Interfaces that only appear as parameters of slots the reader never calls.
struct IUIAutomationCondition;
// These types can stay incomplete because the slots below mention them only through pointers, and
// a pointer's size doesn't depend on what it points to. To call a slot that takes one, it is
// enough to pass a pointer; to call a method on one, its own vtable and record must be defined
// first.
struct IUIAutomationCacheRequest;
struct IUIAutomationElementArray;
struct IUIAutomationEventHandler;
struct IUIAutomationPropertyChangedEventHandler;
struct IUIAutomationStructureChangedEventHandler;
struct IUIAutomationFocusChangedEventHandler;
struct IUIAutomationProxyFactory;
struct IUIAutomationProxyFactoryEntry;
struct IUIAutomationProxyFactoryMapping;

// Declared ahead because the definitions refer to each other: a vtable's slots take a pointer to
// their own record, while that record is defined after the vtable. Element and walker pointers
// also appear in the slots of other interfaces.
struct IUIAutomationElement;
struct IUIAutomationTreeWalker;
struct IUIAutomation;
struct IUIAutomation2;
struct IUIAutomationExpandCollapsePattern;
struct IUIAutomationInvokePattern;

// IUnknown's three slots, first in every vtable.
#define QV_UIA_IUNKNOWN(Self)                                                   \
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self*, REFIID, void**); /* 0 */   \
  ULONG(STDMETHODCALLTYPE* AddRef)(Self*);                           /* 1 */   \
  ULONG(STDMETHODCALLTYPE* Release)(Self*);                          /* 2 */

// The IUnknown members of an interface record.
#define QV_UIA_IUNKNOWN_MEMBERS                                                                  \
  HRESULT QueryInterface(REFIID iid, void** out) { return lpVtbl->QueryInterface(this, iid, out); } \
  ULONG AddRef() { return lpVtbl->AddRef(this); }                                                \
  ULONG Release() { return lpVtbl->Release(this); }

// ---------------------------------------------------------------------------
// IUIAutomationElement

struct IUIAutomationElementVtbl {
  // The macro supplies slots 0 to 2 and ends in its own semicolon, so none follows here. Its
  // argument becomes the type of the explicit first parameter, which carries the object pointer
  // that a C++ virtual call would pass implicitly.
  QV_UIA_IUNKNOWN(IUIAutomationElement)
  HRESULT(STDMETHODCALLTYPE* SetFocus)(IUIAutomationElement*);                          // 3
  HRESULT(STDMETHODCALLTYPE* GetRuntimeId)(IUIAutomationElement*, SAFEARRAY**);         // 4
  // TreeScope is an int alias here. The COM enumeration has the same 32-bit size, so the argument
  // is passed the same way; the same holds for the other enumeration aliases used in these
  // signatures.
  HRESULT(STDMETHODCALLTYPE* FindFirst)(IUIAutomationElement*, TreeScope, IUIAutomationCondition*,
                                        IUIAutomationElement**);  // 5
  HRESULT(STDMETHODCALLTYPE* FindAll)(IUIAutomationElement*, TreeScope, IUIAutomationCondition*,
                                      IUIAutomationElementArray**);  // 6
  HRESULT(STDMETHODCALLTYPE* FindFirstBuildCache)(IUIAutomationElement*, TreeScope, IUIAutomationCondition*,
                                                  IUIAutomationCacheRequest*, IUIAutomationElement**);  // 7
  HRESULT(STDMETHODCALLTYPE* FindAllBuildCache)(IUIAutomationElement*, TreeScope, IUIAutomationCondition*,
                                                IUIAutomationCacheRequest*, IUIAutomationElementArray**);  // 8
  HRESULT(STDMETHODCALLTYPE* BuildUpdatedCache)(IUIAutomationElement*, IUIAutomationCacheRequest*,
                                                IUIAutomationElement**);  // 9
  HRESULT(STDMETHODCALLTYPE* GetCurrentPropertyValue)(IUIAutomationElement*, PropertyId, VARIANT*);  // 10
  HRESULT(STDMETHODCALLTYPE* GetCurrentPropertyValueEx)(IUIAutomationElement*, PropertyId, BOOL, VARIANT*);  // 11
  HRESULT(STDMETHODCALLTYPE* GetCachedPropertyValue)(IUIAutomationElement*, PropertyId, VARIANT*);  // 12
  HRESULT(STDMETHODCALLTYPE* GetCachedPropertyValueEx)(IUIAutomationElement*, PropertyId, BOOL, VARIANT*);  // 13
  // The position decides which function runs; the name is only for readers of this code.
  // Inserting, removing or moving a line above this one would make the call land in a different
  // method of the object.
  HRESULT(STDMETHODCALLTYPE* GetCurrentPatternAs)(IUIAutomationElement*, PatternId, REFIID, void**);  // 14: used
  HRESULT(STDMETHODCALLTYPE* GetCachedPatternAs)(IUIAutomationElement*, PatternId, REFIID, void**);   // 15
  HRESULT(STDMETHODCALLTYPE* GetCurrentPattern)(IUIAutomationElement*, PatternId, IUnknown**);        // 16
  HRESULT(STDMETHODCALLTYPE* GetCachedPattern)(IUIAutomationElement*, PatternId, IUnknown**);         // 17
  // The cached accessors answer from data fetched earlier through a cache request, while the
  // current ones ask the provider at the time of the call. An element obtained without a cache
  // request has nothing for the cached ones to return.
  HRESULT(STDMETHODCALLTYPE* GetCachedParent)(IUIAutomationElement*, IUIAutomationElement**);         // 18
  HRESULT(STDMETHODCALLTYPE* GetCachedChildren)(IUIAutomationElement*, IUIAutomationElementArray**);  // 19
  HRESULT(STDMETHODCALLTYPE* get_CurrentProcessId)(IUIAutomationElement*, int*);                      // 20
  HRESULT(STDMETHODCALLTYPE* get_CurrentControlType)(IUIAutomationElement*, ControlTypeId*);          // 21: used
  HRESULT(STDMETHODCALLTYPE* get_CurrentLocalizedControlType)(IUIAutomationElement*, BSTR*);          // 22
  // Gives a BSTR that the caller owns and must free with SysFreeString. The neighbouring slots 22
  // and 24 have the same signature, so a shift by one would compile and return some other string.
  HRESULT(STDMETHODCALLTYPE* get_CurrentName)(IUIAutomationElement*, BSTR*);                          // 23: used
  HRESULT(STDMETHODCALLTYPE* get_CurrentAcceleratorKey)(IUIAutomationElement*, BSTR*);                // 24
  HRESULT(STDMETHODCALLTYPE* get_CurrentAccessKey)(IUIAutomationElement*, BSTR*);                     // 25
  HRESULT(STDMETHODCALLTYPE* get_CurrentHasKeyboardFocus)(IUIAutomationElement*, BOOL*);              // 26
  HRESULT(STDMETHODCALLTYPE* get_CurrentIsKeyboardFocusable)(IUIAutomationElement*, BOOL*);           // 27
  HRESULT(STDMETHODCALLTYPE* get_CurrentIsEnabled)(IUIAutomationElement*, BOOL*);                     // 28
  HRESULT(STDMETHODCALLTYPE* get_CurrentAutomationId)(IUIAutomationElement*, BSTR*);                  // 29: used
  HRESULT(STDMETHODCALLTYPE* get_CurrentClassName)(IUIAutomationElement*, BSTR*);                     // 30
  HRESULT(STDMETHODCALLTYPE* get_CurrentHelpText)(IUIAutomationElement*, BSTR*);                      // 31
  HRESULT(STDMETHODCALLTYPE* get_CurrentCulture)(IUIAutomationElement*, int*);                        // 32
  HRESULT(STDMETHODCALLTYPE* get_CurrentIsControlElement)(IUIAutomationElement*, BOOL*);              // 33
  HRESULT(STDMETHODCALLTYPE* get_CurrentIsContentElement)(IUIAutomationElement*, BOOL*);              // 34
  HRESULT(STDMETHODCALLTYPE* get_CurrentIsPassword)(IUIAutomationElement*, BOOL*);                    // 35
  // UiaHwnd is void*, so this slot writes a pointer-sized value. The receiving variable must be
  // that wide too, which an int is not in a 64-bit build.
  HRESULT(STDMETHODCALLTYPE* get_CurrentNativeWindowHandle)(IUIAutomationElement*, UiaHwnd*);         // 36
  HRESULT(STDMETHODCALLTYPE* get_CurrentItemType)(IUIAutomationElement*, BSTR*);                      // 37
  HRESULT(STDMETHODCALLTYPE* get_CurrentIsOffscreen)(IUIAutomationElement*, BOOL*);                   // 38
  HRESULT(STDMETHODCALLTYPE* get_CurrentOrientation)(IUIAutomationElement*, OrientationType*);        // 39
  HRESULT(STDMETHODCALLTYPE* get_CurrentFrameworkId)(IUIAutomationElement*, BSTR*);                   // 40
  HRESULT(STDMETHODCALLTYPE* get_CurrentIsRequiredForForm)(IUIAutomationElement*, BOOL*);             // 41
  HRESULT(STDMETHODCALLTYPE* get_CurrentItemStatus)(IUIAutomationElement*, BSTR*);                    // 42
  HRESULT(STDMETHODCALLTYPE* get_CurrentBoundingRectangle)(IUIAutomationElement*, RECT*);             // 43
  HRESULT(STDMETHODCALLTYPE* get_CurrentLabeledBy)(IUIAutomationElement*, IUIAutomationElement**);    // 44
  HRESULT(STDMETHODCALLTYPE* get_CurrentAriaRole)(IUIAutomationElement*, BSTR*);                      // 45
  HRESULT(STDMETHODCALLTYPE* get_CurrentAriaProperties)(IUIAutomationElement*, BSTR*);                // 46
  HRESULT(STDMETHODCALLTYPE* get_CurrentIsDataValidForForm)(IUIAutomationElement*, BOOL*);            // 47
  HRESULT(STDMETHODCALLTYPE* get_CurrentControllerFor)(IUIAutomationElement*, IUIAutomationElementArray**);  // 48
  HRESULT(STDMETHODCALLTYPE* get_CurrentDescribedBy)(IUIAutomationElement*, IUIAutomationElementArray**);    // 49
  HRESULT(STDMETHODCALLTYPE* get_CurrentFlowsTo)(IUIAutomationElement*, IUIAutomationElementArray**);        // 50
  HRESULT(STDMETHODCALLTYPE* get_CurrentProviderDescription)(IUIAutomationElement*, BSTR*);           // 51
  // Slots 52 to 83 repeat slots 20 to 51 in the same order, so a cached accessor sits 32 places
  // after its current twin: the name is at 23 and 55, the bounding rectangle at 43 and 75. This is
  // a quick check when editing either block.
  HRESULT(STDMETHODCALLTYPE* get_CachedProcessId)(IUIAutomationElement*, int*);                       // 52
  HRESULT(STDMETHODCALLTYPE* get_CachedControlType)(IUIAutomationElement*, ControlTypeId*);           // 53
  HRESULT(STDMETHODCALLTYPE* get_CachedLocalizedControlType)(IUIAutomationElement*, BSTR*);           // 54
  HRESULT(STDMETHODCALLTYPE* get_CachedName)(IUIAutomationElement*, BSTR*);                           // 55
  HRESULT(STDMETHODCALLTYPE* get_CachedAcceleratorKey)(IUIAutomationElement*, BSTR*);                 // 56
  HRESULT(STDMETHODCALLTYPE* get_CachedAccessKey)(IUIAutomationElement*, BSTR*);                      // 57
  HRESULT(STDMETHODCALLTYPE* get_CachedHasKeyboardFocus)(IUIAutomationElement*, BOOL*);               // 58
  HRESULT(STDMETHODCALLTYPE* get_CachedIsKeyboardFocusable)(IUIAutomationElement*, BOOL*);            // 59
  HRESULT(STDMETHODCALLTYPE* get_CachedIsEnabled)(IUIAutomationElement*, BOOL*);                      // 60
  HRESULT(STDMETHODCALLTYPE* get_CachedAutomationId)(IUIAutomationElement*, BSTR*);                   // 61
  HRESULT(STDMETHODCALLTYPE* get_CachedClassName)(IUIAutomationElement*, BSTR*);                      // 62
  HRESULT(STDMETHODCALLTYPE* get_CachedHelpText)(IUIAutomationElement*, BSTR*);                       // 63
  HRESULT(STDMETHODCALLTYPE* get_CachedCulture)(IUIAutomationElement*, int*);                         // 64
  HRESULT(STDMETHODCALLTYPE* get_CachedIsControlElement)(IUIAutomationElement*, BOOL*);               // 65
  HRESULT(STDMETHODCALLTYPE* get_CachedIsContentElement)(IUIAutomationElement*, BOOL*);               // 66
  HRESULT(STDMETHODCALLTYPE* get_CachedIsPassword)(IUIAutomationElement*, BOOL*);                     // 67
  HRESULT(STDMETHODCALLTYPE* get_CachedNativeWindowHandle)(IUIAutomationElement*, UiaHwnd*);          // 68
  HRESULT(STDMETHODCALLTYPE* get_CachedItemType)(IUIAutomationElement*, BSTR*);                       // 69
  HRESULT(STDMETHODCALLTYPE* get_CachedIsOffscreen)(IUIAutomationElement*, BOOL*);                    // 70
  HRESULT(STDMETHODCALLTYPE* get_CachedOrientation)(IUIAutomationElement*, OrientationType*);         // 71
  HRESULT(STDMETHODCALLTYPE* get_CachedFrameworkId)(IUIAutomationElement*, BSTR*);                    // 72
  HRESULT(STDMETHODCALLTYPE* get_CachedIsRequiredForForm)(IUIAutomationElement*, BOOL*);              // 73
  HRESULT(STDMETHODCALLTYPE* get_CachedItemStatus)(IUIAutomationElement*, BSTR*);                     // 74
  HRESULT(STDMETHODCALLTYPE* get_CachedBoundingRectangle)(IUIAutomationElement*, RECT*);              // 75
  HRESULT(STDMETHODCALLTYPE* get_CachedLabeledBy)(IUIAutomationElement*, IUIAutomationElement**);     // 76
  HRESULT(STDMETHODCALLTYPE* get_CachedAriaRole)(IUIAutomationElement*, BSTR*);                       // 77
  HRESULT(STDMETHODCALLTYPE* get_CachedAriaProperties)(IUIAutomationElement*, BSTR*);                 // 78
  HRESULT(STDMETHODCALLTYPE* get_CachedIsDataValidForForm)(IUIAutomationElement*, BOOL*);             // 79
  HRESULT(STDMETHODCALLTYPE* get_CachedControllerFor)(IUIAutomationElement*, IUIAutomationElementArray**);  // 80
  HRESULT(STDMETHODCALLTYPE* get_CachedDescribedBy)(IUIAutomationElement*, IUIAutomationElementArray**);    // 81
  HRESULT(STDMETHODCALLTYPE* get_CachedFlowsTo)(IUIAutomationElement*, IUIAutomationElementArray**);        // 82
  HRESULT(STDMETHODCALLTYPE* get_CachedProviderDescription)(IUIAutomationElement*, BSTR*);            // 83
  // The last slot has index 84, which makes 85 slots with the three of IUnknown counted in. The
  // size assertion below depends on this line staying last.
  HRESULT(STDMETHODCALLTYPE* GetClickablePoint)(IUIAutomationElement*, POINT*, BOOL*);                // 84
};
// With 8-byte pointers this slot must start at byte 112, with 4-byte pointers at byte 56. Writing
// the offset as a multiple of sizeof(void*) keeps the check valid for both builds.
static_assert(offsetof(IUIAutomationElementVtbl, GetCurrentPatternAs) == 14 * sizeof(void*));
// Covers slots 15 to 20 as well: a line added or dropped among them moves this offset away from 21
// and stops the build. Two lines swapped among them would not be noticed, since the offset stays
// the same.
static_assert(offsetof(IUIAutomationElementVtbl, get_CurrentControlType) == 21 * sizeof(void*));
static_assert(offsetof(IUIAutomationElementVtbl, get_CurrentName) == 23 * sizeof(void*));
// The slot before this one writes a BOOL and the one after it writes a BSTR for the class name. A
// misplaced table would thus give either a number read as a string pointer or the wrong text.
static_assert(offsetof(IUIAutomationElementVtbl, get_CurrentAutomationId) == 29 * sizeof(void*));
// Catches slots gained or lost after index 29, where no single offset is asserted. The count is 3
// for IUnknown plus 82 for indices 3 to 84, or 680 bytes with 8-byte pointers.
static_assert(sizeof(IUIAutomationElementVtbl) == 85 * sizeof(void*));

// Describes an object that lives in the COM implementation, so code here should only hold pointers
// to it and not create or copy one by value. A copy would carry the vtable pointer without the
// state the real object keeps behind it.
struct IUIAutomationElement {
  // Must remain the first and only data member, because a COM interface pointer points at the
  // place where the vtable pointer is stored. Adding a virtual function or a base class with data
  // would move it. It is const since the table belongs to the implementing object.
  const IUIAutomationElementVtbl* lpVtbl;
  // Gives the record the plain AddRef and Release members that ComPtr calls for its reference
  // counting. They forward to slots 1 and 2, so a ComPtr copy and its destruction change the count
  // of the real object.
  QV_UIA_IUNKNOWN_MEMBERS
  HRESULT GetCurrentPatternAs(PatternId id, REFIID iid, void** out) {
    // The name after lpVtbl-> is the function pointer in the table, not this member, so there is
    // no recursion. A successful call yields a reference the caller must release, which ComPtr
    // does. The void** result has to receive the interface type that iid names.
    return lpVtbl->GetCurrentPatternAs(this, id, iid, out);
  }
  // Like the other current getters, this may have to ask the process that owns the window, so it
  // can be slow and can fail when the element has disappeared meanwhile. Use the written id only
  // after checking the HRESULT.
  HRESULT get_CurrentControlType(ControlTypeId* out) { return lpVtbl->get_CurrentControlType(this, out); }
  // Ownership of the string passes to the caller. A BSTR may be null, which by convention means an
  // empty string, so code that reads it needs to accept null as well as a zero length.
  HRESULT get_CurrentName(BSTR* out) { return lpVtbl->get_CurrentName(this, out); }
  // Same ownership as get_CurrentName. The provider chooses this identifier and may leave it
  // empty, so it can't be relied on to be present for an item.
  HRESULT get_CurrentAutomationId(BSTR* out) { return lpVtbl->get_CurrentAutomationId(this, out); }
};
// Checks both halves of the layout rule: the table pointer lies at offset 0 and nothing follows
// it. A hidden compiler-made vtable pointer or an extra field would break one of the two
// conditions.
static_assert(offsetof(IUIAutomationElement, lpVtbl) == 0 && sizeof(IUIAutomationElement) == sizeof(void*));

// ---------------------------------------------------------------------------
// IUIAutomationTreeWalker

struct IUIAutomationTreeWalkerVtbl {
  QV_UIA_IUNKNOWN(IUIAutomationTreeWalker)
  HRESULT(STDMETHODCALLTYPE* GetParentElement)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                               IUIAutomationElement**);  // 3
  // Slots 3, 4 and 5 have identical signatures, for the parent, the first child and the last
  // child. The type system can't tell them apart, so a wrong order would walk the tree in the
  // wrong direction without a compile error.
  HRESULT(STDMETHODCALLTYPE* GetFirstChildElement)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                                   IUIAutomationElement**);  // 4: used
  HRESULT(STDMETHODCALLTYPE* GetLastChildElement)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                                  IUIAutomationElement**);  // 5
  HRESULT(STDMETHODCALLTYPE* GetNextSiblingElement)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                                    IUIAutomationElement**);  // 6: used
  HRESULT(STDMETHODCALLTYPE* GetPreviousSiblingElement)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                                        IUIAutomationElement**);  // 7
  HRESULT(STDMETHODCALLTYPE* NormalizeElement)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                               IUIAutomationElement**);  // 8
  // The cache variants start here and follow the plain ones in the same order, six places later:
  // the first child is at 4 and 10, the next sibling at 6 and 12. They take a cache request before
  // the result pointer.
  HRESULT(STDMETHODCALLTYPE* GetParentElementBuildCache)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                                         IUIAutomationCacheRequest*, IUIAutomationElement**);  // 9
  HRESULT(STDMETHODCALLTYPE* GetFirstChildElementBuildCache)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                                             IUIAutomationCacheRequest*,
                                                             IUIAutomationElement**);  // 10
  HRESULT(STDMETHODCALLTYPE* GetLastChildElementBuildCache)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                                            IUIAutomationCacheRequest*,
                                                            IUIAutomationElement**);  // 11
  HRESULT(STDMETHODCALLTYPE* GetNextSiblingElementBuildCache)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                                              IUIAutomationCacheRequest*,
                                                              IUIAutomationElement**);  // 12
  HRESULT(STDMETHODCALLTYPE* GetPreviousSiblingElementBuildCache)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                                                  IUIAutomationCacheRequest*,
                                                                  IUIAutomationElement**);  // 13
  HRESULT(STDMETHODCALLTYPE* NormalizeElementBuildCache)(IUIAutomationTreeWalker*, IUIAutomationElement*,
                                                         IUIAutomationCacheRequest*, IUIAutomationElement**);  // 14
  HRESULT(STDMETHODCALLTYPE* get_Condition)(IUIAutomationTreeWalker*, IUIAutomationCondition**);  // 15
};
// Together with the next assertion this fixes both steps of a walk over children. Slot 5 lies
// between them, so a line lost there would move the sibling step to 5 and fail the build.
static_assert(offsetof(IUIAutomationTreeWalkerVtbl, GetFirstChildElement) == 4 * sizeof(void*));
static_assert(offsetof(IUIAutomationTreeWalkerVtbl, GetNextSiblingElement) == 6 * sizeof(void*));
// The highest index is 15, for get_Condition, so the table has 16 entries.
static_assert(sizeof(IUIAutomationTreeWalkerVtbl) == 16 * sizeof(void*));

// The walker carries the filter that decides which elements count as children and siblings. The
// same two calls on a walker for another view can therefore visit other elements of the same
// window.
struct IUIAutomationTreeWalker {
  const IUIAutomationTreeWalkerVtbl* lpVtbl;
  QV_UIA_IUNKNOWN_MEMBERS
  HRESULT GetFirstChildElement(IUIAutomationElement* element, IUIAutomationElement** first) {
    // Starts a walk. An element without children gives a success code with a null result, so a
    // caller must test the pointer as well as the HRESULT before using it.
    return lpVtbl->GetFirstChildElement(this, element, first);
  }
  HRESULT GetNextSiblingElement(IUIAutomationElement* element, IUIAutomationElement** next) {
    // Continues a walk from the previous element, and a null result with success marks the end.
    // For a parent with three children that makes one first-child call and three calls here, the
    // last giving null. Receive the result in a separate ComPtr: taking the address of the one
    // that holds the current element would release that element before the call.
    return lpVtbl->GetNextSiblingElement(this, element, next);
  }
};
static_assert(sizeof(IUIAutomationTreeWalker) == sizeof(void*));

// ---------------------------------------------------------------------------
// IUIAutomation and IUIAutomation2 (which adds six slots at the end)

#define QV_UIA_AUTOMATION_SLOTS(Self)                                                                          \
  QV_UIA_IUNKNOWN(Self)                                                                                        \
  HRESULT(STDMETHODCALLTYPE* CompareElements)(Self*, IUIAutomationElement*, IUIAutomationElement*, BOOL*);   \
  /* 3 */                                                                                                      \
  HRESULT(STDMETHODCALLTYPE* CompareRuntimeIds)(Self*, SAFEARRAY*, SAFEARRAY*, BOOL*); /* 4 */                 \
  HRESULT(STDMETHODCALLTYPE* GetRootElement)(Self*, IUIAutomationElement**);           /* 5 */                 \
  HRESULT(STDMETHODCALLTYPE* ElementFromHandle)(Self*, UiaHwnd, IUIAutomationElement**); /* 6: used */         \
  HRESULT(STDMETHODCALLTYPE* ElementFromPoint)(Self*, POINT, IUIAutomationElement**);  /* 7 */                 \
  HRESULT(STDMETHODCALLTYPE* GetFocusedElement)(Self*, IUIAutomationElement**);        /* 8 */                 \
  HRESULT(STDMETHODCALLTYPE* GetRootElementBuildCache)(Self*, IUIAutomationCacheRequest*,                      \
                                                       IUIAutomationElement**); /* 9 */                        \
  HRESULT(STDMETHODCALLTYPE* ElementFromHandleBuildCache)(Self*, UiaHwnd, IUIAutomationCacheRequest*,          \
                                                          IUIAutomationElement**); /* 10 */                    \
  HRESULT(STDMETHODCALLTYPE* ElementFromPointBuildCache)(Self*, POINT, IUIAutomationCacheRequest*,             \
                                                         IUIAutomationElement**); /* 11 */                     \
  HRESULT(STDMETHODCALLTYPE* GetFocusedElementBuildCache)(Self*, IUIAutomationCacheRequest*,                   \
                                                          IUIAutomationElement**); /* 12 */                    \
  HRESULT(STDMETHODCALLTYPE* CreateTreeWalker)(Self*, IUIAutomationCondition*,                                 \
                                               IUIAutomationTreeWalker**);                /* 13 */             \
  HRESULT(STDMETHODCALLTYPE* get_ControlViewWalker)(Self*, IUIAutomationTreeWalker**);    /* 14: used */       \
  HRESULT(STDMETHODCALLTYPE* get_ContentViewWalker)(Self*, IUIAutomationTreeWalker**);    /* 15 */             \
  HRESULT(STDMETHODCALLTYPE* get_RawViewWalker)(Self*, IUIAutomationTreeWalker**);        /* 16 */             \
  HRESULT(STDMETHODCALLTYPE* get_RawViewCondition)(Self*, IUIAutomationCondition**);      /* 17 */             \
  HRESULT(STDMETHODCALLTYPE* get_ControlViewCondition)(Self*, IUIAutomationCondition**);  /* 18 */             \
  HRESULT(STDMETHODCALLTYPE* get_ContentViewCondition)(Self*, IUIAutomationCondition**);  /* 19 */             \
  HRESULT(STDMETHODCALLTYPE* CreateCacheRequest)(Self*, IUIAutomationCacheRequest**);     /* 20 */             \
  HRESULT(STDMETHODCALLTYPE* CreateTrueCondition)(Self*, IUIAutomationCondition**);       /* 21 */             \
  HRESULT(STDMETHODCALLTYPE* CreateFalseCondition)(Self*, IUIAutomationCondition**);      /* 22 */             \
  HRESULT(STDMETHODCALLTYPE* CreatePropertyCondition)(Self*, PropertyId, VARIANT,                              \
                                                      IUIAutomationCondition**); /* 23 */                      \
  HRESULT(STDMETHODCALLTYPE* CreatePropertyConditionEx)(Self*, PropertyId, VARIANT, PropertyConditionFlags,    \
                                                        IUIAutomationCondition**); /* 24 */                    \
  HRESULT(STDMETHODCALLTYPE* CreateAndCondition)(Self*, IUIAutomationCondition*, IUIAutomationCondition*,      \
                                                 IUIAutomationCondition**);                      /* 25 */      \
  HRESULT(STDMETHODCALLTYPE* CreateAndConditionFromArray)(Self*, SAFEARRAY*, IUIAutomationCondition**); /* 26 */ \
  HRESULT(STDMETHODCALLTYPE* CreateAndConditionFromNativeArray)(Self*, IUIAutomationCondition**, int,          \
                                                                IUIAutomationCondition**); /* 27 */            \
  HRESULT(STDMETHODCALLTYPE* CreateOrCondition)(Self*, IUIAutomationCondition*, IUIAutomationCondition*,       \
                                                IUIAutomationCondition**);                      /* 28 */       \
  HRESULT(STDMETHODCALLTYPE* CreateOrConditionFromArray)(Self*, SAFEARRAY*, IUIAutomationCondition**); /* 29 */ \
  HRESULT(STDMETHODCALLTYPE* CreateOrConditionFromNativeArray)(Self*, IUIAutomationCondition**, int,           \
                                                               IUIAutomationCondition**); /* 30 */             \
  HRESULT(STDMETHODCALLTYPE* CreateNotCondition)(Self*, IUIAutomationCondition*,                               \
                                                 IUIAutomationCondition**); /* 31 */                           \
  HRESULT(STDMETHODCALLTYPE* AddAutomationEventHandler)(Self*, EventId, IUIAutomationElement*, TreeScope,      \
                                                        IUIAutomationCacheRequest*,                            \
                                                        IUIAutomationEventHandler*); /* 32 */                  \
  HRESULT(STDMETHODCALLTYPE* RemoveAutomationEventHandler)(Self*, EventId, IUIAutomationElement*,              \
                                                           IUIAutomationEventHandler*); /* 33 */               \
  HRESULT(STDMETHODCALLTYPE* AddPropertyChangedEventHandlerNativeArray)(                                       \
      Self*, IUIAutomationElement*, TreeScope, IUIAutomationCacheRequest*,                                     \
      IUIAutomationPropertyChangedEventHandler*, PropertyId*, int); /* 34 */                                   \
  HRESULT(STDMETHODCALLTYPE* AddPropertyChangedEventHandler)(Self*, IUIAutomationElement*, TreeScope,          \
                                                             IUIAutomationCacheRequest*,                       \
                                                             IUIAutomationPropertyChangedEventHandler*,        \
                                                             SAFEARRAY*); /* 35 */                             \
  HRESULT(STDMETHODCALLTYPE* RemovePropertyChangedEventHandler)(Self*, IUIAutomationElement*,                  \
                                                                IUIAutomationPropertyChangedEventHandler*);    \
  /* 36 */                                                                                                     \
  HRESULT(STDMETHODCALLTYPE* AddStructureChangedEventHandler)(Self*, IUIAutomationElement*, TreeScope,         \
                                                              IUIAutomationCacheRequest*,                      \
                                                              IUIAutomationStructureChangedEventHandler*);     \
  /* 37 */                                                                                                     \
  HRESULT(STDMETHODCALLTYPE* RemoveStructureChangedEventHandler)(Self*, IUIAutomationElement*,                 \
                                                                 IUIAutomationStructureChangedEventHandler*);  \
  /* 38 */                                                                                                     \
  HRESULT(STDMETHODCALLTYPE* AddFocusChangedEventHandler)(Self*, IUIAutomationCacheRequest*,                   \
                                                          IUIAutomationFocusChangedEventHandler*); /* 39 */    \
  HRESULT(STDMETHODCALLTYPE* RemoveFocusChangedEventHandler)(Self*,                                            \
                                                             IUIAutomationFocusChangedEventHandler*); /* 40 */ \
  HRESULT(STDMETHODCALLTYPE* RemoveAllEventHandlers)(Self*);                                /* 41 */           \
  HRESULT(STDMETHODCALLTYPE* IntNativeArrayToSafeArray)(Self*, int*, int, SAFEARRAY**);     /* 42 */           \
  HRESULT(STDMETHODCALLTYPE* IntSafeArrayToNativeArray)(Self*, SAFEARRAY*, int**, int*);    /* 43 */           \
  HRESULT(STDMETHODCALLTYPE* RectToVariant)(Self*, RECT, VARIANT*);                         /* 44 */           \
  HRESULT(STDMETHODCALLTYPE* VariantToRect)(Self*, VARIANT, RECT*);                         /* 45 */           \
  HRESULT(STDMETHODCALLTYPE* SafeArrayToRectNativeArray)(Self*, SAFEARRAY*, RECT**, int*);  /* 46 */           \
  HRESULT(STDMETHODCALLTYPE* CreateProxyFactoryEntry)(Self*, IUIAutomationProxyFactory*,                       \
                                                      IUIAutomationProxyFactoryEntry**); /* 47 */              \
  HRESULT(STDMETHODCALLTYPE* get_ProxyFactoryMapping)(Self*, IUIAutomationProxyFactoryMapping**); /* 48 */     \
  HRESULT(STDMETHODCALLTYPE* GetPropertyProgrammaticName)(Self*, PropertyId, BSTR*);        /* 49 */           \
  HRESULT(STDMETHODCALLTYPE* GetPatternProgrammaticName)(Self*, PatternId, BSTR*);          /* 50 */           \
  HRESULT(STDMETHODCALLTYPE* PollForPotentialSupportedPatterns)(Self*, IUIAutomationElement*, SAFEARRAY**,     \
                                                                SAFEARRAY**); /* 51 */                         \
  HRESULT(STDMETHODCALLTYPE* PollForPotentialSupportedProperties)(Self*, IUIAutomationElement*, SAFEARRAY**,   \
                                                                  SAFEARRAY**); /* 52 */                       \
  HRESULT(STDMETHODCALLTYPE* CheckNotSupported)(Self*, VARIANT, BOOL*);                     /* 53 */           \
  HRESULT(STDMETHODCALLTYPE* get_ReservedNotSupportedValue)(Self*, IUnknown**);             /* 54 */           \
  HRESULT(STDMETHODCALLTYPE* get_ReservedMixedAttributeValue)(Self*, IUnknown**);           /* 55 */           \
  HRESULT(STDMETHODCALLTYPE* ElementFromIAccessible)(Self*, IAccessible*, int, IUIAutomationElement**); /* 56 */ \
  HRESULT(STDMETHODCALLTYPE* ElementFromIAccessibleBuildCache)(Self*, IAccessible*, int,                       \
                                                               IUIAutomationCacheRequest*,                     \
                                                               IUIAutomationElement**); /* 57 */

// The shared macro writes out all 58 slots with this record as the type of the object parameter.
// Keeping the list in one place means that a correction to it reaches both automation tables at
// once.
struct IUIAutomationVtbl {
  QV_UIA_AUTOMATION_SLOTS(IUIAutomation)
};
// Slot 5 takes no window and slot 7 takes a POINT by value, so a shifted entry would read its
// arguments in a form the caller didn't pass.
static_assert(offsetof(IUIAutomationVtbl, ElementFromHandle) == 6 * sizeof(void*));
// The neighbour at slot 15 returns the content view walker through an identical signature. A shift
// to it would still produce a working walker, only one that shows a different set of elements,
// which makes this offset worth asserting.
static_assert(offsetof(IUIAutomationVtbl, get_ControlViewWalker) == 14 * sizeof(void*));
// Slots 0 to 57 make 58 entries, so the macro's last line, ElementFromIAccessibleBuildCache, must
// be index 57. In the table for IUIAutomation2 that puts the first added slot at 58.
static_assert(sizeof(IUIAutomationVtbl) == 58 * sizeof(void*));

struct IUIAutomation2Vtbl {
  // COM interface inheritance puts the base interface's slots first and unchanged, so the same
  // list is expanded again before the additions. Only the type of the object parameter differs
  // from the first expansion.
  QV_UIA_AUTOMATION_SLOTS(IUIAutomation2)
  HRESULT(STDMETHODCALLTYPE* get_AutoSetFocus)(IUIAutomation2*, BOOL*);         // 58
  HRESULT(STDMETHODCALLTYPE* put_AutoSetFocus)(IUIAutomation2*, BOOL);          // 59
  HRESULT(STDMETHODCALLTYPE* get_ConnectionTimeout)(IUIAutomation2*, DWORD*);   // 60
  // The getter comes before the setter in each pair here, and the setter takes the DWORD by value
  // while the getter takes its address.
  HRESULT(STDMETHODCALLTYPE* put_ConnectionTimeout)(IUIAutomation2*, DWORD);    // 61: used
  HRESULT(STDMETHODCALLTYPE* get_TransactionTimeout)(IUIAutomation2*, DWORD*);  // 62
  HRESULT(STDMETHODCALLTYPE* put_TransactionTimeout)(IUIAutomation2*, DWORD);   // 63: used
};
// If this entry slid to slot 60, a timeout of 500 would be taken by the getter as the address to
// write to. The offset check prevents that for this setter, and the next one does the same for
// slot 63 against the getter at 62.
static_assert(offsetof(IUIAutomation2Vtbl, put_ConnectionTimeout) == 61 * sizeof(void*));
static_assert(offsetof(IUIAutomation2Vtbl, put_TransactionTimeout) == 63 * sizeof(void*));
// The 58 shared slots plus the six added here give 64 entries, or 512 bytes with 8-byte pointers.
static_assert(sizeof(IUIAutomation2Vtbl) == 64 * sizeof(void*));

#undef QV_UIA_AUTOMATION_SLOTS

// The starting point for reading a window: ElementFromHandle turns the window into a root element,
// get_ControlViewWalker supplies the walker, and the walker then steps from that element to its
// children. COM must be initialized on the calling thread before such an object can be created.
struct IUIAutomation {
  const IUIAutomationVtbl* lpVtbl;
  QV_UIA_IUNKNOWN_MEMBERS
  HRESULT ElementFromHandle(HWND window, IUIAutomationElement** element) {
    // HWND is a pointer type and converts to the void* of UiaHwnd without a cast, so callers keep
    // the checked window type while the slot keeps its plain one. The element comes back with a
    // reference that the caller releases.
    return lpVtbl->ElementFromHandle(this, window, element);
  }
  HRESULT get_ControlViewWalker(IUIAutomationTreeWalker** walker) {
    // The control view leaves out elements that providers mark as not being controls, so a walk
    // meets fewer purely structural nodes than in the raw view. The walker isn't tied to a window
    // and can serve for several walks.
    return lpVtbl->get_ControlViewWalker(this, walker);
  }
};
static_assert(sizeof(IUIAutomation) == sizeof(void*));

// Not derived from IUIAutomation in C++, though its table begins with the same slots. A pointer to
// one therefore doesn't convert to the other; QueryInterface gives the second pointer, with a
// reference of its own to release.
struct IUIAutomation2 {
  const IUIAutomation2Vtbl* lpVtbl;
  QV_UIA_IUNKNOWN_MEMBERS
  HRESULT put_ConnectionTimeout(DWORD ms) { return lpVtbl->put_ConnectionTimeout(this, ms); }
  // Limits how long a request for information about an element may wait for the provider, in
  // milliseconds, whereas the connection timeout limits the wait for obtaining an element. Both
  // belong to the automation object, so they should be set before the calls they are meant to
  // limit.
  HRESULT put_TransactionTimeout(DWORD ms) { return lpVtbl->put_TransactionTimeout(this, ms); }
};
static_assert(sizeof(IUIAutomation2) == sizeof(void*));

// ---------------------------------------------------------------------------
// IUIAutomationExpandCollapsePattern and IUIAutomationInvokePattern

struct IUIAutomationExpandCollapsePatternVtbl {
  QV_UIA_IUNKNOWN(IUIAutomationExpandCollapsePattern)
  HRESULT(STDMETHODCALLTYPE* Expand)(IUIAutomationExpandCollapsePattern*);    // 3: used
  // Has the same signature as Expand just above it, so exchanging the two lines would compile and
  // close a menu instead of opening it. The assertion on slot 3 guards against this.
  HRESULT(STDMETHODCALLTYPE* Collapse)(IUIAutomationExpandCollapsePattern*);  // 4
  HRESULT(STDMETHODCALLTYPE* get_CurrentExpandCollapseState)(IUIAutomationExpandCollapsePattern*,
                                                             ExpandCollapseState*);  // 5
  HRESULT(STDMETHODCALLTYPE* get_CachedExpandCollapseState)(IUIAutomationExpandCollapsePattern*,
                                                            ExpandCollapseState*);  // 6
};
static_assert(offsetof(IUIAutomationExpandCollapsePatternVtbl, Expand) == 3 * sizeof(void*));
// Three IUnknown slots and indices 3 to 6 make seven entries.
static_assert(sizeof(IUIAutomationExpandCollapsePatternVtbl) == 7 * sizeof(void*));

// Obtained from an element through GetCurrentPatternAs and holding its own reference, so it is
// released separately from the element. A menu item that opens a submenu normally offers this
// pattern, while one that runs a command offers the invoke pattern.
struct IUIAutomationExpandCollapsePattern {
  const IUIAutomationExpandCollapsePatternVtbl* lpVtbl;
  QV_UIA_IUNKNOWN_MEMBERS
  HRESULT Expand() { return lpVtbl->Expand(this); }
};

// The smallest table here: one method after the IUnknown slots, which gives four entries, or 32
// bytes with 8-byte pointers.
struct IUIAutomationInvokePatternVtbl {
  QV_UIA_IUNKNOWN(IUIAutomationInvokePattern)
  HRESULT(STDMETHODCALLTYPE* Invoke)(IUIAutomationInvokePattern*);  // 3: used
};
static_assert(offsetof(IUIAutomationInvokePatternVtbl, Invoke) == 3 * sizeof(void*));
static_assert(sizeof(IUIAutomationInvokePatternVtbl) == 4 * sizeof(void*));

// Follows the same layout rule as the other records, with the table pointer as sole data member.
// Invoke takes no argument, since the pattern object already belongs to the element it was
// requested from, and the HRESULT reports whether the request was accepted.
struct IUIAutomationInvokePattern {
  const IUIAutomationInvokePatternVtbl* lpVtbl;
  QV_UIA_IUNKNOWN_MEMBERS
  HRESULT Invoke() { return lpVtbl->Invoke(this); }
};

#undef QV_UIA_IUNKNOWN_MEMBERS
#undef QV_UIA_IUNKNOWN

}  // namespace UiaApi
