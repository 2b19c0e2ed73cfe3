/* Holds the ledger directory's lock, the record lock on tolvy.lck that tolvy takes, for the
 * given seconds, as another node's run or `tolvy-ledger lock` would; writes "held" to standard
 * output once it has it.
 *
 *   hold_lock SECONDS        (in the ledger's directory; built by lock_wait.sh)
 */
#define _GNU_SOURCE  /* F_OFD_SETLKW */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char **argv) {
  struct flock whole = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  int lock;

  if (argc != 2) return 2;
  lock = open("tolvy.lck", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0 || fcntl(lock, F_OFD_SETLKW, &whole) != 0) {
    perror("tolvy.lck");
    return 1;
  }
  puts("held");
  fflush(stdout);
  sleep((unsigned)atoi(argv[1]));
  return 0;
}
