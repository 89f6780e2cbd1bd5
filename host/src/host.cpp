// Host life cycle, object creation for tests and tools, and inspection.
#include "vok/host/host.h"

#include <cstring>

#include "calendar_math.h"
#include "state.h"

namespace vok::host {

namespace {
// Not an owning pointer. The constructor sets it as its last step and the destructor clears it as
// its last step. Service functions, which are handed no host, reach the state through it by way of
// Current().
Host *g_current = nullptr;
}

Host::Host(HostConfig config) : config_(std::move(config)), state_(std::make_unique<State>()) {
    // One host at a time. Throwing from the constructor means the destructor never runs for this
    // object, so g_current keeps pointing at the host that was there first.
    if (g_current != nullptr) throw HostError("another host is already running");
    state_->host = this;
    g_current = this;
}

Host::~Host() {
    // The order matters: objects go before the plugins are unloaded, and g_current is cleared
    // after both, so code that runs during either step still finds this host through Current().
    state_->DestroyAll();
    UnloadPlugins(*state_);
    g_current = nullptr;
}

Host *Host::Current() { return g_current; }

int32_t Host::ObjectDataOffset() const {
    // Both bounds are exclusive: version 5.2 gives 28, while 5.0 and 5.5 themselves give 24.
    return (config_.version > 5.0 && config_.version < 5.5) ? 28 : 24;
}

int32_t Host::ClassDataOffset() const {
    // A configured offset wins whenever one is present, even 0; otherwise class data starts where
    // the data of the other objects does.
    return config_.classDataOffset.value_or(ObjectDataOffset());
}

// Returns a snapshot copied out of the plugin records. The list accessors below return references
// into the state instead, so their contents change as the host runs, and ClearServiceCalls or
// ClearViolations empties a list the caller may still be holding.
std::vector<LoadedPlugin> Host::plugins() const {
    std::vector<LoadedPlugin> infos;
    for (const auto &p : state_->plugins) infos.push_back(p.info);
    return infos;
}
const std::vector<RegisteredMethod> &Host::methods() const { return state_->methods; }
const std::vector<RegisteredInterface> &Host::interfaces() const { return state_->interfaces; }
const std::deque<RegisteredClass> &Host::classes() const { return state_->classes; }
const std::vector<RegistrationEntry> &Host::registrationLog() const {
    return state_->registrationLog;
}
const std::vector<ServiceCall> &Host::serviceCalls() const { return state_->serviceCalls; }
void Host::ClearServiceCalls() { state_->serviceCalls.clear(); }
const std::vector<std::string> &Host::violations() const { return state_->violations; }
void Host::ClearViolations() { state_->violations.clear(); }

// A linear search that returns the first match. The pointer leads into a vector, so it must not be
// kept across a registration that could make the vector grow.
const RegisteredMethod *Host::FindMethod(const std::string &name) const {
    for (const auto &m : state_->methods)
        if (m.declaration.name == name) return &m;
    return nullptr;
}

// Classes sit in a deque, where appending leaves existing elements in place. NewInstance relies on
// this when it stores the pointer in the object's record.
const RegisteredClass *Host::FindClass(std::string_view name) const {
    for (const auto &c : state_->classes)
        if (c.name == name) return &c;
    return nullptr;
}

VokPicture Host::NewPicture(const PictureRecipe &recipe) {
    std::string error;
    VokPicture p = CreatePicture(*state_, recipe, &error);
    if (p == nullptr) throw HostError("cannot make the picture: " + error);
    return p;
}

VokString Host::NewString(const std::string &bytes, uint32_t encoding) {
    // The text lives in the record, not in the block, hence a data size of 0. The block's address
    // is the handle, which Find turns back into the record.
    ObjectRecord &r = state_->Create(ObjectKind::String, 0, ObjectDataOffset());
    r.bytes = bytes;
    r.encoding = encoding;
    return reinterpret_cast<VokString>(r.block);
}

VokDate Host::NewDate(int32_t year, int32_t month, int32_t day) {
    ObjectRecord &r = state_->Create(ObjectKind::Date, 0, ObjectDataOffset());
    r.date = Normalise(year, month, day);
    return reinterpret_cast<VokDate>(r.block);
}

VokObject Host::NewPlainObject(const std::vector<uint8_t> &data) {
    ObjectRecord &r = state_->Create(ObjectKind::PlainObject, data.size(), ObjectDataOffset());
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!data.empty()) std::memcpy(r.block + r.dataOffset, data.data(), data.size());
    return reinterpret_cast<VokObject>(r.block);
}

