/* The plug-in interface shared by the plug-ins and the substitute host.
 *
 * Plain C records laid out exactly as the host expects them on its 32-bit
 * build: every field is a 32-bit integer or a pointer. On the 32-bit build the
 * static assertions at the end pin every field offset; on a 64-bit build the
 * pointers widen and the layout follows the compiler's natural alignment.
 *
 * This header must compile as C and as C++. */
#ifndef VOK_PLUGIN_ABI_H
#define VOK_PLUGIN_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Host value formats ------------------------------------------------ */

/* Every host object (picture, string, graphics, date, class or control
 * instance) is reached through an opaque handle; nil is a null handle. The
 * aliases only document which kind a routine expects. */
typedef struct VokObjectOpaque *VokObject;
typedef VokObject VokPicture;
typedef VokObject VokString;
typedef VokObject VokGraphics;
typedef VokObject VokDate;
typedef VokObject VokControl;

typedef unsigned char VokBoolean; /* 0 is false */
typedef uint32_t VokColor;        /* 0x00RRGGBB */

/* Host rectangle: four 16-bit values in this order. */
typedef struct VokHostRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} VokHostRect;

/* The host's lookup from a service name to its entry point, or null. */
typedef void *(*HostResolver)(const char *serviceName);

/* The only export of every plug-in library. */
typedef void (*PluginMainFunction)(HostResolver resolver);

/* ---- Registration records ---------------------------------------------- */

/* Short form, used with plug-in interface version 5. */
typedef struct MethodDefinition {
    void *function;          /* null in an interface's method list */
    void *setter;            /* null when the method cannot be assigned */
    const char *declaration; /* BASIC declaration, passed as written */
} MethodDefinition;

/* Long form, used with plug-in interface version 8. */
typedef struct LongMethodDefinition {
    void *function;
    void *setter;
    const char *declaration;
    uint32_t flags;
} LongMethodDefinition;

typedef struct InterfaceDefinition {
    int32_t version;
    const char *name;
    MethodDefinition *methods;
    int32_t methodCount;
} InterfaceDefinition;

/* A getter or setter equal to this tells the host to read or write the value
 * itself at byte offset `parameter` of the instance data. */
#define VOK_PROPERTY_BY_OFFSET ((void *)(intptr_t)-1)

typedef struct PropertyDefinition {
    const char *group;
    const char *name;
    const char *type;
    uint32_t flags;
    void *getter; /* getter(instance, parameter) -> value */
    void *setter; /* setter(instance, parameter, value); null: read-only */
    int32_t parameter;
    int32_t reserved; /* zero */
    int32_t labelCount;
    const char *const *labels;
} PropertyDefinition;

typedef struct EventDefinition {
    const char *declaration;
    intptr_t eventToken; /* zero in the record; the host fills it in */
} EventDefinition;

/* An event that the host defines for every control, handled by the plug-in. */
typedef struct EventInstance {
    const char *name;
    void *function;
} EventInstance;

typedef struct ClassDefinition {
    int32_t version;
    const char *name;
    const char *superName;
    int32_t dataSize;
    int32_t dataOffset; /* zero in the record; the host fills it in */
    void *constructor;  /* constructor(instance) */
    void *destructor;   /* destructor(instance) */
    PropertyDefinition *properties;
    int32_t propertyCount;
    MethodDefinition *methods;
    int32_t methodCount;
    EventDefinition *events;
    int32_t eventCount;
    intptr_t reserved[5]; /* zero */
} ClassDefinition;

/* Entry points of a control, in the host's fixed slot order (slot 1 first).
 * A slot the control does not need is null. */
typedef struct ControlBehaviour {
    void *initialise;     /* 1: (instance) */
    void *finalise;       /* 2: (instance) */
    void *paint;          /* 3: (instance, graphics) */
    void *mouseDown;      /* 4: (instance, x, y) -> VokBoolean */
    void *mouseDrag;      /* 5 */
    void *mouseUp;        /* 6 */
    void *gotFocus;       /* 7 */
    void *lostFocus;      /* 8 */
    void *keyDown;        /* 9 */
    void *open;           /* 10: (instance) */
    void *close;          /* 11: (instance) */
    void *idle;           /* 12 */
    void *offscreenPaint; /* 13: (instance, graphics) */
    void *reserved[7];    /* 14 to 20 */
} ControlBehaviour;

