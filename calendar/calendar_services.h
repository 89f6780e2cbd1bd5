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
// A reference can be held only when the host can add one: without the
// service the control keeps no object or string it would have to hold (and
// so never releases one it did not take).
bool CanHoldObjects();
bool CanHoldStrings();
void LockObject(VokObject o);                 // nil is skipped
void UnlockObject(VokObject o);               // nil is skipped
bool HasDateFields();                         // both date field services are present
int32_t DateField(VokDate d, int32_t field);  // 0 when the service is missing
void SetDateField(VokDate d, int32_t field, int32_t value);
VokObject NewInstance(const char *className);  // lazy slot; new, or null

// ---- Drawing ------------------------------------------------------------------
// Every call is skipped (or answers 0, null) when the host lacks the service.
void SetForeColor(VokGraphics g, VokColor colour);
VokColor FillColor();
VokColor DarkBevelColor();
VokColor LightBevelColor();
void DrawString(VokGraphics g, VokString text, int32_t x, int32_t y);
int32_t StringWidth(VokGraphics g, VokString text);
int32_t TextAscent(VokGraphics g);
void SetBold(VokGraphics g, bool bold);
void SetTextSize(VokGraphics g, int32_t size);
int32_t TextSize(VokGraphics g);
VokString TextFont(VokGraphics g);  // new, or null
void SetTextFont(VokGraphics g, VokString font);
void DrawRect(VokGraphics g, int32_t x, int32_t y, int32_t width, int32_t height);
void FillRect(VokGraphics g, int32_t x, int32_t y, int32_t width, int32_t height);
void FillOval(VokGraphics g, int32_t x, int32_t y, int32_t width, int32_t height);
void DrawLine(VokGraphics g, int32_t x1, int32_t y1, int32_t x2, int32_t y2);  // lazy
void DrawPicture(VokGraphics g, VokPicture picture, int32_t x, int32_t y, int32_t width,
                 int32_t height, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                 int32_t sourceHeight);
void SetOrigin(VokGraphics g, int32_t x, int32_t y);
void GetOrigin(VokGraphics g, int32_t &x, int32_t &y);                // 0, 0 when missing
VokPicture NewPicture(int32_t width, int32_t height, int32_t depth);  // lazy; new, or null
VokGraphics PictureGraphics(VokPicture picture);                      // lazy; new, or null

// ---- Controls and events ------------------------------------------------------
bool InRuntime();                                             // lazy; false when missing
bool ControlBounds(VokControl control, VokHostRect &bounds);  // lazy; all 0 when missing
VokGraphics ControlGraphics(VokControl control);              // lazy; new, or null
bool IsContextClick();
void *EventHandlerOf(VokControl control, intptr_t token);  // lazy; null when none
VokBoolean ControlEnabled(VokControl control);             // lazy; true when missing
double CurrentHostVersion();

}  // namespace vok::calendar
