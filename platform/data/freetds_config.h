#pragma once
// The servers FreeTDS's configuration names (the sections of freetds.conf) and the hosts
// they live on.
#include <string>
#include <string_view>
#include <vector>

namespace pelmaris::data {

struct FreeTdsServers {
  std::vector<std::u16string> names;  // section names in file order, "global" left out
  std::vector<std::string> hosts;     // the sections' "host" values
};

// Reads freetds.conf text: "[name]" starts a section, "key = value" lines follow, lines
// starting with ";" or "#" are comments. Key names ignore case and blanks ("Host").
FreeTdsServers ParseFreeTdsConfig(std::string_view text);

// The configuration FreeTDS reads: the file $FREETDSCONF names, else ~/.freetds.conf and then
// /etc/freetds/freetds.conf. A missing file adds nothing.
FreeTdsServers ReadFreeTdsConfig();

}  // namespace pelmaris::data
