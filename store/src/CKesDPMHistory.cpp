/*
 * Converts history actions to and from their names, and brings a date or time in several forms to
 * one UTC form, such as "2027-02-28 09:30" to "2027-02-28T09:30:00Z". A time is first read by
 * fixed positions and then checked against the calendar. On failure the caller's output is left
 * alone.
 */
#include "kesdpm/CKesDPMHistory.h"

#include <cstdio>
#include <ctime>
#include <iterator>

namespace {

// The position is the action's numeric value in both directions, so the order must follow the
// enumeration.
constexpr const char* kActionNames[] = {"new",    "set",  "delete",  "move",
                                        "import", "load", "restore", "prune"};

// The length is tested first, so a caller may ask for digits past the end and get false. `value`
// may have changed even then.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

const char* HistoryActionName(CKesDPMHistoryAction action) {
    return kActionNames[static_cast<int>(action)];
}

bool HistoryActionFromName(std::string_view name, CKesDPMHistoryAction& action) {
    for (std::size_t i = 0; i < std::size(kActionNames); ++i) {
        if (name == kActionNames[i]) {
            action = static_cast<CKesDPMHistoryAction>(i);
            return true;
        }
    }
    return false;
}

bool NormalizeHistoryTime(std::string_view text, std::string& normalized) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' ||
        !Digits(text, 5, 2, month) || text[7] != '-' || !Digits(text, 8, 2, day)) {
        return false;
    }
    std::string_view rest = text.substr(10);
    if (!rest.empty()) {
        if ((rest[0] != 'T' && rest[0] != ' ') || !Digits(rest, 1, 2, hour) || rest.size() < 6 ||
            rest[3] != ':' || !Digits(rest, 4, 2, minute)) {
            return false;
        }
        // Six characters cover separator, hour, colon and minute, as in "T09:30"; only ":SS" and
        // then "Z" may follow.
        rest.remove_prefix(6);
        if (!rest.empty() && rest[0] == ':') {
            if (!Digits(rest, 1, 2, second)) return false;
            rest.remove_prefix(3);
        }
        if (rest == "Z") rest.remove_prefix(1);
        if (!rest.empty()) return false;
    }
    // The calendar decides what a day is: timegm would carry 2027-02-30 into March.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    const std::time_t at = timegm(&parts);
    std::tm back{};
    // Compared with the numbers read, since timegm may rewrite `parts`. 2027-02-30 comes back as
    // 2027-03-02, and 24:00 as 00:00 of the next day, so both are refused.
    if (year < 1970 || at == static_cast<std::time_t>(-1) || gmtime_r(&at, &back) == nullptr ||
        back.tm_year != year - 1900 || back.tm_mon != month - 1 || back.tm_mday != day ||
        back.tm_hour != hour || back.tm_min != minute || back.tm_sec != second) {
        return false;
    }
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute,
                  second);
    normalized = out;
    return true;
}
