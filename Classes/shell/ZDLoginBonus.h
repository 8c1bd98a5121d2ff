#pragma once
// The consecutive-login bonus rules: which basic (repeating) and extra
// (one-time) bonuses of the tuning table are due at the server's login-day
// count. The user-data dictionary "login_bonus_received" remembers, per
// bonus ("100" to "104" basic, "1000" to "1050" extra), the count at which
// it was last given.
#include <string>
#include <vector>

struct zdsh_LoginBonusData {
  bool isBasic = false;
  bool isExtra = false;
  int days = 0;  // interval of a basic bonus, login day of an extra one
  std::string itemId;
  int amount = 0;
};

// The rewards due at loginDays, basic bonuses first; records them in
// "login_bonus_received" (not saved: the caller saves).
std::vector<zdsh_LoginBonusData> zdsh_checkLoginBonus(int loginDays);
