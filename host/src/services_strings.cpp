// String services: byte strings with an encoding code, reference counted.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "service_table.h"
#include "state.h"

namespace vok::host {

namespace {
Host::State &S() { return Host::Current()->state(); }

// Made out of line, so that REALBuildString holds no string of its own (see
// Host::State::Violation).
[[gnu::cold, gnu::noinline]] void LengthViolation(Host::State &s, int32_t length) {
    s.Violation("REALBuildString: bad text or length " + std::to_string(length));
}

// A new string of `length` bytes (encoding 0), as Host::NewString makes it
// but copied once, from the caller's bytes into the record.
VokString NewStringOf(Host::State &s, const char *bytes, size_t length) {
    ObjectRecord &r = s.Create(ObjectKind::String, 0, Host::Current()->ObjectDataOffset());
    r.bytes.assign(bytes, length);
    return reinterpret_cast<VokString>(r.block);
}

VokString REALBuildString(const char *bytes, int32_t length) {
    Host::State &s = S();
    if (s.RecordsCalls()) s.LogNumbers("REALBuildString", length);
    if (length < 0 || (bytes == nullptr && length > 0)) {
        LengthViolation(s, length);
        return nullptr;
    }
    return NewStringOf(s, bytes ? bytes : "", static_cast<size_t>(length));
}

void REALLockString(VokString str) {
    Host::State &s = S();
    if (str == nullptr) return;
    if (ObjectRecord *r = s.Expect(str, ObjectKind::String, "REALLockString")) s.AddRef(*r);
}

void REALUnlockString(VokString str) {
    Host::State &s = S();
    if (s.RecordsCalls()) s.LogNumbers("REALUnlockString", s.Id(str));
    if (str == nullptr) return;
    ObjectRecord *r = s.Find(str);
    if (r == nullptr || r->kind != ObjectKind::String) {
        s.Violation("REALUnlockString: not a string");
        return;
    }
    s.Release(*r, "REALUnlockString");
}

VokString RuntimeAddString(VokString a, VokString b) {
    Host::State &s = S();
    std::string joined;
    for (VokString part : {a, b}) {
        if (part == nullptr) continue;  // nil is the empty string
        ObjectRecord *r = s.Expect(part, ObjectKind::String, "RuntimeAddString");
        if (r == nullptr) return nullptr;
        joined += r->bytes;
    }
    return Host::Current()->NewString(joined);
}

VokString StringDBCSChr(int32_t code) {
    std::string text;
    if (code > 0xFF) text.push_back(static_cast<char>((code >> 8) & 0xFF));
    text.push_back(static_cast<char>(code & 0xFF));
    return Host::Current()->NewString(text);
}

// The digits of a whole number below 1e15 in magnitude, as "%.0f" writes
// it ("-0" for negative zero), into `text` (at least 18 bytes); returns the
// length. A calendar paint writes some forty numbers, and the C library's
// floating-point formatting was most of what each cost.
size_t WholeNumberText(double number, char *text) {
    char *end = text;
    if (std::signbit(number)) *end++ = '-';
    end = std::to_chars(end, text + 17, static_cast<uint64_t>(std::fabs(number))).ptr;
    *end = '\0';
    return static_cast<size_t>(end - text);
}

// BASIC Str: whole numbers without a decimal point (2005 gives "2005"),
// others with up to seven significant digits.
VokString StringStr(double number) {
    char text[64];
    size_t length;
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
        length = WholeNumberText(number, text);
    } else {
        std::snprintf(text, sizeof text, "%.7g", number);
        length = std::strlen(text);
    }
    return NewStringOf(S(), text, length);
}

void REALSetStringEncoding(VokString str, uint32_t encoding) {
    Host::State &s = S();
    if (s.RecordsCalls()) s.LogNumbers("REALSetStringEncoding", s.Id(str), encoding);
    if (ObjectRecord *r = s.Expect(str, ObjectKind::String, "REALSetStringEncoding"))
        r->encoding = encoding;
}
}  // namespace

void AddStringServices(ServiceTable &t) {
    t["REALBuildString"] = reinterpret_cast<void *>(&REALBuildString);
    t["REALLockString"] = reinterpret_cast<void *>(&REALLockString);
    t["REALUnlockString"] = reinterpret_cast<void *>(&REALUnlockString);
    t["RuntimeAddString"] = reinterpret_cast<void *>(&RuntimeAddString);
    t["StringDBCSChr"] = reinterpret_cast<void *>(&StringDBCSChr);
    t["StringStr"] = reinterpret_cast<void *>(&StringStr);
    t["REALSetStringEncoding"] = reinterpret_cast<void *>(&REALSetStringEncoding);
}

}  // namespace vok::host
