#pragma once
// The ids of the desktop-wide keys: the keys room grabs and dispatches by
// them and reports the ones another app holds; Settings says which are
// taken. Never stored: the portal keeps a person's choice by name.

namespace vellquin::HotKeyIDs {

// The menu key and the showing bar's key.
inline constexpr int menu = 100;
inline constexpr int activeBar = 101;
// The number n (1 to maxNumber) of the showing bar's shortcuts.
inline constexpr int numbersBase = 200;
inline constexpr int maxNumber = 18;
inline constexpr int number(int n) { return numbersBase + n; }
// The arrows, with the numbers' modifiers: the bar before and after.
inline constexpr int previousBar = 300;
inline constexpr int nextBar = 301;

// A number key or an arrow: the keys the numbers' modifiers make.
inline constexpr bool isNumbersKey(int id) {
    return (id > numbersBase && id <= number(maxNumber)) || id == previousBar || id == nextBar;
}

} // namespace vellquin::HotKeyIDs
