/*
 * Builds two tables of expectations for text files, one from bytes to lines and one from lines to
 * bytes. Each table is built on the first call of its function and handed out by reference from
 * then on. The entries share two helper constants for a NUL and for the end-of-file mark, joined
 * to other text so that no byte is lost.
 */
#include "tests/support/text_file_cases.h"

namespace tolvy::testing {
namespace {

// The pieces are strings with a length of their own, so one that holds a NUL is joined whole.
std::string bytes(std::initializer_list<std::string> pieces) {
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  return joined;
}

// Made by count and character: the literal "\0" turned into a string would stop at its first byte
// and be empty.
const std::string kNul(1, '\0');
const std::string kMark = "\x1A";

}  // namespace

const std::vector<ReadCase>& readCases() {
  // A carriage return ends a line and takes one line feed directly after it; any other line feed
  // is data. So A CR LF LF B gives "A" and then LF B. Lengths near 512 put the byte in question on
  // a buffer edge: 511 bytes and the carriage return fill 512, and the line feed arrives with the
  // next refill. A NUL left after the last line end still yields one empty line, while an
  // end-of-file mark there yields none.
  static const std::vector<ReadCase> cases{
      {"empty file", "", {}},
      {"end-of-file mark first", bytes({kMark, "A\r\n"}), {}},
      {"no final line end", "A\r\nB", {"A", "B"}},
      {"carriage return alone is an empty line", "A\r\r\nB\r\n", {"A", "", "B"}},
      {"line feed inside a line", "A\nB\r\n", {"A\nB"}},
      {"one line feed goes with the carriage return", "A\r\n\nB\r\n", {"A", "\nB"}},
      {"carriage return after a line feed", "A\n\rB\r\n", {"A\n\rB"}},
      {"lines ended by line feeds alone", "one\ntwo\nthree\n", {"one\ntwo\nthree\n"}},
      {"NUL left out", bytes({"A", kNul, "B\r\n", kNul}), {"AB", ""}},
      {"end-of-file mark ends the data", bytes({"A", kMark, "B\r\n"}), {"A"}},
      {"last byte a carriage return", "A\r", {"A"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"600-byte line", std::string(600, 'x') + "\r\nend", {std::string(600, 'x'), "end"}},
      {"line feed comes with the next refill",
       std::string(511, 'y') + "\r\nnext\r\n",
       {std::string(511, 'y'), "next"}},
      {"byte after a carriage return put back across a refill",
       std::string(511, 'y') + "\rZ\r\n",
       {std::string(511, 'y'), "Z"}},
      {"end-of-file mark in the second buffer",
       std::string(600, 'w') + "\r\nX" + kMark + "tail",
       {std::string(600, 'w'), "X"}},
      {"longest line", std::string(32766, 'L') + "\r\n", {std::string(32766, 'L')}},
      {"NUL and line feed where a run of plain bytes meets the buffer edge",
       std::string(510, 'a') + kNul + "b\nc\r\ntail",
       {std::string(510, 'a') + "b\nc", "tail"}},
      {"tabs, other control bytes and bytes from 80h up are plain bytes",
       "\tname\x01\x1F\x7F\x80\xFF\xE9 blank after them all\r\n",
       {"\tname\x01\x1F\x7F\x80\xFF\xE9 blank after them all"}},
      {"bytes with rules at any place in a run of plain bytes",
       bytes({"12345678abcdefg\r\n", "12345678abc\ndefgh", kNul, "ijkl\r\n", "1234567", kMark}),
       {"12345678abcdefg", "12345678abc\ndefghijkl", "1234567"}},
      {"end-of-file mark right after a full buffer",
       std::string(512, 'm') + kMark + "z\r\n",
       {std::string(512, 'm')}},
  };
  return cases;
}

const std::vector<WriteCase>& writeCases() {
  // Each line gains CR LF and is otherwise unchanged, so no lines give an empty file and one empty
  // line gives two bytes. With 511 bytes the carriage return is byte 512 and the line feed falls
  // into the next write-out. Two lines of 700 make 1404 bytes: two full buffers of 512 and a rest
  // of 380.
  static const std::vector<WriteCase> cases{
      {"nothing written", {}, ""},
      {"empty text", {""}, "\r\n"},
      {"two lines", {"A", "B"}, "A\r\nB\r\n"},
      {"bytes as they are",
       {std::string("A\nB") + kNul + kMark + "\xFF"},
       std::string("A\nB") + kNul + kMark + "\xFF\r\n"},
      {"600-byte line", {std::string(600, 'x')}, std::string(600, 'x') + "\r\n"},
      {"line end split by a write-out",
       {std::string(511, 'z'), "B"},
       std::string(511, 'z') + "\r\nB\r\n"},
      {"three write-outs",
       {std::string(700, 'p'), std::string(700, 'q')},
       std::string(700, 'p') + "\r\n" + std::string(700, 'q') + "\r\n"},
  };
  return cases;
}

}  // namespace tolvy::testing
