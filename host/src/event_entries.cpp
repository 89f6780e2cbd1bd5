// The generated event entry points: for every token, five functions taking
// 0 to 4 Integer arguments after the instance. They are plain functions with
// the default C calling convention (cdecl on 32-bit Windows, System V on
// x86-64), the convention the plug-ins call them with.
#include "event_entries.h"

#include <array>
#include <utility>

namespace vok::host {

namespace {
template <intptr_t Token>
int32_t Entry0(VokObject instance) {
    return DeliverEvent(Token, instance, nullptr, 0);
}
template <intptr_t Token>
int32_t Entry1(VokObject instance, int32_t a1) {
    const int32_t arguments[] = {a1};
    return DeliverEvent(Token, instance, arguments, 1);
}
template <intptr_t Token>
int32_t Entry2(VokObject instance, int32_t a1, int32_t a2) {
    const int32_t arguments[] = {a1, a2};
    return DeliverEvent(Token, instance, arguments, 2);
}
template <intptr_t Token>
int32_t Entry3(VokObject instance, int32_t a1, int32_t a2, int32_t a3) {
    const int32_t arguments[] = {a1, a2, a3};
    return DeliverEvent(Token, instance, arguments, 3);
}
template <intptr_t Token>
int32_t Entry4(VokObject instance, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
    const int32_t arguments[] = {a1, a2, a3, a4};
    return DeliverEvent(Token, instance, arguments, 4);
}

// The entry points of one token, by argument count.
struct TokenEntries {
    int32_t (*arity0)(VokObject);
    int32_t (*arity1)(VokObject, int32_t);
    int32_t (*arity2)(VokObject, int32_t, int32_t);
    int32_t (*arity3)(VokObject, int32_t, int32_t, int32_t);
    int32_t (*arity4)(VokObject, int32_t, int32_t, int32_t, int32_t);
};

// Index i holds token i + 1.
template <size_t... I>
constexpr std::array<TokenEntries, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
    return {{{&Entry0<I + 1>, &Entry1<I + 1>, &Entry2<I + 1>, &Entry3<I + 1>, &Entry4<I + 1>}...}};
}

constexpr auto kTable = MakeTable(std::make_index_sequence<kMaxEventToken>());
}  // namespace

void *EventEntry(intptr_t token, size_t arity) {
    if (token < 1 || token > kMaxEventToken) return nullptr;
    const TokenEntries &e = kTable[static_cast<size_t>(token - 1)];
    switch (arity) {
        case 0:
            return reinterpret_cast<void *>(e.arity0);
        case 1:
            return reinterpret_cast<void *>(e.arity1);
        case 2:
            return reinterpret_cast<void *>(e.arity2);
        case 3:
            return reinterpret_cast<void *>(e.arity3);
        case 4:
            return reinterpret_cast<void *>(e.arity4);
        default:
            return nullptr;
    }
}

}  // namespace vok::host
