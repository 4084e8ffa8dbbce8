/* The whole program of the test executables: an entry point that never returns. The tests only
 * read these files; nothing runs them. */
void start(void) {
  for (;;) {
  }
}
