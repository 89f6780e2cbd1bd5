#include "calendar_services.h"

#include "vok/frame/host_services.h"
#include "vok/frame/host_version.h"
#include "vok/frame/service_slot.h"

namespace vok::calendar {

VokColor g_grayTextColor = 0;
uint32_t g_doubleClickTime = 0;

namespace {
using frame::EagerSlot;

EagerSlot<REALBuildStringFn> g_buildString{"REALBuildString"};
EagerSlot<REALLockStringFn> g_lockString{"REALLockString"};
EagerSlot<REALUnlockStringFn> g_unlockString{"REALUnlockString"};
EagerSlot<RuntimeAddStringFn> g_addString{"RuntimeAddString"};
EagerSlot<StringDBCSChrFn> g_characterString{"StringDBCSChr"};
StringStrFn g_str = nullptr;  // Str, through REALLoadGlobalMethod or "StringStr"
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
EagerSlot<RuntimeGraphicsBoxFn> g_drawRect{"RuntimeGraphicsDrawRect"};
EagerSlot<RuntimeGraphicsBoxFn> g_fillOval{"RuntimeGraphicsFillOval"};
EagerSlot<RuntimeGraphicsBoxFn> g_fillRect{"RuntimeGraphicsFillRect"};
EagerSlot<IsCMMClickFn> g_isContextClick{"IsCMMClick"};
EagerSlot<RuntimeGraphicsDrawPictureFn> g_drawPicture{"RuntimeGraphicsDrawPicture"};
EagerSlot<REALSetGraphicsOriginFn> g_setOrigin{"REALSetGraphicsOrigin"};
EagerSlot<REALGetGraphicsOriginFn> g_getOrigin{"REALGetGraphicsOrigin"};
EagerSlot<hostColorFn> g_darkBevelColor{"getDarkBevelColor"};
EagerSlot<hostColorFn> g_lightBevelColor{"getLightBevelColor"};

frame::ServiceSlot<GetEventInstanceFn> g_eventInstance{"GetEventInstance"};
frame::ServiceSlot<controlEnabledGetterFn> g_controlEnabled{"controlEnabledGetter"};
}  // namespace

void FillCalendarSlots() {
    g_buildString.Fill();
    g_lockString.Fill();
    g_unlockString.Fill();
    g_addString.Fill();
    g_characterString.Fill();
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
VokString AddStrings(VokString a, VokString b) {
    auto f = g_addString.Get();
    return f != nullptr ? f(a, b) : nullptr;
}
VokString CharacterString(int32_t code) {
    auto f = g_characterString.Get();
    return f != nullptr ? f(code) : nullptr;
}
VokString NumberString(double number) { return g_str != nullptr ? g_str(number) : nullptr; }

void LockObject(VokObject o) {
    if (auto f = g_lockObject.Get(); f != nullptr && o != nullptr) f(o);
}
void UnlockObject(VokObject o) {
    if (auto f = g_unlockObject.Get(); f != nullptr && o != nullptr) f(o);
}
bool HasDateFields() {
    return g_dateFieldGetter.Get() != nullptr && g_dateFieldSetter.Get() != nullptr;
}
int32_t DateField(VokDate d, int32_t field) {
    auto f = g_dateFieldGetter.Get();
    return f != nullptr && d != nullptr ? f(d, field) : 0;
}
void SetDateField(VokDate d, int32_t field, int32_t value) {
    if (auto f = g_dateFieldSetter.Get(); f != nullptr && d != nullptr) f(d, field, value);
}
VokObject NewInstance(const char *className) { return frame::NewInstance(className); }

void *EventHandlerOf(VokControl control, intptr_t token) {
    auto f = g_eventInstance.Get();
    return f != nullptr ? f(control, token) : nullptr;
}
// A host that cannot say whether a control is enabled has no way to disable
// one: the control then counts as enabled.
VokBoolean ControlEnabled(VokControl control) {
    auto f = g_controlEnabled.Get();
    return f != nullptr ? f(control, 0) : 1;
}
double CurrentHostVersion() { return frame::HostVersion(); }

}  // namespace vok::calendar
