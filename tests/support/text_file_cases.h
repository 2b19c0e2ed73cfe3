#pragma once

// Byte sequences and the lines read from them, and lines and the bytes written for them:
// one table for the fake host and for the real one, so that the two cannot drift apart.

#include <string>
#include <vector>

namespace tolvy::testing {

struct ReadCase {
  std::string title;
  std::string bytes;               // the file on disk
  std::vector<std::string> lines;  // every line read before the end test is true
};

struct WriteCase {
  std::string title;
  std::vector<std::string> lines;  // written one by one, then the channel is closed
  std::string bytes;               // the file on disk afterwards
};

const std::vector<ReadCase>& readCases();
const std::vector<WriteCase>& writeCases();

}  // namespace tolvy::testing
