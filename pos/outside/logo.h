#pragma once

// Shows the store's logo in a graphics window and waits for a key pressed in
// it; closing the window from its frame ends the program (status 0). Where no
// window can be opened, says so in one line and returns at once.
void showGraphicsLogo();

// The logo itself, drawn into the current graphics window (600 x 650).
void drawGraphicsLogo();
