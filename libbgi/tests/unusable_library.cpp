// A shared library with the soname of one we open on first use but none of
// its calls: what a broken install or a foreign version looks like to us.
extern "C" int orva_unusable_library() { return 0; }
