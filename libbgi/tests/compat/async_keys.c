/* GetAsyncKeyState with the VK_ names of <graphics.h>, against keys and
 * buttons held down through the X server. */
#include <graphics.h>

#define COMPAT_XTEST
#include "check.h"

static int held(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

int main(void) {
    /* Each pair gives a VK_ code and the X keysym that should make it read as held; VK_SHIFT and
       VK_LSHIFT both use the left Shift and VK_CONTROL and VK_RCONTROL the right Control, so each
       generic code must answer for one side. */
    static const struct { int vk; KeySym sym; } keys[] = {
        {VK_LEFT, XK_Left},   {VK_RIGHT, XK_Right},     {VK_UP, XK_Up},         {VK_DOWN, XK_Down},
        {VK_SPACE, XK_space}, {VK_RETURN, XK_Return},   {VK_ESCAPE, XK_Escape}, {'A', XK_a},
        {'7', XK_7},          {VK_F1, XK_F1},           {VK_SHIFT, XK_Shift_L}, {VK_LSHIFT, XK_Shift_L},
        {VK_CONTROL, XK_Control_R}, {VK_RCONTROL, XK_Control_R},
    };
    unsigned i;
    CHECK(initwindow(160, 120, "keys") == 0);
    for (i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
        CHECK(!held(keys[i].vk));
        xtest_key(keys[i].sym, 1);
        CHECK(held(keys[i].vk));
        /* The low bit stays clear even right after a press. */
        CHECK((GetAsyncKeyState(keys[i].vk) & 1) == 0);
        xtest_key(keys[i].sym, 0);
        CHECK(!held(keys[i].vk));
    }
    /* One side is not the other. */
    xtest_key(XK_Shift_L, 1);
    /* With the left Shift down, the right-hand code and the letter B must both read as up. */
    CHECK(!held(VK_RSHIFT) && !held('B'));
    xtest_key(XK_Shift_L, 0);

    xtest_button(1, 1);
    CHECK(held(VK_LBUTTON) && !held(VK_RBUTTON));
    xtest_button(1, 0);
    CHECK(!held(VK_LBUTTON));
    /* Codes 0 and 256 both answer 0. */
    CHECK(GetAsyncKeyState(0) == 0 && GetAsyncKeyState(256) == 0);
    closegraph();
    puts("GetAsyncKeyState follows the X server's keys");
    return 0;
}
