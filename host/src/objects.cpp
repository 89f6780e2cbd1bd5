// The object table: every handle the host gives out is a block whose class
// data starts at the layout's data offset. Dead objects keep their block until
// the host ends, so a stale handle is recognised and never reused.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "state.h"

namespace vok::host {

const char *ObjectKindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Picture:
            return "Picture";
        case ObjectKind::String:
            return "String";
        case ObjectKind::Date:
            return "Date";
        case ObjectKind::Graphics:
            return "Graphics";
        case ObjectKind::Instance:
            return "Instance";
        case ObjectKind::PlainObject:
            return "Object";
        case ObjectKind::ProgressHandler:
            return "ProgressHandler";
        case ObjectKind::Variant:
            return "Variant";
    }
    return "?";
}

ObjectRecord::ObjectRecord(ObjectKind ofKind) : kind(ofKind) {
    switch (kind) {
        case ObjectKind::String:
            new (&bytes) std::string();
            break;
        case ObjectKind::Picture:
            new (&picture) PictureData();
            break;
        case ObjectKind::Graphics:
            new (&graphics) GraphicsData();
            break;
        case ObjectKind::Instance:
            new (&control) ControlData();
            break;
        case ObjectKind::ProgressHandler:
            new (&progress) ProgressData();
            break;
        case ObjectKind::Variant:
            new (&variant) Value();
            break;
        case ObjectKind::Date:
        case ObjectKind::PlainObject:
            break;
    }
}

ObjectRecord::~ObjectRecord() {
    switch (kind) {
        case ObjectKind::String:
            bytes.~basic_string();
            break;
        case ObjectKind::Picture:
            picture.~PictureData();
            break;
        case ObjectKind::Graphics:
            graphics.~GraphicsData();
            break;
        case ObjectKind::Instance:
            control.~ControlData();
            break;
        case ObjectKind::ProgressHandler:
            progress.~ProgressData();
            break;
        case ObjectKind::Variant:
            variant.~Value();
            break;
        case ObjectKind::Date:
        case ObjectKind::PlainObject:
            break;
    }
}

namespace {
// The size of the arena block of an object of `blockSize` bytes: at least 32.
size_t ArenaBytes(size_t blockSize) { return blockSize < 32 ? 32 : blockSize; }

// The texts of the table's violations, made out of line (see Violation).
[[gnu::cold, gnu::noinline]] void RecordViolation(Host::State &s, const char *service,
                                                  const char *text, const ObjectRecord &r) {
    s.Violation(std::string(service) + text + std::to_string(r.id));
}

[[gnu::cold, gnu::noinline]] void KindViolation(Host::State &s, const char *service,
                                                const ObjectRecord &r, ObjectKind kind) {
    s.Violation(std::string(service) + ": handle #" + std::to_string(r.id) + " is a " +
                ObjectKindName(r.kind) + ", not a " + ObjectKindName(kind));
}

// What Destroy finds wrong with a dying picture: changed while watched, or
// released while its description is locked.
[[gnu::cold, gnu::noinline]] void PictureViolations(Host::State &s, const ObjectRecord &r) {
    if (r.picture.watchedBytes && PictureBytes(r) != *r.picture.watchedBytes)
        s.Violation("watched picture #" + std::to_string(r.id) + " changed");
    if (r.picture.descriptionLocks > 0)
        s.Violation("picture #" + std::to_string(r.id) +
                    " released while its description is locked");
}
}  // namespace

void Host::State::Violation(const char *text) { violations.emplace_back(text); }

void Host::State::Violation(const char *service, const char *text) {
    violations.push_back(std::string(service) + text);
}

ObjectRecord &Host::State::Create(ObjectKind kind, size_t dataSize, int32_t dataOffset) {
    const size_t blockSize = static_cast<size_t>(dataOffset) + dataSize;
    uint8_t *block = arena.Allocate(ArenaBytes(blockSize));
    if (block == nullptr) throw HostError("out of memory for a host object");
    ObjectRecord &record = *records.Take(kind);
    record.id = nextId++;
    record.refCount = 1;
    record.dataOffset = dataOffset;
    record.blockSize = blockSize;
    record.block = block;
    std::memcpy(record.block, "VOKOBJ", 6);
    const auto handle = reinterpret_cast<uintptr_t>(block);
    objects.Insert(handle, &record);
    live.Add(handle, &record);
    if (kind == ObjectKind::Graphics)
        contexts.Insert(reinterpret_cast<uintptr_t>(&record.graphics.context), &record);
    return record;
}

ObjectRecord *Host::State::Find(VokObject handle) const {
    return objects.Find(reinterpret_cast<uintptr_t>(handle));
}