VokObject Host::NewVariant(const Value &value) {
    // The variant holds a reference of its own to its object, so the caller keeps the one it came
    // with.
    if (value.kind == ValueKind::Object && value.object != nullptr) AddReference(value.object);
    ObjectRecord &r = state_->Create(ObjectKind::Variant, 0, ObjectDataOffset());
    r.variant = value;
    return reinterpret_cast<VokObject>(r.block);
}

// No reference is added for an object inside the returned value; a caller that keeps it must call
// AddReference.
Value Host::VariantValue(VokObject variant) const {
    ObjectRecord *r = state_->Find(variant);
    if (r == nullptr || !r->alive || r->kind != ObjectKind::Variant)
        throw HostError("not a live variant");
    return r->variant;
}

VokObject Host::NewProgressHandler(std::function<void(int32_t, int32_t)> onProgress) {
    ObjectRecord &r = state_->Create(ObjectKind::ProgressHandler, 0, ObjectDataOffset());
    r.progress.onProgress = std::move(onProgress);
    return reinterpret_cast<VokObject>(r.block);
}

// Being alive is not required here, so the reports can still be read after the handler's last
// release, for as long as Find knows the record.
const std::vector<std::pair<int32_t, int32_t>> &Host::ProgressReports(VokObject handler) const {
    ObjectRecord *r = state_->Find(handler);
    if (r == nullptr || r->kind != ObjectKind::ProgressHandler)
        throw HostError("not a progress handler");
    return r->progress.reports;
}

VokObject Host::NewInstance(std::string_view className) {
    // Date needs no registered class and takes its day from the configuration, not from the system
    // clock.
    if (className == "Date") {
        return NewDate(config_.today.year, config_.today.month, config_.today.day);
    }
    const RegisteredClass *c = FindClass(className);
    if (c == nullptr) return nullptr;
    ObjectRecord &r =
        state_->Create(ObjectKind::Instance, static_cast<size_t>(c->dataSize), c->dataOffset);
    // The fill goes in before any class code runs, so fields that the initialiser or constructor
    // does not set hold a known byte.
    std::memset(r.block + r.dataOffset, config_.instanceFill, static_cast<size_t>(c->dataSize));
    // Set before the class code is called, so that KindOf, if asked during that call, already
    // gives the class name and not the general kind.
    r.instanceClass = c;
    VokObject instance = reinterpret_cast<VokObject>(r.block);
    if (c->isControl) {
        // A control has no constructor: behaviour slot 1 initialises it.
        if (const ControlBehaviour *b = BehaviourOf(r)) CallControlSlot(b->initialise, r);
    } else if (c->constructor != nullptr) {
        reinterpret_cast<void (*)(VokObject)>(c->constructor)(instance);
    }
    return instance;
}

void Host::AddReference(VokObject object) {
    if (ObjectRecord *r = state_->ExpectAlive(object, "AddReference")) state_->AddRef(*r);
}

// Null is ignored and an unknown handle throws. A handle whose record is known but dead is not
// stopped here and goes on to State::Release.
void Host::Release(VokObject object) {
    if (object == nullptr) return;
    ObjectRecord *r = state_->Find(object);
    if (r == nullptr) throw HostError("release of an unknown handle");
    state_->Release(*r, "Release");
}

int Host::RefCount(VokObject object) const {
    ObjectRecord *r = state_->Find(object);
    return (r && r->alive) ? r->refCount : 0;
}

bool Host::IsAlive(VokObject object) const {
    ObjectRecord *r = state_->Find(object);
    return r && r->alive;
}

// Answers for dead objects too while their record is still found, as does IdOf; an unknown handle
// gives an empty string here and 0 there.
std::string Host::KindOf(VokObject object) const {
    ObjectRecord *r = state_->Find(object);
    if (r == nullptr) return "";
    if (r->kind == ObjectKind::Instance && r->instanceClass) return r->instanceClass->name;
    return ObjectKindName(r->kind);
}

int64_t Host::IdOf(VokObject object) const {
    ObjectRecord *r = state_->Find(object);
    return r ? r->id : 0;
}

size_t Host::LiveObjectCount() const { return state_->live.size(); }

void Host::ForgetDeadObjects() { state_->ForgetDead(); }

std::string Host::StringBytes(VokString s) const {
    ObjectRecord *r = state_->Find(s);
    if (r == nullptr || !r->alive || r->kind != ObjectKind::String)
        throw HostError("not a live string");
    return r->bytes;
}

uint32_t Host::StringEncoding(VokString s) const {
    ObjectRecord *r = state_->Find(s);
    if (r == nullptr || !r->alive || r->kind != ObjectKind::String)
        throw HostError("not a live string");
    return r->encoding;
}

