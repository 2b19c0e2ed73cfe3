#include "text/dos_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace tolvy::text {
namespace {

// Each name must stay a DOS name tolvy's rules keep as it is, or its copy cannot be found.
TEST(PrivateCopyName, IsAnEightThreeNameOfNineDrawnCharacters) {
  EXPECT_EQ(privateCopyName(0), "TV000000.000");
  EXPECT_EQ(privateCopyName(35), "TVZ00000.000");
  EXPECT_EQ(privateCopyName(36), "TV010000.000");
  std::set<std::string> names;
  for (const std::uint64_t draw : {std::uint64_t{0}, std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
    const std::string name = privateCopyName(draw);
    EXPECT_EQ(dosNamePart(name), name) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 3u);
}

}  // namespace
}  // namespace tolvy::text
