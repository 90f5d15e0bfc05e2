// The leak checker of the sanitizer build: the desktop's font and style caches are made once
// and kept until the process ends, as they are meant to be.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libfreetype.so\n"
           "leak:libglib-2.0.so\n";
}
