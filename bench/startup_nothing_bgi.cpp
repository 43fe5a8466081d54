// Linked as startup_first_frame_bgi is, but ends at once: the cost of
// starting a libbgi program at all, beside which headless_bench's first
// frame is read.
#include <bgi/graphics.h>

int main(int argc, char**) {
    if (argc > 99) initwindow(200, 200, "never");  // keeps the library's code linked in
    return 3;
}