typedef struct ControlDefinition {
    int32_t version;
    const char *name;
    int32_t dataSize;
    uint32_t flags;
    int32_t hostWord1;
    int32_t hostWord2;
    int32_t defaultWidth;
    int32_t defaultHeight;
    PropertyDefinition *properties;
    int32_t propertyCount;
    MethodDefinition *methods;
    int32_t methodCount;
    EventDefinition *events;
    int32_t eventCount;
    ControlBehaviour *behaviour;
    int32_t dataOffset; /* zero in the record; the host fills it in */
    EventInstance *eventInstances;
    int32_t eventInstanceCount;
    intptr_t reserved[2]; /* zero */
} ControlDefinition;

/* ---- Pictures -------------------------------------------------------------- */

#define VOK_PICTURE_TYPE_UNREADABLE 0 /* depth cannot be read */
#define VOK_PICTURE_TYPE_SECTION 7    /* pictureData is a DIB-section bitmap */
/* Any other type: pictureData is a movable global-memory handle holding a
 * packed DIB (40-byte header, a two-entry colour table for 1 bit, pixels). */

typedef struct PictureDescription {
    int32_t pictureType;
    void *pictureData; /* HGLOBAL or HBITMAP, by pictureType */
    int32_t width;
    int32_t height;
    int32_t unread1;
    int32_t unread2;
} PictureDescription;

/* ---- Host services, by the names the resolver answers ------------------- */

typedef void (*RegisterPluginVersionFn)(int32_t version);
typedef double (*REALGetRBVersionFn)(void);
typedef void (*PluginRegisterMethodFn)(void *methodDefinition);
typedef void (*PluginRegisterInterfaceFn)(InterfaceDefinition *definition);
typedef void (*PluginRegisterClassFn)(ClassDefinition *definition);
typedef void (*PluginRegisterControlFn)(ControlDefinition *definition);
typedef void *(*REALLoadGlobalMethodFn)(const char *module, const char *declaration);

typedef void (*REALLockObjectFn)(VokObject object);
typedef void (*REALUnlockObjectFn)(VokObject object);
typedef VokObject (*PluginNewInstanceFn)(const char *className);
typedef void *(*GetInterfaceRoutineFn)(VokObject object, const char *interfaceName,
                                       const char *methodName);

typedef VokString (*REALBuildStringFn)(const char *bytes, int32_t length);
typedef void (*REALLockStringFn)(VokString string);
typedef void (*REALUnlockStringFn)(VokString string);
typedef VokString (*RuntimeAddStringFn)(VokString a, VokString b);
typedef VokString (*StringDBCSChrFn)(int32_t code);
typedef VokString (*StringStrFn)(double number);
typedef void (*REALSetStringEncodingFn)(VokString string, uint32_t encoding);

/* Date fields: 0 year, 1 month, 2 day, 6 weekday (1 = Sunday). */
typedef int32_t (*dateFieldGetterFn)(VokDate date, int32_t field);
typedef void (*dateFieldSetterFn)(VokDate date, int32_t field, int32_t value);

typedef VokPicture (*newPictureFn)(int32_t width, int32_t height, int32_t depth);
typedef void (*lockPictureDescriptionFn)(VokPicture picture, PictureDescription *description);
typedef void (*unlockPictureDescriptionFn)(VokPicture picture);
typedef VokBoolean (*REALLockPictureDescriptionFn)(VokPicture picture,
                                                   PictureDescription *description,
                                                   int32_t pictureType);
typedef VokPicture (*REALBuildPictureFromDIBFn)(void *packedDib, VokBoolean unused);
typedef VokGraphics (*pluginPictureGraphicsGetterFn)(VokPicture picture);
typedef void *(*REALGraphicsDCFn)(VokGraphics graphics);
typedef void (*drawPicturePrimitiveFn)(void *context, VokPicture picture,
                                       const VokHostRect *rectangle, int32_t unused);

typedef int32_t (*RuntimeGraphicsDrawLineFn)(VokGraphics g, int32_t x1, int32_t y1, int32_t x2,
                                             int32_t y2);
typedef void (*RuntimeGraphicsBoxFn)(VokGraphics g, int32_t x, int32_t y, int32_t width,
                                     int32_t height);
typedef void (*RuntimeGraphicsDrawPictureFn)(VokGraphics g, VokPicture picture, int32_t x,
                                             int32_t y, int32_t width, int32_t height,
                                             int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                                             int32_t sourceHeight);
typedef void (*RuntimeGraphicsDrawStringFn)(VokGraphics g, VokString text, int32_t x, int32_t y,
                                            int32_t unused);
