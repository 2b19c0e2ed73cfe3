/* The least a durable ledger update can do, for the benchmark to measure tolvy against: hold
 * the directory's lock as tolvy takes it (flock on the directory, then the record lock on
 * tolvy.lck), copy tolvy.dat to tolvy.tmp in transfers of 512 bytes, make the copy reach the
 * disk, close it, remove the ledger, rename the copy in its place and make the
 * directory reach the disk. No update of any line, no screen, no drop file.
 *
 *   durable_floor            (in the ledger's directory; built statically by whole_run.sh)
 */
#define _GNU_SOURCE  /* F_OFD_SETLKW */
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

static int fail(const char *what) {
  perror(what);
  return 1;
}

int main(void) {
  char buffer[512];
  ssize_t got;
  int directory, lock, ledger, copy;
  struct flock whole = {.l_type = F_WRLCK, .l_whence = SEEK_SET};

  directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return fail("open .");
  if (flock(directory, LOCK_EX) != 0) return fail("flock .");
  lock = open("tolvy.lck", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0) return fail("open tolvy.lck");
  if (fcntl(lock, F_OFD_SETLKW, &whole) != 0) return fail("fcntl tolvy.lck");
  ledger = open("tolvy.dat", O_RDONLY | O_CLOEXEC);
  if (ledger < 0) return fail("open tolvy.dat");
  copy = open("tolvy.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (copy < 0) return fail("open tolvy.tmp");
  while ((got = read(ledger, buffer, sizeof buffer)) > 0) {
    if (write(copy, buffer, (size_t)got) != got) return fail("write tolvy.tmp");
  }
  if (got < 0) return fail("read tolvy.dat");
  if (fsync(copy) != 0) return fail("fsync tolvy.tmp");
  if (close(copy) != 0) return fail("close tolvy.tmp");
  close(ledger);
  if (unlink("tolvy.dat") != 0) return fail("unlink tolvy.dat");
  if (rename("tolvy.tmp", "tolvy.dat") != 0) return fail("rename");
  if (fsync(directory) != 0) return fail("fsync .");
  close(lock);
  close(directory);
  return 0;
}
