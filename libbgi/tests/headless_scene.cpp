/*
 * Draws the test scene on page 1 and then makes that page visible, so the picture reaches the
 * screen through the page flip.
 */
#include "headless_scene.h"

#include <cstdlib>
#include <vector>

#include "bgi/graphics.h"

void draw_scene() {
  // Drawn on the hidden page, then shown: the picture comes from a flip.
  setactivepage(1);
  setbkcolor(BLUE);
  cleardevice();
  setcolor(YELLOW);
  setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
  line(10, 10, 300, 60);
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  circle(60, 120, 40);
  setfillstyle(HATCH_FILL, LIGHTRED);
  fillellipse(160, 120, 50, 30);
  setfillstyle(SOLID_FILL, GREEN);
  bar3d(230, 90, 290, 150, 10, 1);
  int points[] = {20, 220, 60, 170, 100, 220, 20, 220};
  setfillstyle(XHATCH_FILL, CYAN);
  fillpoly(4, points);
  setcolor(WHITE);
  outtextxy(120, 180, "Hello, BGI");
  settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
  outtextxy(120, 200, "Triplex");
  // Sizes the buffer getimage fills with the block at (40,80)-(80,120), which covers part of the
  // circle; XOR_PUT combines that block with what is already at (260,170).
  unsigned size = imagesize(40, 80, 80, 120);
  std::vector<char> block(size);
  getimage(40, 80, 80, 120, block.data());
  putimage(260, 170, block.data(), XOR_PUT);
  putpixel(kSceneMarkX, kSceneMarkY, LIGHTMAGENTA);
  setvisualpage(1);
}
