#pragma once
// What crosses with each host function's call, as host_functions.inc's answer and roles
// columns say: one table for whoever records or answers the calls (the trace writer, the
// replaying host), by ordinal or by the function's name. Needs none of the host's types.
#include <cstddef>
#include <cstdint>

namespace host::roles {

enum class Kind : uint8_t {
    number, address, text, table, block, textOut, textInOut, bytes, bytesOut, inOut, numberOut, tail,
};
enum class RoomKind : uint8_t { none, fixed, bytesGiven, charsGiven, lengthOf, items, dialogData };
enum class Answer : uint8_t { nothing, number, address, table, text, cell, controlData, handlerLink };

// The room of a buffer, from the call's other arguments (`first`, `second`: their positions).
struct Room {
    RoomKind kind = RoomKind::none;
    uint8_t first = 0, second = 0;
    uint16_t bytes = 0;
};

struct Role {
    Kind kind = Kind::number;
    Room room{};
    bool cells = false;  // a tail whose number cells the host fills
};

inline constexpr std::size_t roleRoom = 10;

struct Function {
    uint16_t ordinal = 0;
    const char* name = "";
    Answer answer = Answer::nothing;
    bool ownArguments = false;  // reads and fills nothing but its arguments
    uint8_t cellWidth = 0;      // an answer of kind cell: the width of the number it points at
    uint8_t roleCount = 0;
    Role roles[roleRoom] = {};
    uint8_t argumentCount = 0;  // the arguments column's count, which the roles must match

    // The role of argument `i`: past the roles given, the tail's (a variadic function's).
    constexpr const Role* role(std::size_t i) const {
        if (i < roleCount && roles[i].kind != Kind::tail) return &roles[i];
        if (roleCount > 0 && roles[roleCount - 1].kind == Kind::tail && i + 1 >= roleCount) return &roles[roleCount - 1];
        return nullptr;
    }
};

// The words of the two columns.
namespace answer_words {
inline constexpr Answer nothing = Answer::nothing, number = Answer::number, address = Answer::address,
                        table = Answer::table, text = Answer::text, cell = Answer::cell,
                        controlData = Answer::controlData, handlerLink = Answer::handlerLink;
struct OwnArguments {};
inline constexpr OwnArguments ownArguments{};
}  // namespace answer_words

namespace role_words {
inline constexpr Role number{Kind::number}, address{Kind::address}, text{Kind::text}, table{Kind::table},
    block{Kind::block};
constexpr Room fixed(uint16_t n) { return {RoomKind::fixed, 0, 0, n}; }
constexpr Room bytesGiven(uint8_t k) { return {RoomKind::bytesGiven, k}; }
constexpr Room charsGiven(uint8_t k) { return {RoomKind::charsGiven, k}; }
constexpr Room lengthOf(uint8_t k) { return {RoomKind::lengthOf, k}; }
constexpr Room items(uint8_t size, uint8_t count) { return {RoomKind::items, size, count}; }
constexpr Room dialogData(uint8_t k) { return {RoomKind::dialogData, k}; }
constexpr Role textOut(Room r) { return {Kind::textOut, r}; }
constexpr Role textInOut(Room r) { return {Kind::textInOut, r}; }
constexpr Role bytes(Room r) { return {Kind::bytes, r}; }
constexpr Role bytesOut(Room r) { return {Kind::bytesOut, r}; }
constexpr Role inOut(Room r) { return {Kind::inOut, r}; }
constexpr Role numberOut(uint16_t size) { return {Kind::numberOut, fixed(size)}; }
struct Tail {
    bool cells;
};
inline constexpr Tail texts{false}, textsAndCells{true};
constexpr Role tail(Tail t) { return {Kind::tail, {}, t.cells}; }
}  // namespace role_words

struct AnswerOf {
    Answer answer;
    bool ownArguments = false;
};
constexpr AnswerOf answerOf(Answer a) { return {a}; }
constexpr AnswerOf answerOf(Answer a, answer_words::OwnArguments) { return {a, true}; }

struct RoleList {
    uint8_t count = 0;
    Role roles[roleRoom] = {};
};
template <class... R>
constexpr RoleList roleList(R... r) {
    static_assert(sizeof...(R) <= roleRoom);
    return {static_cast<uint8_t>(sizeof...(R)), {r...}};
}

// The count of names in an arguments column as written: "(a, b)" 2, "()" 0.
constexpr uint8_t countOf(const char* column) {
    uint8_t commas = 0;
    bool any = false;
    for (const char* p = column; *p; ++p) {
        if (*p == ',') ++commas;
        else if (*p != '(' && *p != ')' && *p != ' ') any = true;
    }
    return any ? static_cast<uint8_t>(commas + 1) : 0;
}
// The width a cell's result type points at: "int16_t*" 2, the others 4.
constexpr uint8_t cellWidthOf(const char* type) {
    return type[0] == 'i' && type[1] == 'n' && type[2] == 't' && type[3] == '1' && type[4] == '6' ? 2 : 4;
}

constexpr Function function(uint16_t ordinal, const char* name, const char* result, const char* arguments,
                            AnswerOf answer, RoleList roles) {
    Function f{ordinal, name, answer.answer, answer.ownArguments, 0, roles.count, {}, countOf(arguments)};
    if (answer.answer == Answer::cell) f.cellWidth = cellWidthOf(result);
    for (std::size_t i = 0; i < roles.count; ++i) f.roles[i] = roles.roles[i];
    return f;
}

#define HOST_FN(kind, ordinal, name, result, params, args, answer, roles)                            \
    function(ordinal, #name, #result, #args, [] { using namespace answer_words; return answerOf answer; }(), \
             [] { using namespace role_words; return roleList roles; }()),
inline constexpr Function functions[] = {
#include "host_functions.inc"
};

// The functions by name, their ordinals as values: `Ordinal::openTable` is 52256.
#define HOST_FN(kind, ordinal, name, ...) name = ordinal,
enum class Ordinal : uint16_t {
#include "host_functions.inc"
};

inline constexpr std::size_t functionCount = sizeof functions / sizeof functions[0];
static_assert(functionCount == 106, "the host interface has 106 entry points");

constexpr bool rolesMatchArguments() {
    for (const Function& f : functions) {
        const bool variadicTail = f.roleCount > 0 && f.roles[f.roleCount - 1].kind == Kind::tail;
        if (f.roleCount != f.argumentCount + (variadicTail ? 1 : 0)) return false;
    }
    return true;
}
static_assert(rolesMatchArguments(), "every argument of a host function has its role, a variadic tail one more");

// The function of an ordinal; null for none of the list (a call through an address).
constexpr const Function* find(uint16_t ordinal) {
    for (const Function& f : functions)
        if (f.ordinal == ordinal) return &f;
    return nullptr;
}
constexpr const Function* find(Ordinal ordinal) { return find(static_cast<uint16_t>(ordinal)); }

}  // namespace host::roles
