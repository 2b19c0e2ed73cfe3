/* Holds the ledger directory's lock as tolvy takes it, flock on the directory and then the
 * record lock on tolvy.lck, for the given seconds, as another node's run or `tolvy-ledger lock` would; writes "held" to standard
 * output once it has it.
 *
 *   hold_lock SECONDS        (in the ledger's directory; built by lock_wait.sh)
 */
#define _GNU_SOURCE  /* F_OFD_SETLKW */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char **argv) {
  struct flock whole = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  int guard, lock;

  if (argc != 2) return 2;
  guard = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (guard < 0 || flock(guard, LOCK_EX) != 0) {
    perror(".");
    return 1;
  }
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