CalendarDate Host::DateValue(VokDate d) const {
    ObjectRecord *r = state_->Find(d);
    if (r == nullptr || !r->alive || r->kind != ObjectKind::Date)
        throw HostError("not a live date");
    return r->date;
}

// Accepts a live object of whatever kind. The offset comes from the record because a class may
// place its data elsewhere than ObjectDataOffset() says.
uint8_t *Host::InstanceData(VokObject instance) const {
    ObjectRecord *r = state_->Find(instance);
    if (r == nullptr || !r->alive) throw HostError("not a live object");
    return r->block + r->dataOffset;
}

PictureInfo Host::Inspect(VokPicture picture) const {
    ObjectRecord *r = state_->Find(picture);
    if (r == nullptr || !r->alive || r->kind != ObjectKind::Picture)
        throw HostError("not a live picture");
    const PictureData &p = r->picture;
    PictureInfo info;
    info.width = p.width;
    info.height = p.height;
    info.depth = p.depth;
    info.storage = p.storage;
    info.bottomUp = p.bottomUp;
    info.stride = p.stride;
    std::vector<uint8_t> bytes = PictureBytes(*r);
    // A packed DIB starts with a 40-byte header. At depth 1 two 4-byte colours follow, so pixels
    // begin at byte 48; at other depths they are taken from byte 40.
    size_t offset = 40 + (p.depth == 1 ? 8 : 0);
    if (p.depth == 1) std::memcpy(info.colorTable, bytes.data() + 40, 8);
    info.pixels.assign(bytes.begin() + static_cast<long>(offset), bytes.end());
    return info;
}

std::vector<uint8_t> Host::PackedDib(VokPicture picture) const {
    ObjectRecord *r = state_->Find(picture);
    if (r == nullptr || !r->alive || r->kind != ObjectKind::Picture)
        throw HostError("not a live picture");
    return PictureBytes(*r);
}

void Host::OverrideDescription(VokPicture picture, std::function<void(PictureDescription &)> edit) {
    ObjectRecord *r = state_->Find(picture);
    if (r == nullptr || r->kind != ObjectKind::Picture) throw HostError("not a picture");
    r->picture.descriptionOverride = std::move(edit);
}

void Host::SetNewPictureFilter(std::function<bool(int32_t, int32_t, int32_t)> f) {
    state_->newPictureFilter = std::move(f);
}

void Host::WatchUnchanged(VokPicture picture) {
    ObjectRecord *r = state_->Find(picture);
    if (r == nullptr || !r->alive || r->kind != ObjectKind::Picture)
        throw HostError("not a live picture");
    // Keeps a full copy for AuditProblems to compare with. Calling this again makes the present
    // contents the new baseline.
    r->picture.watchedBytes = PictureBytes(*r);
}

// Dead objects have nothing to report, and a live one is named only once it
// has a problem: a clean audit of a long-lived host builds no strings.
std::vector<std::string> Host::AuditProblems(bool expectNoLiveObjects) const {
    // Starts from a copy of the recorded violations, so auditing leaves them in place and a second
    // audit reports them again.
    std::vector<std::string> problems = state_->violations;
    for (const auto &entry : state_->live.Sorted()) {
        const ObjectRecord &r = *entry.second;
        const auto name = [&r] {
            if (r.kind == ObjectKind::Instance && r.instanceClass)
                return r.instanceClass->name + " #" + std::to_string(r.id);
            return std::string(ObjectKindName(r.kind)) + " #" + std::to_string(r.id);
        };
        if (r.kind == ObjectKind::Picture) {
            const PictureData &p = r.picture;
            if (p.descriptionLocks != 0)
                problems.push_back(name() + ": description locked " +
                                   std::to_string(p.descriptionLocks) + " times");
            for (HGLOBAL g : {p.global, p.packedCopy}) {
                if (g == nullptr) continue;
                // GlobalFlags packs the lock count into the low byte beside other flags: 0x4002
                // masks to 2 locks.
                UINT locks = GlobalFlags(g) & GMEM_LOCKCOUNT;
                if (locks != 0)
                    problems.push_back(name() + ": memory locked " + std::to_string(locks) +
                                       " times");
            }
            // Testing watchedBytes first spares unwatched pictures the cost of building their
            // bytes.
            if (p.watchedBytes && PictureBytes(r) != *p.watchedBytes)
                problems.push_back(name() + ": watched picture changed");
        }
        // Being alive counts as a problem only on request. One object can add several entries, for
        // instance a held lock and this one.
        if (expectNoLiveObjects)
            problems.push_back(name() + ": still alive with " + std::to_string(r.refCount) +
                               " references (leaked?)");
    }
    return problems;
}

}  // namespace vok::host
