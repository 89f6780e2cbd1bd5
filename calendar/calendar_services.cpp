/*
 * Holds pointers to the host's functions and wraps them in plain functions that the calendar
 * control can call whether or not the host has the service. A wrapper takes the pointer from its
 * slot, tests it, and either forwards the arguments or falls back to a neutral result.
 * FillCalendarSlots has to run at registration, before the wrappers of the eager slots are of use;
 * the lazy slots need no such step. Creating instances and pictures and reading the host version
 * go straight to the frame, without a slot here.
 */
#include "calendar_services.h"

#include "vok/frame/host_services.h"
#include "vok/frame/host_version.h"
#include "vok/frame/service_slot.h"

namespace vok::calendar {

VokColor g_grayTextColor = 0;
uint32_t g_doubleClickTime = 0;

namespace {
using frame::EagerSlot;

// The quoted name selects the host function and the type says how it is called. The compiler
// cannot check one against the other, so both must be changed together.
EagerSlot<REALBuildStringFn> g_buildString{"REALBuildString"};
EagerSlot<REALLockStringFn> g_lockString{"REALLockString"};
EagerSlot<REALUnlockStringFn> g_unlockString{"REALUnlockString"};
EagerSlot<RuntimeAddStringFn> g_addString{"RuntimeAddString"};
EagerSlot<StringDBCSChrFn> g_characterString{"StringDBCSChr"};
// A plain pointer instead of a slot, because either of two lookups may supply it. It stays null
// until FillCalendarSlots runs.
StringStrFn g_str = nullptr;  // Str, through REALLoadGlobalMethod or "StringStr"
// Filled just when the global method is not found, so a host that has Str is not asked for this
// name.
EagerSlot<StringStrFn> g_stringStr{"StringStr"};
EagerSlot<REALUnlockObjectFn> g_unlockObject{"REALUnlockObject"};
EagerSlot<REALLockObjectFn> g_lockObject{"REALLockObject"};
EagerSlot<dateFieldGetterFn> g_dateFieldGetter{"dateFieldGetter"};
EagerSlot<dateFieldSetterFn> g_dateFieldSetter{"dateFieldSetter"};
// Drawing services, filled here with the others so that the host sees one
// lookup each at registration.
EagerSlot<graphicsColorSetterFn> g_foreColorSetter{"graphicsForeColorSetter"};
EagerSlot<hostColorFn> g_fillColor{"getFillColor"};
EagerSlot<RuntimeGraphicsDrawStringFn> g_drawString{"RuntimeGraphicsDrawString"};
EagerSlot<RuntimeGraphicsStringWidthFn> g_stringWidth{"RuntimeGraphicsStringWidth"};
EagerSlot<RuntimeGraphicsTextAscentFn> g_textAscent{"RuntimeGraphicsTextAscent"};
EagerSlot<graphicsBooleanSetterFn> g_boldSetter{"graphicsBoldSetter"};
EagerSlot<graphicsIntegerSetterFn> g_textSizeSetter{"graphicsTextSizeSetter"};
EagerSlot<graphicsIntegerGetterFn> g_textSizeGetter{"graphicsTextSizeGetter"};
EagerSlot<graphicsStringGetterFn> g_textFontGetter{"graphicsTextFontGetter"};
EagerSlot<graphicsStringSetterFn> g_textFontSetter{"graphicsTextFontSetter"};
// The three box services share one signature, so a mixed-up name would still compile and draw the
// wrong shape.
EagerSlot<RuntimeGraphicsBoxFn> g_drawRect{"RuntimeGraphicsDrawRect"};
EagerSlot<RuntimeGraphicsBoxFn> g_fillOval{"RuntimeGraphicsFillOval"};
EagerSlot<RuntimeGraphicsBoxFn> g_fillRect{"RuntimeGraphicsFillRect"};
EagerSlot<IsCMMClickFn> g_isContextClick{"IsCMMClick"};
EagerSlot<RuntimeGraphicsDrawPictureFn> g_drawPicture{"RuntimeGraphicsDrawPicture"};
EagerSlot<REALSetGraphicsOriginFn> g_setOrigin{"REALSetGraphicsOrigin"};
EagerSlot<REALGetGraphicsOriginFn> g_getOrigin{"REALGetGraphicsOrigin"};
EagerSlot<hostColorFn> g_darkBevelColor{"getDarkBevelColor"};
EagerSlot<hostColorFn> g_lightBevelColor{"getLightBevelColor"};

// These slots are lazy and are left out of FillCalendarSlots on purpose: registration does not ask
// the host for them.
frame::ServiceSlot<GetEventInstanceFn> g_eventInstance{"GetEventInstance"};
frame::ServiceSlot<REALinRuntimeFn> g_inRuntime{"REALinRuntime"};
frame::ServiceSlot<RuntimeGraphicsDrawLineFn> g_drawLine{"RuntimeGraphicsDrawLine"};
frame::ServiceSlot<GetControlBoundsFn> g_controlBounds{"GetControlBounds"};
frame::ServiceSlot<REALGetControlGraphicsFn> g_controlGraphics{"REALGetControlGraphics"};
frame::ServiceSlot<controlEnabledGetterFn> g_controlEnabled{"controlEnabledGetter"};
}  // namespace

// A new eager slot needs its own line here as well as its definition above, as nothing else in
// this code fills it. Moving lines changes the order of lookups the host sees.
void FillCalendarSlots() {
    g_buildString.Fill();
    g_lockString.Fill();
    g_unlockString.Fill();
    g_addString.Fill();
    g_characterString.Fill();
    // The method is asked for by its whole declaration, not just its name. Its pointer is cast to
    // the type that StringStr also has, so NumberString can call either one the same way.
    g_str =
        reinterpret_cast<StringStrFn>(frame::LoadGlobalMethod("Str(number as Double) as String"));
    if (g_str == nullptr) {
        g_stringStr.Fill();
        g_str = g_stringStr.Get();
    }
    g_unlockObject.Fill();
    g_lockObject.Fill();
    g_dateFieldGetter.Fill();
    g_dateFieldSetter.Fill();
    g_foreColorSetter.Fill();
    g_fillColor.Fill();
    g_drawString.Fill();
    g_stringWidth.Fill();
    g_textAscent.Fill();
    g_boldSetter.Fill();
    g_textSizeSetter.Fill();
    g_textSizeGetter.Fill();
    g_textFontGetter.Fill();
    g_textFontSetter.Fill();
    g_drawRect.Fill();
    g_fillOval.Fill();
    g_fillRect.Fill();
    g_isContextClick.Fill();
    g_drawPicture.Fill();
    g_setOrigin.Fill();
    g_getOrigin.Fill();
    g_darkBevelColor.Fill();
    g_lightBevelColor.Fill();
}

// Null can mean a missing service or the host's own failure; the caller cannot tell which.
VokString BuildString(const char *bytes, int32_t length) {
    auto f = g_buildString.Get();
    return f != nullptr ? f(bytes, length) : nullptr;
}
void LockString(VokString s) {
    if (auto f = g_lockString.Get(); f != nullptr && s != nullptr) f(s);
}
void UnlockString(VokString s) {
    if (auto f = g_unlockString.Get(); f != nullptr && s != nullptr) f(s);
}
// The operands go to the host untested, and neither is unlocked here. A caller that chains
// additions still has to release each intermediate string it owns.
VokString AddStrings(VokString a, VokString b) {
    auto f = g_addString.Get();
    return f != nullptr ? f(a, b) : nullptr;
}
VokString CharacterString(int32_t code) {
    auto f = g_characterString.Get();
    return f != nullptr ? f(code) : nullptr;
}
VokString NumberString(double number) { return g_str != nullptr ? g_str(number) : nullptr; }

// To be asked before an object is stored: LockObject gives no sign when it skips, and a later
// UnlockObject would then give back a reference that was not taken. CanHoldStrings does the same
// for LockString and UnlockString.
bool CanHoldObjects() { return g_lockObject.Get() != nullptr; }
bool CanHoldStrings() { return g_lockString.Get() != nullptr; }

void LockObject(VokObject o) {
    if (auto f = g_lockObject.Get(); f != nullptr && o != nullptr) f(o);
}
void UnlockObject(VokObject o) {
    if (auto f = g_unlockObject.Get(); f != nullptr && o != nullptr) f(o);
}
bool HasDateFields() {
    return g_dateFieldGetter.Get() != nullptr && g_dateFieldSetter.Get() != nullptr;
}
// The 0 may also stand for a null date, so a caller that must tell a real 0 from a missing service
// asks HasDateFields first.
int32_t DateField(VokDate d, int32_t field) {
    auto f = g_dateFieldGetter.Get();
    return f != nullptr && d != nullptr ? f(d, field) : 0;
}
void SetDateField(VokDate d, int32_t field, int32_t value) {
    if (auto f = g_dateFieldSetter.Get(); f != nullptr && d != nullptr) f(d, field, value);
}
VokObject NewInstance(const char *className) { return frame::NewInstance(className); }

// The handler comes back untyped; the caller has to cast it to the signature of the event that the
// token names before calling it.
void *EventHandlerOf(VokControl control, intptr_t token) {
    auto f = g_eventInstance.Get();
    return f != nullptr ? f(control, token) : nullptr;
}
// A host that cannot say whether a control is enabled has no way to disable
// one: the control then counts as enabled.
VokBoolean ControlEnabled(VokControl control) {
    auto f = g_controlEnabled.Get();
    // Passes on the host's own boolean unchanged, where InRuntime and IsContextClick turn theirs
    // into a bool.
    return f != nullptr ? f(control, 0) : 1;
}
double CurrentHostVersion() { return frame::HostVersion(); }

bool InRuntime() {
    auto f = g_inRuntime.Get();
    return f != nullptr && f() != 0;
}
bool ControlBounds(VokControl control, VokHostRect &bounds) {
    // Cleared first, so that without the service the caller gets an empty rectangle instead of old
    // contents. If the host is called and reports failure, the return value decides, not what the
    // rectangle holds.
    bounds = VokHostRect{0, 0, 0, 0};
    auto f = g_controlBounds.Get();
    return f != nullptr && f(control, &bounds) != 0;
}
// Nothing is cached: each successful call yields another reference, which the caller has to
// release.
VokGraphics ControlGraphics(VokControl control) {
    auto f = g_controlGraphics.Get();
    return f != nullptr ? f(control) : nullptr;
}
bool IsContextClick() {
    auto f = g_isContextClick.Get();
    return f != nullptr && f() != 0;
}

// The drawing wrappers test the service but not the graphics, so a null from ControlGraphics or
// PictureGraphics must be caught by the caller before drawing.
void SetForeColor(VokGraphics g, VokColor colour) {
    if (auto f = g_foreColorSetter.Get()) f(g, 0, colour);
}
// The fallback 0 is also plain black, so a missing colour service cannot be told from a black
// colour. The two bevel colours behave alike.
VokColor FillColor() {
    auto f = g_fillColor.Get();
    return f != nullptr ? f() : 0;
}
VokColor DarkBevelColor() {
    auto f = g_darkBevelColor.Get();
    return f != nullptr ? f() : 0;
}
VokColor LightBevelColor() {
    auto f = g_lightBevelColor.Get();
    return f != nullptr ? f() : 0;
}
// The host function's last argument is fixed at 0; callers have no way to set it.
void DrawString(VokGraphics g, VokString text, int32_t x, int32_t y) {
    if (auto f = g_drawString.Get()) f(g, text, x, y, 0);
}
// Layout code must be ready for a width of 0, and so must not divide by it.
int32_t StringWidth(VokGraphics g, VokString text) {
    auto f = g_stringWidth.Get();
    return f != nullptr ? f(g, text) : 0;
}
int32_t TextAscent(VokGraphics g) {
    auto f = g_textAscent.Get();
    return f != nullptr ? f(g) : 0;
}
void SetBold(VokGraphics g, bool bold) {
    if (auto f = g_boldSetter.Get()) f(g, 0, bold ? 1 : 0);
}
void SetTextSize(VokGraphics g, int32_t size) {
    if (auto f = g_textSizeSetter.Get()) f(g, 0, size);
}
int32_t TextSize(VokGraphics g) {
    auto f = g_textSizeGetter.Get();
    return f != nullptr ? f(g, 0) : 0;
}
// A caller that saves the font here and sets it back with SetTextFont still has to unlock the
// string, since SetTextFont does not release it.
VokString TextFont(VokGraphics g) {
    auto f = g_textFontGetter.Get();
    return f != nullptr ? f(g, 0) : nullptr;
}
void SetTextFont(VokGraphics g, VokString font) {
    if (auto f = g_textFontSetter.Get()) f(g, 0, font);
}
void DrawRect(VokGraphics g, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (auto f = g_drawRect.Get()) f(g, x, y, width, height);
}
void FillRect(VokGraphics g, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (auto f = g_fillRect.Get()) f(g, x, y, width, height);
}
void FillOval(VokGraphics g, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (auto f = g_fillOval.Get()) f(g, x, y, width, height);
}
// Takes two end points, unlike the box calls above, which take a corner and a size: a horizontal
// line of length 10 from x = 5 ends at x2 = 15.
void DrawLine(VokGraphics g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (auto f = g_drawLine.Get()) f(g, x1, y1, x2, y2);
}
void DrawPicture(VokGraphics g, VokPicture picture, int32_t x, int32_t y, int32_t width,
                 int32_t height, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                 int32_t sourceHeight) {
    // The destination rectangle comes first, then the source rectangle. All eight numbers are
    // integers, so a swapped pair would compile unnoticed.
    if (auto f = g_drawPicture.Get())
        f(g, picture, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
}
void SetOrigin(VokGraphics g, int32_t x, int32_t y) {
    if (auto f = g_setOrigin.Get()) f(g, x, y);
}
void GetOrigin(VokGraphics g, int32_t &x, int32_t &y) {
    // Set before the call, so that both are defined even when the service is missing. Saving the
    // origin here and passing it to SetOrigin later restores it.
    x = y = 0;
    if (auto f = g_getOrigin.Get()) f(g, &x, &y);
}
VokPicture NewPicture(int32_t width, int32_t height, int32_t depth) {
    return frame::NewPicture(width, height, depth);
}
// The graphics carries a reference of its own, apart from the picture's, so both have to be
// released.
VokGraphics PictureGraphics(VokPicture picture) { return frame::PictureGraphics(picture); }

}  // namespace vok::calendar
