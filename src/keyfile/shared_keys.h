// The window's own settings that the commands read too (from the window's
// settings file, without the toolkit): each key once, as the section and
// the name it has there.
#pragma once

#include <string_view>

namespace tirvane {

struct SettingKey {
  std::string_view section;
  std::string_view name;
};

// File > Station Location...: the place --position, --passes and the
// recorder's SiDS reports take where conf.ini gives none.
inline constexpr SettingKey kStationLocationKey{"orbit", "location"};

}  // namespace tirvane
