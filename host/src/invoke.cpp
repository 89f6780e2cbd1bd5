// The invoker. On 32-bit x86 (cdecl) every argument goes on the stack in
// order, a double as two words, so any call is a call with N words. On
// x86-64 System V integers and doubles travel in separate register
// sequences, so a call with the integers first and the doubles after is the
// same call as long as the doubles fit in registers.
#include "vok/host/invoke.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "state.h"

namespace vok::host {

namespace {
#if defined(__i386__) || defined(_M_IX86)
using Word = uint32_t;
constexpr size_t kMaxWords = 16;

template <typename R, size_t... I>
R CallWords(void *entry, const Word *w, std::index_sequence<I...>) {
    using Fn = R (*)(decltype((void)I, Word())...);
    return reinterpret_cast<Fn>(entry)(w[I]...);
}

template <typename R, size_t... N>
constexpr auto WordTable(std::index_sequence<N...>) {
    return std::array<R (*)(void *, const Word *), sizeof...(N)>{[](void *e, const Word *w) -> R {
        return CallWords<R>(e, w, std::make_index_sequence<N>());
    }...};
}

// `words` holds kMaxWords + 1 words, the first `count` of them the call's.
template <typename R>
R Dispatch(void *entry, const Word *words, size_t count) {
    static constexpr auto table = WordTable<R>(std::make_index_sequence<kMaxWords + 1>());
    return table[count](entry, words);
}

// The words are gathered in a fixed array (no allocation on every call):
// words past kMaxWords are counted, not stored, so that an argument without
// a value is still reported first, as before, and too many words after.
Value Invoke(void *entry, const Value *args, size_t argCount, ValueKind resultKind) {
    Word w[kMaxWords + 1] = {};
    size_t count = 0;
    auto push = [&](Word word) {
        if (count < kMaxWords) w[count] = word;
        ++count;
    };
    for (const Value *at = args; at != args + argCount; ++at) {
        const Value &a = *at;
        switch (a.kind) {
            case ValueKind::Object:
                push(static_cast<Word>(reinterpret_cast<uintptr_t>(a.object)));
                break;
            case ValueKind::Integer:
            case ValueKind::Color:
                push(static_cast<Word>(a.integer));
                break;
            case ValueKind::Boolean:
                push(a.boolean ? 1u : 0u);
                break;
            case ValueKind::Double: {
                Word parts[2];
                std::memcpy(parts, &a.number, 8);
                push(parts[0]);
                push(parts[1]);
                break;
            }
            case ValueKind::Nothing:
                throw std::invalid_argument("an argument has no value");
        }
    }
    if (count > kMaxWords) throw std::invalid_argument("too many argument words");
    const Word *words = w;
    Value result;
    result.kind = resultKind;
    switch (resultKind) {
        case ValueKind::Nothing:
            Dispatch<void>(entry, words, count);
            break;
        case ValueKind::Double:
            result.number = Dispatch<double>(entry, words, count);
            break;
        default: {
            Word r = Dispatch<Word>(entry, words, count);
            if (resultKind == ValueKind::Object)
                result.object = reinterpret_cast<VokObject>(static_cast<uintptr_t>(r));
            else if (resultKind == ValueKind::Boolean)
                result.boolean = (r & 0xFF) != 0;
            else
                result.integer = static_cast<int32_t>(r);
        }
    }
    return result;
}
#elif defined(__x86_64__) && !defined(_WIN32)
using Int = intptr_t;
constexpr size_t kMaxInts = 12;
constexpr size_t kMaxDoubles = 4;

template <typename R, size_t... I, size_t... J>
R CallSplit(void *entry, const Int *a, const double *d, std::index_sequence<I...>,
            std::index_sequence<J...>) {
    using Fn = R (*)(decltype((void)I, Int())..., decltype((void)J, double())...);
    return reinterpret_cast<Fn>(entry)(a[I]..., d[J]...);
}

template <typename R, size_t K>
R CallShape(void *e, const Int *a, const double *d) {
    return CallSplit<R>(e, a, d, std::make_index_sequence<K / (kMaxDoubles + 1)>(),
                        std::make_index_sequence<K % (kMaxDoubles + 1)>());
}

template <typename R, size_t... K>
constexpr auto ShapeTable(std::index_sequence<K...>) {
    return std::array<R (*)(void *, const Int *, const double *), sizeof...(K)>{
        &CallShape<R, K>...};
}

// `a` holds kMaxInts + 1 integers, the first `intCount` the call's; `d`
// kMaxDoubles + 1 doubles, the first `doubleCount` the call's.
template <typename R>
R Dispatch(void *entry, const Int *a, size_t intCount, const double *d, size_t doubleCount) {
    static constexpr auto table =
        ShapeTable<R>(std::make_index_sequence<(kMaxInts + 1) * (kMaxDoubles + 1)>());
    return table[intCount * (kMaxDoubles + 1) + doubleCount](entry, a, d);
}

// The arguments are gathered in fixed arrays (no allocation on every call):
// those past the invoker's registers are counted, not stored, so that an
// argument without a value is still reported first, as before, and a shape
// beyond the invoker after.
Value Invoke(void *entry, const Value *args, size_t argCount, ValueKind resultKind) {
    Int ints[kMaxInts + 1] = {};
    double doubles[kMaxDoubles + 1] = {};
    size_t intCount = 0, doubleCount = 0;
    auto pushInt = [&](Int v) {
        if (intCount < kMaxInts) ints[intCount] = v;
        ++intCount;
    };
    for (const Value *at = args; at != args + argCount; ++at) {
        const Value &a = *at;
        switch (a.kind) {
            case ValueKind::Object:
                pushInt(reinterpret_cast<Int>(a.object));
                break;
            case ValueKind::Integer:
                pushInt(static_cast<Int>(a.integer));
                break;
            case ValueKind::Color:
                pushInt(static_cast<Int>(static_cast<uint32_t>(a.integer)));
                break;
            case ValueKind::Boolean:
                pushInt(a.boolean ? 1 : 0);
                break;
            case ValueKind::Double:
                if (doubleCount < kMaxDoubles) doubles[doubleCount] = a.number;
                ++doubleCount;
                break;
            case ValueKind::Nothing:
                throw std::invalid_argument("an argument has no value");
        }
    }
    if (intCount > kMaxInts || doubleCount > kMaxDoubles)
        throw std::invalid_argument("call shape beyond the invoker");
    Value result;
    result.kind = resultKind;
    switch (resultKind) {
        case ValueKind::Nothing:
            Dispatch<void>(entry, ints, intCount, doubles, doubleCount);
            break;
        case ValueKind::Double:
            result.number = Dispatch<double>(entry, ints, intCount, doubles, doubleCount);
            break;
        default: {
            Int w = Dispatch<Int>(entry, ints, intCount, doubles, doubleCount);
            if (resultKind == ValueKind::Object)
                result.object = reinterpret_cast<VokObject>(w);
            else if (resultKind == ValueKind::Boolean)
                result.boolean = (w & 0xFF) != 0;
            else
                result.integer = static_cast<int32_t>(w);
        }
    }
    return result;
}
#else
#error "the invoker supports 32-bit x86 and x86-64 System V"
#endif
}  // namespace

Value InvokeEntry(void *entry, const std::vector<Value> &arguments, ValueKind resultKind) {
    return InvokeEntry(entry, arguments.data(), arguments.size(), resultKind);
}

Value InvokeEntry(void *entry, const Value *arguments, size_t count, ValueKind resultKind) {
    if (entry == nullptr) throw std::invalid_argument("null entry point");
    return Invoke(entry, arguments, count, resultKind);
}

}  // namespace vok::host
