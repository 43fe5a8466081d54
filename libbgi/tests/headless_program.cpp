// A BGI program the headless tests run as a child process, in one of a few
// ways a real program behaves. It writes what it reads to standard output.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "bgi/graphics.h"
#include "headless_scene.h"

namespace {

// The scene, then a key: the frame at that wait is the scene.
int scene() {
  if (initwindow(kSceneWidth, kSceneHeight, "headless scene") < 0) return 10;
  draw_scene();
  getch();
  closegraph();
  return 0;
}

// Keys until 'q', each printed; then a click, waited for the way classic
// programs do (polling with a delay), and its position printed.
int keys() {
  if (initwindow(200, 100, "headless keys") < 0) return 10;
  for (;;) {
    int c = getch();
    if (c == 'q') break;
    if (c == 0) {
      std::printf("special %d\n", getch());
    } else {
      std::printf("key %d\n", c);
    }
  }
  while (!ismouseclick(WM_LBUTTONDOWN)) delay(10);
  int x, y;
  getmouseclick(WM_LBUTTONDOWN, x, y);
  std::printf("click %d %d\n", x, y);
  closegraph();
  return 0;
}

// Polls held keys the way games do, once a turn, until Escape.
int held() {
  if (initwindow(100, 100, "headless held keys") < 0) return 10;
  while (!(GetAsyncKeyState(VK_ESCAPE) & 0x8000)) {
    if (GetAsyncKeyState(VK_LEFT) & 0x8000) std::printf("left\n");
    if (GetAsyncKeyState(VK_RIGHT) & 0x8000) std::printf("right\n");
    delay(1);
  }
  closegraph();
  return 0;
}

// Flips pages as fast as it can until a key, polling with kbhit alone; then
// prints how many pictures it showed.
int busy() {
  if (initwindow(32, 32, "headless busy", 0, 0, true) < 0) return 10;
  int shown = 0;
  while (!kbhit()) {
    setfillstyle(SOLID_FILL, shown % 2 ? RED : GREEN);
    bar(0, 0, 32, 32);
    swapbuffers();
    ++shown;
  }
  std::printf("shown %d, key %d\n", shown, getch());
  closegraph();
  return 0;
}

// Runs until stopped from outside.
int endless() {
  if (initwindow(100, 100, "headless loop") < 0) return 10;
  for (int i = 0;; ++i) {
    putpixel(i % 100, 50, WHITE);
    delay(5);
  }
}

// Four flips of two pages with no pause between them, the middle two showing
// the same picture; then a pause, a fifth picture and closegraph.
int flips() {
  if (initwindow(64, 48, "headless flips", 0, 0, true) < 0) return 10;
  const int colours[] = {RED, GREEN, GREEN, BLUE};
  for (int colour : colours) {
    setfillstyle(SOLID_FILL, colour);
    bar(0, 0, 64, 48);
    swapbuffers();
  }
  delay(1);
  setfillstyle(SOLID_FILL, WHITE);
  bar(0, 0, 64, 48);
  swapbuffers();
  closegraph();
  return 0;
}

// Two windows, each with its own colour, shown for one delay.
int two() {
  int first = initwindow(40, 30, "headless first");
  int second = initwindow(50, 20, "headless second");
  if (first < 0 || second < 0) return 10;
  setcurrentwindow(first);
  setbkcolor(RED);
  cleardevice();
  setcurrentwindow(second);
  setbkcolor(GREEN);
  cleardevice();
  delay(1);
  closegraph(-2);
  return 0;
}

// The libraries only windows, text and pictures need that are mapped now.
void print_mapped(const char* after) {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> mapped;
  for (std::string line; std::getline(maps, line);)
    for (const char* name :
         {"libX11", "libXext", "libxcb", "libfreetype", "libfontconfig", "libpng", "libjpeg", "libgif"})
      if (line.find(std::string("/") + name) != std::string::npos) mapped.insert(name);
  std::printf("%s:", after);
  for (const std::string& name : mapped) std::printf(" %s", name.c_str());
  std::printf("\n");
}

// Figures, then text: which libraries each needed.
int libraries() {
  if (initwindow(64, 48, "headless libraries") < 0) return 10;
  setfillstyle(SOLID_FILL, BLUE);
  bar(0, 0, 32, 24);
  circle(32, 24, 10);
  print_mapped("figures");
  outtextxy(2, 30, "text");
  print_mapped("text");
  closegraph();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const char* mode = argc > 1 ? argv[1] : "";
  if (!std::strcmp(mode, "scene")) return scene();
  if (!std::strcmp(mode, "keys")) return keys();
  if (!std::strcmp(mode, "endless")) return endless();
  if (!std::strcmp(mode, "held")) return held();
  if (!std::strcmp(mode, "flips")) return flips();
  if (!std::strcmp(mode, "two")) return two();
  if (!std::strcmp(mode, "busy")) return busy();
  if (!std::strcmp(mode, "libraries")) return libraries();
  std::fprintf(stderr, "usage: headless_program scene|keys|held|endless|flips|two|busy|libraries\n");
  return 2;
}
