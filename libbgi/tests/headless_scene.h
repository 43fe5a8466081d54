// A scene that touches most of what a BGI program draws: figures, fills,
// both kinds of text, an image block and a flipped page. Drawn by the
// headless runs and by the X11 test alike, so their pixels can be compared.
#pragma once

constexpr int kSceneWidth = 320;
constexpr int kSceneHeight = 240;
// The scene's last pixel: when the screen shows it, it shows the rest.
constexpr int kSceneMarkX = 319, kSceneMarkY = 239;

void draw_scene();
