# README.TXT for Windows sysops: the README's "On Windows" section as plain text, 7-bit,
# in lines of at most 79 columns, with CR LF line ends. Paragraphs and list items are filled
# anew to that width, fenced blocks are kept as they stand (indented by four), and each row of
# a table becomes its first cell followed by the others, each under its column's heading.
#   awk -v out=README.TXT -v version=1.0 -f cmake/windows-readme.awk README.md
function emit(line) {
  gsub(/\001/, " ", line)
  printf "%s\r\n", line > out
}
function underline(text, mark,    rule) {
  rule = text
  gsub(/./, mark, rule)
  emit(text)
  emit(rule)
}
function plain(line,    done, at, rest, shut, span, link) {
  gsub(/\302\275/, " 1/2", line)  # ENiGMA's half sign
  gsub(/\*\*/, "", line)
  # A code span loses its marks; one with blanks in it is quoted, so that it reads as one,
  # and kept on one line (its blanks are \001 until the line is written).
  done = ""
  while ((at = index(line, "`")) > 0) {
    rest = substr(line, at + 1)
    shut = index(rest, "`")
    if (shut == 0) break
    span = substr(rest, 1, shut - 1)
    if (span ~ / / && span !~ /"/) span = "\"" span "\""
    gsub(/ /, "\001", span)
    done = done substr(line, 1, at - 1) span
    line = substr(rest, shut + 1)
  }
  line = done line
  while (match(line, /\[[^]]*\]\([^)]*\)/)) {
    link = substr(line, RSTART, RLENGTH)
    sub(/\]\(.*/, "", link)
    line = substr(line, 1, RSTART - 1) substr(link, 2) substr(line, RSTART + RLENGTH)
  }
  return line
}
# Fills text into lines of at most 79 columns: the first begins with lead, the rest with as
# many blanks. A run of blanks in the text is kept (the two blanks of a failure report), but
# a line never ends in one.
function fill(lead, text,    words, count, i, line, indent, empty) {
  indent = lead
  gsub(/./, " ", indent)
  count = split(text, words, / /)
  line = lead
  empty = 1
  for (i = 1; i <= count; i++) {
    if (words[i] != "" && !empty && length(line) + 1 + length(words[i]) > 79) {
      sub(/ +$/, "", line)
      emit(line)
      line = indent
      empty = 1
    }
    if (words[i] == "" && empty) continue
    line = empty ? line words[i] : line " " words[i]
    empty = 0
  }
  sub(/ +$/, "", line)
  if (!empty) emit(line)
}
function flush() {
  if (pending != "") fill(pendingLead, plain(pending))
  pending = ""
  pendingLead = ""
}
function row(line,    cells, count, i, cell) {
  count = split(line, cells, /[ ]*\|[ ]*/)
  if (line ~ /^\|[-| ]+\|$/) return
  if (headings == 0) {
    headings = count
    for (i = 2; i < count; i++) heading[i] = cells[i]
    return
  }
  fill("", plain(cells[2]))
  for (i = 3; i < count; i++) fill("    ", heading[i] ": " plain(cells[i]))
}
BEGIN { inside = 0; fenced = 0; pending = ""; headings = 0; comment = 0 }
/^## / {
  if (inside) { flush(); exit }
  if ($0 == "## On Windows") {
    inside = 1
    underline("Tolvy " version " for Windows", "=")
    next
  }
}
!inside { next }
/^```/ { flush(); fenced = !fenced; next }
fenced { emit("    " $0); next }
comment { if ($0 ~ /-->/) comment = 0; next }
/^<!--/ { flush(); if ($0 !~ /-->/) comment = 1; next }
/^\|/ { flush(); row($0); next }
{ headings = 0 }
/^### / { flush(); underline(plain(substr($0, 5)), "-"); next }
/^$/ { flush(); emit(""); next }
/^(- |[0-9]+\. )/ {
  flush()
  match($0, /^(- |[0-9]+\. )/)
  pendingLead = substr($0, 1, RLENGTH)
  pending = substr($0, RLENGTH + 1)
  next
}
{
  text = $0
  sub(/^ +/, "", text)
  pending = pending == "" ? text : pending " " text
}
END { flush() }