typedef int32_t (*RuntimeGraphicsStringWidthFn)(VokGraphics g, VokString text);
typedef int32_t (*RuntimeGraphicsTextAscentFn)(VokGraphics g);
typedef void (*graphicsColorSetterFn)(VokGraphics g, int32_t unused, VokColor value);
typedef void (*graphicsBooleanSetterFn)(VokGraphics g, int32_t unused, VokBoolean value);
typedef void (*graphicsIntegerSetterFn)(VokGraphics g, int32_t unused, int32_t value);
typedef void (*graphicsStringSetterFn)(VokGraphics g, int32_t unused, VokString value);
typedef int32_t (*graphicsIntegerGetterFn)(VokGraphics g, int32_t unused);
typedef VokString (*graphicsStringGetterFn)(VokGraphics g, int32_t unused);
typedef void (*REALSetGraphicsOriginFn)(VokGraphics g, int32_t x, int32_t y);
typedef void (*REALGetGraphicsOriginFn)(VokGraphics g, int32_t *x, int32_t *y);
typedef VokColor (*hostColorFn)(void); /* getFillColor and the bevel colours */

typedef VokBoolean (*REALinRuntimeFn)(void);
typedef VokBoolean (*GetControlBoundsFn)(VokControl control, VokHostRect *bounds);
typedef VokBoolean (*controlEnabledGetterFn)(VokControl control, int32_t unused);
typedef VokGraphics (*REALGetControlGraphicsFn)(VokControl control);
typedef void *(*GetEventInstanceFn)(VokControl control, intptr_t eventToken);
typedef VokBoolean (*IsCMMClickFn)(void);

/* Entry point of IProgressHandler.OnProgress. */
typedef void (*OnProgressFn)(VokObject handler, int32_t value, int32_t total);

/* ---- The 32-bit layout, pinned ---------------------------------------------- */

#if defined(__cplusplus)
#define VOK_ABI_ASSERT(expr, what) static_assert(expr, what)
#else
#define VOK_ABI_ASSERT(expr, what) _Static_assert(expr, what)
#endif

