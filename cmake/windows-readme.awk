# README.TXT for Windows sysops: the README's "On Windows" section as plain text, 7-bit,
# with CR LF line ends.
#   awk -v out=README.TXT -v version=1.0 -f cmake/windows-readme.awk README.md
function emit(line) { printf "%s\r\n", line > out }
function underline(text, mark,    rule) {
  rule = text
  gsub(/./, mark, rule)
  emit(text)
  emit(rule)
}
function plain(line) {
  gsub(/\302\275/, " 1/2", line)  # ENiGMA's half sign
  gsub(/\*\*/, "", line)
  gsub(/`/, "", line)
  return line
}
BEGIN { inside = 0; fenced = 0 }
/^## / {
  if (inside) exit
  if ($0 == "## On Windows") {
    inside = 1
    underline("Tolvy " version " for Windows", "=")
    next
  }
}
!inside { next }
/^```/ { fenced = !fenced; next }
fenced { emit("    " $0); next }
/^### / { underline(plain(substr($0, 5)), "-"); next }
{ emit(plain($0)) }
