/*
 * Formats ranked users as text in two ways, keeping the order they arrive in. The table is built
 * in two passes, since each column's width depends on every row: the first measures, the second
 * writes. The JSON needs no measuring and is written in one pass. Both take figures from the
 * ledger's number text rather than from the parsed doubles, so no digit is changed by rounding.
 */
#include "ledger/list_output.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "ledger/bulletin.h"
#include "text/terminal_sequences.h"

namespace tolvy::ledger {
namespace {

constexpr std::size_t kTableWidth = 79;
constexpr std::array<std::string_view, kFigureCount> kFigureHeadings{"Msgs/call", "Calls/msg",
                                                                     "Messages", "Calls"};
constexpr std::array<std::string_view, kFigureCount> kJsonKeys{"messagesPerCall", "callsPerMessage",
                                                               "messages", "calls"};

// Fills with blanks but never cuts: text wider than the column comes out whole, so names have to
// be shortened before they get here.
void pad(std::string& out, std::string_view text, std::size_t width, bool right) {
  const std::size_t fill = text.size() < width ? width - text.size() : 0;
  if (right) out.append(fill, ' ');
  out += text;
  if (!right) out.append(fill, ' ');
}

void appendJsonName(std::string& out, std::string_view name) {
  constexpr std::string_view kHex = "0123456789abcdef";
  out += '"';
  for (const char byte : name) {
    const auto value = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      // Quote and backslash would end or alter the JSON string, so each gets a backslash in front.
      out += '\\';
      out += byte;
    } else if (value < 0x20 || value == 0x7F) {
      out += "\\u00";
      out += kHex[value >> 4];
      out += kHex[value & 0xF];
    } else if (value > 0x7F) {
      out += text::glyphOf(value);
    } else {
      out += byte;
    }
  }
  out += '"';
}

}  // namespace

std::string listTable(const std::vector<RankedUser>& users) {
  // Every column as wide as its widest entry; the name takes what is left.
  std::size_t rankWidth = std::string_view("Rank").size();
  rankWidth = std::max(rankWidth, std::to_string(users.size()).size());
  std::array<std::size_t, kFigureCount> figureWidths{};
  std::size_t nameWidth = std::string_view("Name").size();
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    figureWidths[figure] = kFigureHeadings[figure].size();
  }
  for (const RankedUser& user : users) {
    nameWidth = std::max(nameWidth, user.name.size());
    for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
      figureWidths[figure] =
          std::max(figureWidths[figure], shownFigure(user.figures[figure]).size());
    }
  }
  // Adds up all but the name: the rank, then each figure with the blank before it. With columns no
  // wider than their headings that is 4 + 10 + 10 + 9 + 6 = 39, and taking off the blank before
  // the name leaves 79 - 39 - 1 = 39 columns for it.
  std::size_t fixed = rankWidth;
  for (const std::size_t width : figureWidths) fixed += width + 1;
  nameWidth = std::min(nameWidth, kTableWidth - fixed - 1);

  std::string out;
  pad(out, "Rank", rankWidth, false);
  out += ' ';
  pad(out, "Name", nameWidth, false);
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    out += ' ';
    pad(out, kFigureHeadings[figure], figureWidths[figure], true);
  }
  out += '\n';
  for (std::size_t i = 0; i < users.size(); ++i) {
    const RankedUser& user = users[i];
    pad(out, std::to_string(i + 1), rankWidth, true);
    out += ' ';
    // The ANSI form is asked for because the plain one would show every byte above 7Eh as "?".
    pad(out, shownName(user.name, nameWidth, BulletinForm::ansi), nameWidth, false);
    for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
      out += ' ';
      pad(out, shownFigure(user.figures[figure]), figureWidths[figure], true);
    }
    out += '\n';
  }
  return out;
}

std::string listJson(const std::vector<RankedUser>& users) {
  std::string out = "[";
  for (std::size_t i = 0; i < users.size(); ++i) {
    const RankedUser& user = users[i];
    // The comma goes before each object but the first, so none trails the last one; with no users
    // the result is "[]" and a line feed.
    out += i == 0 ? "\n  {\"name\": " : ",\n  {\"name\": ";
    appendJsonName(out, user.name);
    for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
      out += ", \"";
      out += kJsonKeys[figure];
      out += "\": ";
      out += jsonNumber(user.figures[figure]);
    }
    out += '}';
  }
  out += users.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace tolvy::ledger