#if defined(__i386__) || defined(_M_IX86)
VOK_ABI_ASSERT(sizeof(MethodDefinition) == 12, "MethodDefinition is 3 words");
VOK_ABI_ASSERT(offsetof(MethodDefinition, setter) == 4, "setter");
VOK_ABI_ASSERT(offsetof(MethodDefinition, declaration) == 8, "declaration");
VOK_ABI_ASSERT(sizeof(LongMethodDefinition) == 16, "long MethodDefinition is 4 words");
VOK_ABI_ASSERT(offsetof(LongMethodDefinition, flags) == 12, "flags");
VOK_ABI_ASSERT(sizeof(InterfaceDefinition) == 16, "InterfaceDefinition is 4 words");
VOK_ABI_ASSERT(offsetof(InterfaceDefinition, name) == 4, "name");
VOK_ABI_ASSERT(offsetof(InterfaceDefinition, methods) == 8, "methods");
VOK_ABI_ASSERT(offsetof(InterfaceDefinition, methodCount) == 12, "methodCount");
VOK_ABI_ASSERT(sizeof(PropertyDefinition) == 40, "PropertyDefinition is 10 words");
VOK_ABI_ASSERT(offsetof(PropertyDefinition, name) == 4, "name");
VOK_ABI_ASSERT(offsetof(PropertyDefinition, type) == 8, "type");
VOK_ABI_ASSERT(offsetof(PropertyDefinition, flags) == 12, "flags");
VOK_ABI_ASSERT(offsetof(PropertyDefinition, getter) == 16, "getter");
VOK_ABI_ASSERT(offsetof(PropertyDefinition, setter) == 20, "setter");
VOK_ABI_ASSERT(offsetof(PropertyDefinition, parameter) == 24, "parameter");
VOK_ABI_ASSERT(offsetof(PropertyDefinition, reserved) == 28, "reserved");
VOK_ABI_ASSERT(offsetof(PropertyDefinition, labelCount) == 32, "labelCount");
VOK_ABI_ASSERT(offsetof(PropertyDefinition, labels) == 36, "labels");
VOK_ABI_ASSERT(sizeof(EventDefinition) == 8, "EventDefinition is 2 words");
VOK_ABI_ASSERT(offsetof(EventDefinition, eventToken) == 4, "eventToken");
VOK_ABI_ASSERT(sizeof(EventInstance) == 8, "EventInstance is 2 words");
VOK_ABI_ASSERT(offsetof(EventInstance, function) == 4, "function");
VOK_ABI_ASSERT(sizeof(ClassDefinition) == 72, "ClassDefinition is 18 words");
VOK_ABI_ASSERT(offsetof(ClassDefinition, name) == 4, "name");
VOK_ABI_ASSERT(offsetof(ClassDefinition, superName) == 8, "superName");
VOK_ABI_ASSERT(offsetof(ClassDefinition, dataSize) == 12, "dataSize");
VOK_ABI_ASSERT(offsetof(ClassDefinition, dataOffset) == 16, "dataOffset");
VOK_ABI_ASSERT(offsetof(ClassDefinition, constructor) == 20, "constructor");
VOK_ABI_ASSERT(offsetof(ClassDefinition, destructor) == 24, "destructor");
VOK_ABI_ASSERT(offsetof(ClassDefinition, properties) == 28, "properties");
VOK_ABI_ASSERT(offsetof(ClassDefinition, propertyCount) == 32, "propertyCount");
VOK_ABI_ASSERT(offsetof(ClassDefinition, methods) == 36, "methods");
VOK_ABI_ASSERT(offsetof(ClassDefinition, methodCount) == 40, "methodCount");
VOK_ABI_ASSERT(offsetof(ClassDefinition, events) == 44, "events");
VOK_ABI_ASSERT(offsetof(ClassDefinition, eventCount) == 48, "eventCount");
VOK_ABI_ASSERT(offsetof(ClassDefinition, reserved) == 52, "reserved");
VOK_ABI_ASSERT(offsetof(ControlBehaviour, initialise) == 0, "slot 1");
VOK_ABI_ASSERT(offsetof(ControlBehaviour, finalise) == 4, "slot 2");
VOK_ABI_ASSERT(offsetof(ControlBehaviour, paint) == 8, "slot 3");
VOK_ABI_ASSERT(offsetof(ControlBehaviour, mouseDown) == 12, "slot 4");
VOK_ABI_ASSERT(offsetof(ControlBehaviour, open) == 36, "slot 10");
VOK_ABI_ASSERT(offsetof(ControlBehaviour, close) == 40, "slot 11");
VOK_ABI_ASSERT(offsetof(ControlBehaviour, offscreenPaint) == 48, "slot 13");
VOK_ABI_ASSERT(sizeof(ControlBehaviour) == 80, "ControlBehaviour is 20 slots");
VOK_ABI_ASSERT(offsetof(ControlDefinition, name) == 4, "name");
VOK_ABI_ASSERT(offsetof(ControlDefinition, dataSize) == 8, "dataSize");
VOK_ABI_ASSERT(offsetof(ControlDefinition, flags) == 12, "flags");
VOK_ABI_ASSERT(offsetof(ControlDefinition, hostWord1) == 16, "word 5");
VOK_ABI_ASSERT(offsetof(ControlDefinition, hostWord2) == 20, "word 6");
VOK_ABI_ASSERT(offsetof(ControlDefinition, defaultWidth) == 24, "defaultWidth");
VOK_ABI_ASSERT(offsetof(ControlDefinition, defaultHeight) == 28, "defaultHeight");
VOK_ABI_ASSERT(offsetof(ControlDefinition, properties) == 32, "properties");
VOK_ABI_ASSERT(offsetof(ControlDefinition, propertyCount) == 36, "propertyCount");
VOK_ABI_ASSERT(offsetof(ControlDefinition, methods) == 40, "methods");
VOK_ABI_ASSERT(offsetof(ControlDefinition, methodCount) == 44, "methodCount");
VOK_ABI_ASSERT(offsetof(ControlDefinition, events) == 48, "events");
VOK_ABI_ASSERT(offsetof(ControlDefinition, eventCount) == 52, "eventCount");
VOK_ABI_ASSERT(offsetof(ControlDefinition, behaviour) == 56, "behaviour");
VOK_ABI_ASSERT(offsetof(ControlDefinition, dataOffset) == 60, "dataOffset");
VOK_ABI_ASSERT(offsetof(ControlDefinition, eventInstances) == 64, "eventInstances");
VOK_ABI_ASSERT(offsetof(ControlDefinition, eventInstanceCount) == 68, "eventInstanceCount");
VOK_ABI_ASSERT(offsetof(ControlDefinition, reserved) == 72, "reserved");
VOK_ABI_ASSERT(sizeof(PictureDescription) == 24, "PictureDescription is 6 words");
VOK_ABI_ASSERT(offsetof(PictureDescription, pictureData) == 4, "pictureData");
VOK_ABI_ASSERT(offsetof(PictureDescription, width) == 8, "width");
VOK_ABI_ASSERT(offsetof(PictureDescription, height) == 12, "height");
#endif

VOK_ABI_ASSERT(sizeof(VokHostRect) == 8, "host rectangle is four 16-bit values");
VOK_ABI_ASSERT(offsetof(VokHostRect, left) == 2, "left");
VOK_ABI_ASSERT(offsetof(VokHostRect, bottom) == 4, "bottom");
VOK_ABI_ASSERT(offsetof(VokHostRect, right) == 6, "right");

#ifdef __cplusplus
}
#endif

#endif /* VOK_PLUGIN_ABI_H */
