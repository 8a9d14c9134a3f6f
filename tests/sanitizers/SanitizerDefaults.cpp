// Run-time options of the sanitizer build, compiled into each of its programs; the sanitizer runtimes
// ask for them at start-up, and ASAN_OPTIONS and UBSAN_OPTIONS still override them. Every finding
// stops the program with an error, a leak or undefined behaviour included; the suppressions beside
// this file name the framework's harmless findings, each with its reason.

extern "C"
{
const char* __asan_default_options();
const char* __ubsan_default_options();

const char* __asan_default_options()
{
    return "detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1";
}

const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" KORVANE_SANITIZER_SUPPRESSIONS "/ubsan.supp";
}
}