int64_t Host::State::Id(VokObject handle) const {
    if (handle == nullptr) return 0;
    ObjectRecord *r = Find(handle);
    return r ? r->id : -1;
}

ObjectRecord *Host::State::ExpectAlive(VokObject handle, const char *service) {
    if (handle == nullptr) {
        Violation(service, ": nil handle");
        return nullptr;
    }
    ObjectRecord *r = Find(handle);
    if (r == nullptr) {
        Violation(service, ": unknown handle");
        return nullptr;
    }
    if (!r->alive) {
        RecordViolation(*this, service, ": dead handle #", *r);
        return nullptr;
    }
    return r;
}

ObjectRecord *Host::State::Expect(VokObject handle, ObjectKind kind, const char *service) {
    ObjectRecord *r = ExpectAlive(handle, service);
    if (r != nullptr && r->kind != kind) {
        KindViolation(*this, service, *r, kind);
        return nullptr;
    }
    return r;
}

void Host::State::AddRef(ObjectRecord &record) { ++record.refCount; }

void Host::State::Release(ObjectRecord &record, const char *service) {
    if (!record.alive || record.refCount <= 0) {
        RecordViolation(*this, service, ": release below zero of #", record);
        return;
    }
    if (--record.refCount == 0) Destroy(record);
}

void Host::State::Destroy(ObjectRecord &record) {
    // `dying` keeps a plug-in that adds and releases a reference to the
    // instance from inside its destructor or control slots from ending it twice.
    if (!record.alive || record.dying) return;
    record.dying = true;
    // The destructor, or a control's close and finalise slots, run while the
    // instance is still alive, so they can read its data and release what it holds.
    if (IsControl(record)) {
        FinishControl(record);
    } else if (record.kind == ObjectKind::Instance && record.instanceClass != nullptr &&
               record.instanceClass->destructor != nullptr) {
        auto destructor = reinterpret_cast<void (*)(VokObject)>(record.instanceClass->destructor);
        destructor(reinterpret_cast<VokObject>(record.block));
    }
    record.alive = false;
    live.Remove(&record);
    if (record.kind == ObjectKind::Graphics)
        contexts.Erase(reinterpret_cast<uintptr_t>(&record.graphics.context));
    died.Add(&record);
    record.refCount = 0;
    if (record.kind == ObjectKind::Instance) record.control.handlers.clear();
    if (record.kind == ObjectKind::Picture) {
        if (record.picture.watchedBytes || record.picture.descriptionLocks > 0)
            PictureViolations(*this, record);
        FreePictureMemory(*this, record);
    }
    if (record.kind == ObjectKind::Graphics && record.graphics.target != nullptr) {
        if (ObjectRecord *t = Find(record.graphics.target); t && t->alive) Release(*t, "Graphics");
        record.graphics.target = nullptr;
    }
    if (record.kind == ObjectKind::Variant && record.variant.kind == ValueKind::Object &&
        record.variant.object != nullptr) {
        if (ObjectRecord *held = Find(record.variant.object); held && held->alive)
            Release(*held, "Variant");
        record.variant = Value::None();
    }
    if (record.kind == ObjectKind::String) record.bytes.clear();
    if (record.kind == ObjectKind::ProgressHandler) record.progress.onProgress = nullptr;
}

void Host::State::ForgetDead() {
    for (ObjectRecord *record : died) {
        objects.Erase(reinterpret_cast<uintptr_t>(record->block));
        arena.Recycle(record->block, ArenaBytes(record->blockSize));
        records.Give(record);
    }
    died.clear();
    // A control takes the last class-wide version whose first id is at most
    // its own (HandlerOf). Every object alive or made later has an id of at
    // least `oldest`, so of the versions starting at or before it only the
    // last can still be taken.
    int64_t oldest = nextId;
    for (const auto &entry : live) oldest = std::min(oldest, entry.second->id);
    for (auto &[className, byEvent] : classHandlers)
        for (auto &[eventName, versions] : byEvent) {
            size_t lastInForce = 0;
            for (size_t i = 0; i < versions.size() && versions[i].fromId <= oldest; ++i)
                lastInForce = i;
            versions.erase(versions.begin(), versions.begin() + static_cast<long>(lastInForce));
        }
}

void Host::State::DestroyAll() {
    // Instances first (their destructors may release other objects), then the
    // rest, each pass in handle order over the objects alive when it starts.
    for (const auto &[handle, record] : live.Sorted())
        if (record->alive && record->kind == ObjectKind::Instance) Destroy(*record);
    for (const auto &[handle, record] : live.Sorted())
        if (record->alive) Destroy(*record);
    live.Clear();
    contexts.Clear();
    objects.ForEach([this](uintptr_t, ObjectRecord *record) { records.Give(record); });
    objects.Clear();
    died.clear();
}

}  // namespace vok::host
