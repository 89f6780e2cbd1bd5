// The leak checker of the sanitizer build, told about the C library's own
// leak: glibc's newlocale keeps a copy of LOCPATH that it never frees, once
// per call while LOCPATH is set, as vok demo sets it for its localised
// calendar. Read by the sanitizer runtime at start-up; the list of
// suppressions used is not printed, so stderr carries only vok's own lines.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__lsan_default_suppressions() { return "leak:argz_add_sep\n"; }
extern "C" const char *__lsan_default_options() { return "print_suppressions=0"; }
#endif
