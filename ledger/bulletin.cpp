/*
 * Renders a ranking of users as a text screen, either plain or with ANSI colours and bars.
 * renderBulletin writes the title, then hands over to appendPlain or appendAnsi, which share the
 * padding helpers. Ranks are positions in the vector, so the users must arrive already in order,
 * and the first one's messages per call sets the scale of the bars. Names and title go through
 * shownName, which keeps them within their width and free of control bytes.
 */
#include "ledger/bulletin.h"

#include <algorithm>
#include <cmath>

#include "text/ascii_case.h"

namespace tolvy::ledger {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kRankWidth = 5;     // "  1  " up to "999  "
constexpr std::size_t kFigureWidth = 14;  // a blank, then up to "-1.234568E+07"
constexpr std::size_t kPlainNameWidth = kBulletinWidth - kRankWidth - 3 * kFigureWidth;
constexpr std::size_t kBarWidth = 26;
// The bar and the blank before it take the place of the plain form's Calls column. The sizes are
// unsigned, so kBulletinWidth must stay above 60, or the width left for a name wraps to a huge
// value.
constexpr std::size_t kAnsiNameWidth =
    kBulletinWidth - kRankWidth - 2 * kFigureWidth - 1 - kBarWidth;

constexpr char kFullBlock = '\xDB';
constexpr char kHalfBlock = '\xDD';  // the left half

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kTitleColour = "\x1b[1;33m";    // bright yellow
constexpr std::string_view kHeadingColour = "\x1b[0;36m";  // cyan
constexpr std::string_view kRuleColour = "\x1b[0;34m";     // blue
constexpr std::string_view kRankColour = "\x1b[1;37m";     // bright white
constexpr std::string_view kNameColour = "\x1b[1;36m";     // bright cyan
// The leading 0 clears the brightness that a 1 has set; without it the figures after a bright name
// would stay bright.
constexpr std::string_view kFigureColour = "\x1b[0;37m";   // white
constexpr std::string_view kBarColour = "\x1b[1;32m";      // bright green

// Text wider than the column is written whole and pushes the rest of its line along; the test also
// keeps the subtraction from wrapping.
void padRight(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

void padLeft(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

// Rank 7 becomes "7  " and is padded to "  7  "; rank 1000 takes six columns and shifts its line
// by one.
std::string rankText(std::size_t rank) {
  std::string text = std::to_string(rank);
  text += "  ";
  std::string out;
  padLeft(out, text, kRankWidth);
  return out;
}

// The bar of one user, in half cells of the bar's width, the first user's the whole bar.
std::string barOf(double value, double first) {
  // Written as negations so that NaN is turned away along with zero and negative values; nothing
  // is divided by zero.
  if (!(first > 0) || !(value > 0)) return {};
  // A value of 3 against a first of 4 gives 0.75 * 52 = 39 halves: 19 full blocks and a half one.
  // The minimum holds the bar to its 26 cells should a later user exceed the first.
  const double halves = std::min(1.0, value / first) * static_cast<double>(2 * kBarWidth);
  const auto count = static_cast<std::size_t>(std::lround(halves));
  std::string bar(count / 2, kFullBlock);
  if (count % 2 == 1) bar.push_back(kHalfBlock);
  return bar;
}

void appendTitle(std::string& out, std::string_view title, BulletinForm form) {
  const std::string shown = shownName(title, kBulletinWidth - 2, form);
  if (form == BulletinForm::ansi) out += kTitleColour;
  out += "  ";
  out += shown;
  out += kLineEnd;
  if (form == BulletinForm::ansi) {
    out += kRuleColour;
    out += "  ";
    out.append(shown.size(), '\xC4');
  } else {
    out += "  ";
    out.append(shown.size(), '-');
  }
  out += kLineEnd;
  out += kLineEnd;
}

void appendPlain(std::string& out, const std::vector<RankedUser>& users) {
  padRight(out, "Rank ", kRankWidth);
  padRight(out, "Name", kPlainNameWidth);
  padLeft(out, "Msgs/call", kFigureWidth);
  padLeft(out, "Messages", kFigureWidth);
  padLeft(out, "Calls", kFigureWidth);
  out += kLineEnd;
  for (std::size_t i = 0; i < users.size(); ++i) {
    const RankedUser& user = users[i];
    out += rankText(i + 1);
    padRight(out, shownName(user.name, kPlainNameWidth - 1, BulletinForm::plain), kPlainNameWidth);
    padLeft(out, shownFigure(user.figures[messagesPerCall]), kFigureWidth);
    padLeft(out, shownFigure(user.figures[messages]), kFigureWidth);
    padLeft(out, shownFigure(user.figures[calls]), kFigureWidth);
    // No line ends in blanks: the columns are right-aligned to the last figure.
    out += kLineEnd;
  }
}

void appendAnsi(std::string& out, const std::vector<RankedUser>& users) {
  out += kHeadingColour;
  padRight(out, "Rank ", kRankWidth);
  padRight(out, "Name", kAnsiNameWidth);
  padLeft(out, "Msgs/call", kFigureWidth);
  padLeft(out, "Messages", kFigureWidth);
  out += kLineEnd;
  const double first = users.empty() ? 0 : users.front().values[messagesPerCall];
  for (std::size_t i = 0; i < users.size(); ++i) {
    const RankedUser& user = users[i];
    out += kRankColour;
    out += rankText(i + 1);
    out += kNameColour;
    padRight(out, shownName(user.name, kAnsiNameWidth - 1, BulletinForm::ansi), kAnsiNameWidth);
    out += kFigureColour;
    padLeft(out, shownFigure(user.figures[messagesPerCall]), kFigureWidth);
    padLeft(out, shownFigure(user.figures[messages]), kFigureWidth);
    const std::string bar = barOf(user.values[messagesPerCall], first);
    // A share below 1/104 of the first rounds to no halves at all; the line then ends at its last
    // figure, with no trailing blank.
    if (!bar.empty()) {
      out += ' ';
      out += kBarColour;
      out += bar;
    }
    out += kLineEnd;
  }
}

}  // namespace

BulletinForm bulletinFormOf(std::string_view path) {
  constexpr std::string_view kAnsiEnding = ".ans";
  // Without this test a path shorter than four bytes would wrap the offset below, and substr would
  // throw.
  if (path.size() < kAnsiEnding.size()) return BulletinForm::plain;
  const std::string ending = text::lowerAscii(path.substr(path.size() - kAnsiEnding.size()));
  return ending == kAnsiEnding ? BulletinForm::ansi : BulletinForm::plain;
}

std::string shownName(std::string_view name, std::size_t width, BulletinForm form) {
  std::string shown(name.substr(0, width));
  for (char& byte : shown) {
    const auto value = static_cast<unsigned char>(byte);
    // ESC counts as a control byte, so even in the ANSI form a name cannot start a colour sequence
    // of its own.
    const bool control = value < 0x20 || value == 0x7F;
    if (control || (form == BulletinForm::plain && value > 0x7E)) byte = '?';
  }
  return shown;
}

std::string renderBulletin(const std::vector<RankedUser>& users, std::string_view title,
                           BulletinForm form) {
  std::string out;
  // The title's colour sets no background, so this reset clears whatever earlier output left.
  if (form == BulletinForm::ansi) out += kReset;
  appendTitle(out, title, form);
  if (form == BulletinForm::ansi) {
    appendAnsi(out, users);
  } else {
    appendPlain(out, users);
  }
  // The column headings are already written by now, so an empty ranking still shows them above
  // this line.
  if (users.empty()) {
    out += "  No callers yet.";
    out += kLineEnd;
  }
  if (form == BulletinForm::ansi) out += kReset;
  return out;
}

}  // namespace tolvy::ledger
