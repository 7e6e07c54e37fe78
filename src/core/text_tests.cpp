/*
 * Checks typed text character by character after Trim, so surrounding blanks and control
 * characters are allowed.
 */
#include "core/text.h"

namespace tav {

bool IsIntegerText(std::string_view s) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsPositiveIntegerText(std::string_view s) {
  if (!IsIntegerText(s)) return false;
  // Only digits reach this point, so StrToInt can fail only on range; "000" gives false.
  return StrToInt(Trim(s)) != 0;
}

bool IsRealText(std::string_view s) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  int points = 0;
  for (char c : t) {
    if (c == '.') {
      if (++points > 1) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

}  // namespace tav
