#pragma once
// When to use the food or the water item, and whether a use worked. Pure logic: the caller
// passes the monotonic time in seconds. Used on the GUI thread only.
//
// A use is decided when the last three readings of a kind are all readable, all at or under
// the user's limit and within 2 of each other. After a use the same kind must rise by 3
// (or reach 100) within 15 s, or the feature is told to stop.
#include <deque>
#include <optional>
#include <string>

#include "food_water/kind.h"

namespace food_water {

// Status texts of sample(); only MSG_STOP begins with "STOP:", which asks the tab to stop.
inline constexpr const char* MSG_DUE = "ค่าต่ำตรงกัน 3 ครั้ง";
inline constexpr const char* MSG_ROSE = "ใช้ไอเท็มแล้ว ค่าเพิ่มขึ้น";
inline constexpr const char* MSG_STOP =
    "STOP: ค่าไม่เพิ่มหลังใช้ไอเท็ม ตรวจปุ่ม/จำนวนไอเท็มก่อนเริ่มใหม่";
inline constexpr const char* MSG_AWAIT_RISE = "รอตรวจว่าเปอร์เซ็นต์เพิ่มขึ้น";
inline constexpr const char* MSG_BLOCKED = "อ่านค่าอยู่ · รอให้โหมดตกปลาหยุดก่อนใช้ไอเท็ม";
inline constexpr const char* MSG_COOLING = "พักระหว่างการใช้ไอเท็ม";
inline constexpr const char* MSG_WATCHING = "กำลังอ่านค่า · ต้องอ่านค่าต่ำตรงกัน 3 ครั้ง";

// Seconds after a use within which the rise must show; fishing is held off as long.
inline constexpr double CHECK_SECONDS = 15.0;

class Consumption {
public:
    // The check of the last use.
    struct Pending {
        Kind kind;
        int value;        // the reading that led to the use
        double deadline;  // monotonic seconds by which the rise must show
    };

    struct Decision {
        std::optional<Kind> kind;  // the item to use now, if any
        std::string message;
    };

    // The last three readable readings of each kind, oldest first; an unreadable reading
    // empties its kind's history. Run control empties them on stop and pause.
    PerKind<std::deque<int>> history;
    std::optional<Pending> pending;
    // Instants in monotonic seconds: no use is decided before `cooldown`; fishing must not
    // start before `block_until`. Both outlive a restart (start copies them).
    double cooldown = 0;
    double block_until = 0;

    // values: the latest reading of each kind, 0..100 or none. limits: the user's limit of
    // each kind. blocked: another feature holds the game. Records no decision: until used()
    // is called, a later sample returns the same kind again while its readings stay low.
    Decision sample(const PerKind<std::optional<int>>& values, double now,
                    const PerKind<int>& limits, bool blocked);

    // The item of `kind` was used at `now` on the reading `value`; `cooldown_seconds` is the user's
    // time between uses, in seconds.
    void used(Kind kind, int value, double now, double cooldown_seconds);
};

}  // namespace food_water
