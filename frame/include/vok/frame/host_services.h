// Host services reached through their slots, with the defaults used when the
// host lacks a service: null for objects, strings and entry points, 0 for
// truth values and counts, and a skipped call for services returning nothing.
//
// Every slot is an inline variable, so a library carries only the slots of
// the services it calls. Ownership follows the host: a service that makes an
// object returns one reference owned by the caller.
#pragma once

#include "vok/frame/service_slot.h"
#include "vok/plugin_abi.h"

namespace vok::frame {

#define VOK_SLOT(type, name) inline ServiceSlot<type> g_##name##Slot{#name};

// Calls the service if present; otherwise returns `fallback`.
#define VOK_CALL_OR(name, fallback, ...)                                  \
    do {                                                                  \
        if (auto entry = g_##name##Slot.Get()) return entry(__VA_ARGS__); \
        return fallback;                                                  \
    } while (0)
#define VOK_CALL_IF_PRESENT(name, ...)                             \
    do {                                                           \
        if (auto entry = g_##name##Slot.Get()) entry(__VA_ARGS__); \
    } while (0)

// ---- Registration -------------------------------------------------------
VOK_SLOT(PluginRegisterMethodFn, PluginRegisterMethod)
VOK_SLOT(PluginRegisterInterfaceFn, PluginRegisterInterface)
VOK_SLOT(PluginRegisterClassFn, PluginRegisterClass)
VOK_SLOT(PluginRegisterControlFn, PluginRegisterControl)
VOK_SLOT(REALGetRBVersionFn, REALGetRBVersion)
VOK_SLOT(REALLoadGlobalMethodFn, REALLoadGlobalMethod)

inline void RegisterMethod(MethodDefinition *d) { VOK_CALL_IF_PRESENT(PluginRegisterMethod, d); }
inline void RegisterMethod(LongMethodDefinition *d) {
    VOK_CALL_IF_PRESENT(PluginRegisterMethod, d);
}
inline void RegisterInterface(InterfaceDefinition *d) {
    VOK_CALL_IF_PRESENT(PluginRegisterInterface, d);
}
inline void RegisterClass(ClassDefinition *d) { VOK_CALL_IF_PRESENT(PluginRegisterClass, d); }
inline void RegisterControl(ControlDefinition *d) { VOK_CALL_IF_PRESENT(PluginRegisterControl, d); }
inline void *LoadGlobalMethod(const char *declaration) {
    VOK_CALL_OR(REALLoadGlobalMethod, nullptr, nullptr, declaration);
}

// ---- Objects -------------------------------------------------------------
VOK_SLOT(PluginNewInstanceFn, PluginNewInstance)
VOK_SLOT(GetInterfaceRoutineFn, GetInterfaceRoutine)

// A new instance owned by the caller, or null.
inline VokObject NewInstance(const char *className) {
    VOK_CALL_OR(PluginNewInstance, nullptr, className);
}
inline void *InterfaceRoutine(VokObject o, const char *interfaceName, const char *method) {
    VOK_CALL_OR(GetInterfaceRoutine, nullptr, o, interfaceName, method);
}

// ---- Strings -------------------------------------------------------------
VOK_SLOT(REALBuildStringFn, REALBuildString)
VOK_SLOT(REALLockStringFn, REALLockString)
VOK_SLOT(REALUnlockStringFn, REALUnlockString)
VOK_SLOT(RuntimeAddStringFn, RuntimeAddString)
VOK_SLOT(StringDBCSChrFn, StringDBCSChr)
VOK_SLOT(REALSetStringEncodingFn, REALSetStringEncoding)

inline VokString BuildString(const char *bytes, int32_t length) {
    VOK_CALL_OR(REALBuildString, nullptr, bytes, length);
}
inline void LockString(VokString s) { VOK_CALL_IF_PRESENT(REALLockString, s); }
inline void UnlockString(VokString s) { VOK_CALL_IF_PRESENT(REALUnlockString, s); }
inline VokString AddStrings(VokString a, VokString b) {
    VOK_CALL_OR(RuntimeAddString, nullptr, a, b);
}
inline VokString CharacterString(int32_t code) { VOK_CALL_OR(StringDBCSChr, nullptr, code); }
inline void SetStringEncoding(VokString s, uint32_t encoding) {
    VOK_CALL_IF_PRESENT(REALSetStringEncoding, s, encoding);
}

// ---- Dates -----------------------------------------------------------------
VOK_SLOT(dateFieldGetterFn, dateFieldGetter)
VOK_SLOT(dateFieldSetterFn, dateFieldSetter)

inline int32_t DateField(VokDate d, int32_t field) { VOK_CALL_OR(dateFieldGetter, 0, d, field); }
inline void SetDateField(VokDate d, int32_t field, int32_t value) {
    VOK_CALL_IF_PRESENT(dateFieldSetter, d, field, value);
}

// ---- Pictures ----------------------------------------------------------------
VOK_SLOT(newPictureFn, newPicture)
VOK_SLOT(lockPictureDescriptionFn, lockPictureDescription)
VOK_SLOT(unlockPictureDescriptionFn, unlockPictureDescription)
VOK_SLOT(REALBuildPictureFromDIBFn, REALBuildPictureFromDIB)
VOK_SLOT(pluginPictureGraphicsGetterFn, pluginPictureGraphicsGetter)
VOK_SLOT(REALGraphicsDCFn, REALGraphicsDC)
VOK_SLOT(drawPicturePrimitiveFn, drawPicturePrimitive)

// A new picture owned by the caller, or null.
inline VokPicture NewPicture(int32_t width, int32_t height, int32_t depth) {
    VOK_CALL_OR(newPicture, nullptr, width, height, depth);
}
inline void LockPictureDescription(VokPicture p, PictureDescription *d) {
    VOK_CALL_IF_PRESENT(lockPictureDescription, p, d);
}
inline void UnlockPictureDescription(VokPicture p) {
    VOK_CALL_IF_PRESENT(unlockPictureDescription, p);
}
// A new picture copied from a packed DIB, owned by the caller, or null.
inline VokPicture BuildPictureFromDIB(void *packedDib) {
    VOK_CALL_OR(REALBuildPictureFromDIB, nullptr, packedDib, 0);
}
// A new Graphics owned by the caller, or null.
inline VokGraphics PictureGraphics(VokPicture p) {
    VOK_CALL_OR(pluginPictureGraphicsGetter, nullptr, p);
}
inline void *GraphicsDC(VokGraphics g) { VOK_CALL_OR(REALGraphicsDC, nullptr, g); }
inline void DrawPicturePrimitive(void *context, VokPicture p, const VokHostRect *r) {
    VOK_CALL_IF_PRESENT(drawPicturePrimitive, context, p, r, 0);
}

#undef VOK_SLOT

}  // namespace vok::frame
