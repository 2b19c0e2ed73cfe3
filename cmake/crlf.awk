# The file with CR LF line ends, whatever it had: awk -v out=FILE -f cmake/crlf.awk IN
{ sub(/\r$/, ""); printf "%s\r\n", $0 > out }
