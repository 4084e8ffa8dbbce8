// Gives a fuzz target its seed corpus when it is run without one.
//
// Each target's CMake rule copies seed inputs (the test fixtures of its format) into a corpus
// folder in the build tree and names it in TAVOBJ_FUZZ_CORPUS. A run that names no corpus of its
// own (`make fuzz`) then starts from well-formed files instead of from nothing, and the new inputs
// that libFuzzer keeps go to that build folder, not to the source tree.
#ifndef TAVOBJ_FUZZ_SEED_CORPUS_H_
#define TAVOBJ_FUZZ_SEED_CORPUS_H_

#include <cstring>

#define TAVOBJ_FUZZ_SEED_CORPUS()                                                   \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {                    \
    for (int i = 1; i < *argc; ++i) {                                               \
      if ((*argv)[i][0] != '-') return 0; /* a corpus was named */                  \
    }                                                                               \
    static char** with_corpus = new char*[*argc + 2];                               \
    std::memcpy(with_corpus, *argv, sizeof(char*) * *argc);                         \
    with_corpus[*argc] = const_cast<char*>(TAVOBJ_FUZZ_CORPUS);                     \
    with_corpus[*argc + 1] = nullptr;                                               \
    ++*argc;                                                                        \
    *argv = with_corpus;                                                            \
    return 0;                                                                       \
  }

#endif  // TAVOBJ_FUZZ_SEED_CORPUS_H_
