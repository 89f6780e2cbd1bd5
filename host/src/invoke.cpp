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

template <typename R>
R Dispatch(void *entry, const std::vector<Word> &words) {
    static constexpr auto table = WordTable<R>(std::make_index_sequence<kMaxWords + 1>());
    Word w[kMaxWords + 1] = {};
    std::copy(words.begin(), words.end(), w);
    return table[words.size()](entry, w);
}

Value Invoke(void *entry, const std::vector<Value> &args, ValueKind resultKind) {
    std::vector<Word> words;
    for (const Value &a : args) {
        switch (a.kind) {
            case ValueKind::Object:
                words.push_back(static_cast<Word>(reinterpret_cast<uintptr_t>(a.object)));
                break;
            case ValueKind::Integer:
            case ValueKind::Color:
                words.push_back(static_cast<Word>(a.integer));
                break;
            case ValueKind::Boolean:
                words.push_back(a.boolean ? 1u : 0u);
                break;
            case ValueKind::Double: {
                Word parts[2];
                std::memcpy(parts, &a.number, 8);
                words.push_back(parts[0]);
                words.push_back(parts[1]);
                break;
            }
            case ValueKind::Nothing:
                throw std::invalid_argument("an argument has no value");
        }
    }
    if (words.size() > kMaxWords) throw std::invalid_argument("too many argument words");
    Value result;
    result.kind = resultKind;
    switch (resultKind) {
        case ValueKind::Nothing:
            Dispatch<void>(entry, words);
            break;
        case ValueKind::Double:
            result.number = Dispatch<double>(entry, words);
            break;
        default: {
            Word w = Dispatch<Word>(entry, words);
            if (resultKind == ValueKind::Object)
                result.object = reinterpret_cast<VokObject>(static_cast<uintptr_t>(w));
            else if (resultKind == ValueKind::Boolean)
                result.boolean = (w & 0xFF) != 0;
            else
                result.integer = static_cast<int32_t>(w);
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

template <typename R>
R Dispatch(void *entry, const std::vector<Int> &ints, const std::vector<double> &doubles) {
    static constexpr auto table =
        ShapeTable<R>(std::make_index_sequence<(kMaxInts + 1) * (kMaxDoubles + 1)>());
    Int a[kMaxInts + 1] = {};
    double d[kMaxDoubles + 1] = {};
    std::copy(ints.begin(), ints.end(), a);
    std::copy(doubles.begin(), doubles.end(), d);
    return table[ints.size() * (kMaxDoubles + 1) + doubles.size()](entry, a, d);
}

Value Invoke(void *entry, const std::vector<Value> &args, ValueKind resultKind) {
    std::vector<Int> ints;
    std::vector<double> doubles;
    for (const Value &a : args) {
        switch (a.kind) {
            case ValueKind::Object:
                ints.push_back(reinterpret_cast<Int>(a.object));
                break;
            case ValueKind::Integer:
                ints.push_back(static_cast<Int>(a.integer));
                break;
            case ValueKind::Color:
                ints.push_back(static_cast<Int>(static_cast<uint32_t>(a.integer)));
                break;
            case ValueKind::Boolean:
                ints.push_back(a.boolean ? 1 : 0);
                break;
            case ValueKind::Double:
                doubles.push_back(a.number);
                break;
            case ValueKind::Nothing:
                throw std::invalid_argument("an argument has no value");
        }
    }
    if (ints.size() > kMaxInts || doubles.size() > kMaxDoubles)
        throw std::invalid_argument("call shape beyond the invoker");
    Value result;
    result.kind = resultKind;
    switch (resultKind) {
        case ValueKind::Nothing:
            Dispatch<void>(entry, ints, doubles);
            break;
        case ValueKind::Double:
            result.number = Dispatch<double>(entry, ints, doubles);
            break;
        default: {
            Int w = Dispatch<Int>(entry, ints, doubles);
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
    if (entry == nullptr) throw std::invalid_argument("null entry point");
    return Invoke(entry, arguments, resultKind);
}

}  // namespace vok::host
