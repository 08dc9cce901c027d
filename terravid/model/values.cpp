#include "terravid/model/values.hpp"

#include "terravid/base/numbers.hpp"
#include "terravid/base/text.hpp"
#include "terravid/model/code_tables.hpp"

namespace terravid {

std::string ha(Area m2) {
  if (!m2) return "—";
  return format_fixed_bounded(*m2 / 10000.0, 4, MAX_REAL_AREA / 10000.0);
}

std::pair<std::string, std::string> uzytek_symbol(const std::optional<std::string_view>& ofu,
                                                  const std::optional<std::string_view>& ozu,
                                                  const std::optional<std::string_view>& ozk) {
  std::string_view f = ofu ? strip(*ofu) : std::string_view{};
  std::string_view z = ozu ? strip(*ozu) : std::string_view{};
  std::string_view cls = ozk ? strip(*ozk) : std::string_view{};
  // Built-up, wooded or water land on another soil: "Br-RV".
  if (!f.empty() && !z.empty() && f != z)
    return {std::string(f) + "-" + std::string(z) + std::string(cls), std::string(f)};
  std::string base(f.empty() ? z : f);
  if (!cls.empty()) return {base + std::string(cls), base};
  return {base.empty() ? "—" : base, base};
}

std::string uzytek_opis(const std::optional<std::string_view>& base) {
  if (!base) return {};
  const std::string* d = UZYTEK_OPIS.find(std::string(*base));
  return d ? *d : std::string();
}

}  // namespace terravid
