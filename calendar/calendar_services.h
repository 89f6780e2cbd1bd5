// The host services of VokCalCtrl and the two process-wide values read from
// the system at registration.
//
// Most services are filled once at registration (FillCalendarSlots) and never
// looked up again; the rest go through the frame's lazy slots. A host may
// lack any of them: every wrapper below then answers a neutral value (null,
// 0, false) or skips the call, so a missing service never crashes the
// control; it only leaves strings unbuilt, dates unread or nothing drawn.
// Ownership follows the host: a service that makes an object returns one
// reference owned by the caller.
#pragma once

#include <cstdint>

#include "vok/plugin_abi.h"

namespace vok::calendar {

// The system's grey-text colour as 0x00RRGGBB (0 until registration reads it).
extern VokColor g_grayTextColor;
// The system's double-click time in milliseconds.
extern uint32_t g_doubleClickTime;

// One lookup per eagerly filled service, in the order the host sees them.
void FillCalendarSlots();

// ---- Strings -------------------------------------------------------------
VokString BuildString(const char *bytes, int32_t length);  // new, or null
void LockString(VokString s);                              // nil is skipped
void UnlockString(VokString s);                            // nil is skipped
VokString AddStrings(VokString a, VokString b);            // new, or null
VokString CharacterString(int32_t code);                   // new, or null
VokString NumberString(double number);                     // Str; new, or null

// ---- Objects and dates -------------------------------------------------------
void LockObject(VokObject o);                 // nil is skipped
void UnlockObject(VokObject o);               // nil is skipped
bool HasDateFields();                         // both date field services are present
int32_t DateField(VokDate d, int32_t field);  // 0 when the service is missing
void SetDateField(VokDate d, int32_t field, int32_t value);
VokObject NewInstance(const char *className);  // lazy slot; new, or null

// ---- Controls and events ------------------------------------------------------
void *EventHandlerOf(VokControl control, intptr_t token);  // lazy; null when none
VokBoolean ControlEnabled(VokControl control);             // lazy; true when missing
double CurrentHostVersion();

}  // namespace vok::calendar
