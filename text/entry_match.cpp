#include "text/entry_match.h"

#include "text/ascii_case.h"
#include "text/dos_name.h"

namespace tolvy::text {
namespace {

bool upperCasedIs(std::string_view name, std::string_view component) {
  if (name.size() != component.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (upperAscii(name[i]) != component[i]) return false;
  }
  return true;
}

// A name's short form begins with its first letter upper-cased, so most names need no short
// form worked out to be passed over.
bool shortFormIs(std::string_view name, std::string_view component) {
  if (name.empty() || upperAscii(name.front()) != component.front()) return false;
  return dosNamePart(name) == component;
}

}  // namespace

EntryMatch::EntryMatch(std::string_view component)
    : component_(component),
      valid_(!component.empty() && component != "." && component != ".." &&
             component.find('\0') == std::string_view::npos) {}

void EntryMatch::offer(std::string_view name, std::string_view shortName) {
  const std::size_t position = offered_++;
  if (settled()) return;
  if (name == component_) {
    exact_ = true;
    upperCased_ = Pick{position, std::string(name)};
    return;
  }
  if (upperCasedIs(name, component_)) {
    if (!upperCased_ || name < upperCased_->name) upperCased_ = Pick{position, std::string(name)};
    return;
  }
  // Once an entry matches upper-cased, no short form can be the pick.
  if (upperCased_) return;
  if (shortFormIs(name, component_) ||
      (!shortName.empty() && upperCasedIs(shortName, component_))) {
    ++shortForms_;
    shortForm_ = Pick{position, std::string(name)};
  }
}

std::optional<EntryMatch::Pick> EntryMatch::picked() const {
  if (upperCased_) return upperCased_;
  if (shortForms_ == 1) return shortForm_;
  return std::nullopt;
}

}  // namespace tolvy::text
