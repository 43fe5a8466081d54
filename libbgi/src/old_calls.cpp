// Calls that programs written for DOS still make: driver and font
// registration, the graphics buffer, and the DOS compilers' random numbers.
#include <stdlib.h>
#include <time.h>

#include "bgi/graphics.h"

// Drivers and fonts are built in; these stand where programs link them.
void CGA_driver(void) {}
void EGAVGA_driver(void) {}
void IBM8514_driver(void) {}
void Herc_driver(void) {}
void ATT_driver(void) {}
void PC3270_driver(void) {}
void triplex_font(void) {}
void small_font(void) {}
void sansserif_font(void) {}
void gothic_font(void) {}

int registerbgidriver(void (*)(void)) { return VGA; }
int registerbgifont(void (*)(void)) { return DEFAULT_FONT; }
int installuserdriver(const char*, int (*)(void)) { return DETECT; }
int installuserfont(const char*) { return DEFAULT_FONT; }

namespace {
unsigned graph_buffer_size = 4096;
}

unsigned setgraphbufsize(unsigned bufsize) {
    unsigned previous = graph_buffer_size;
    graph_buffer_size = bufsize;
    return previous;
}

// rand() % 0 would divide by zero.
int BGI__random(int n) { return n > 0 ? rand() % n : 0; }

void randomize(void) { srand(static_cast<unsigned>(time(nullptr))); }
