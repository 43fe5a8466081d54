/* bgi/graphics.h - the classic BGI drawing calls in desktop windows.
 *
 * Each window opened by initwindow() gets a thread of its own and four
 * off-screen pages; you draw on the active page, the window shows the visual
 * page. Every call works on the current window (the last one opened, or the
 * one chosen with setcurrentwindow()). Calling a drawing function while there
 * is no current window shows an error box and ends the program.
 *
 *     #include <graphics.h>        // or <bgi/graphics.h>
 *     int main() {
 *         initwindow(400, 300, "Hello");
 *         setcolor(YELLOW);
 *         circle(200, 150, 100);
 *         getch();                 // waits for a key pressed in the window
 *         closegraph();
 *     }
 *
 * Build:  g++ hello.cpp $(pkg-config --cflags --libs bgi)            (shared libbgi)
 *         gcc hello.c $(pkg-config --cflags --libs bgi)
 *         g++ hello.cpp $(pkg-config --cflags --libs --static bgi)   (static libbgi)
 *
 * Programs written for DOS compilers also find <conio.h> and <dos.h> beside
 * this header, random(n) and randomize(), the palette calls, the driver and
 * font registration calls, and GetAsyncKeyState with the VK_ key names.
 *
 * C programs call every function with its classic argument list: the
 * arguments C++ gives defaults to (closegraph(), initwindow(w, h),
 * writeimagefile(), printimage(), setmousequeuestatus(kind)) may be left out
 * in C too. In C, getmouseclick(kind, x, y) takes two int variables, as in
 * C++; only bgiout and the outstream calls are C++ alone.
 *
 * Colours: 0..15 are the BGI palette numbers below; any other value is an RGB
 * colour 0x00BBGGRR, best made with COLOR(r, g, b). Coordinates are pixels,
 * relative to the viewport's top-left corner, y growing downwards; angles are
 * degrees counter-clockwise from three o'clock.
 *
 * The public calls have plain C linkage names.
 */
#ifndef BGI_GRAPHICS_H
#define BGI_GRAPHICS_H

#include <limits.h>
#include <stddef.h>
#include <stdlib.h> /* before random(n) below, so a later <stdlib.h> changes nothing */

struct HWND__; /* a window handle, HWND */

#ifdef __cplusplus
#define BGI_DEFAULT(value) = value
extern "C" {
#else
#include <stdbool.h>
#define BGI_DEFAULT(value)
#endif

/* ---- Records ------------------------------------------------------------ */

struct arccoordstype { int x, y, xstart, ystart, xend, yend; };
struct fillsettingstype { int pattern; int color; };
struct linesettingstype { int linestyle; unsigned upattern; int thickness; };
struct viewporttype { int left, top, right, bottom; int clip; };
struct textsettingstype { int font, direction, charsize, horiz, vert; };

/* ---- Enumerations ------------------------------------------------------- */

enum colors {
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};
enum line_styles { SOLID_LINE, DOTTED_LINE, CENTER_LINE, DASHED_LINE, USERBIT_LINE };
enum line_widths { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum fill_styles {
    EMPTY_FILL, SOLID_FILL, LINE_FILL, LTSLASH_FILL, SLASH_FILL, BKSLASH_FILL, LTBKSLASH_FILL,
    HATCH_FILL, XHATCH_FILL, INTERLEAVE_FILL, WIDE_DOT_FILL, CLOSE_DOT_FILL, USER_FILL
};
enum putimage_ops { COPY_PUT, XOR_PUT, OR_PUT, AND_PUT, NOT_PUT };
enum graph_errors {
    grOk = 0, grNoInitGraph = -1, grNotDetected = -2, grFileNotFound = -3, grInvalidDriver = -4,
    grNoLoadMem = -5, grNoScanMem = -6, grNoFloodMem = -7, grFontNotFound = -8, grNoFontMem = -9,
    grInvalidMode = -10, grError = -11, grIOerror = -12, grInvalidFont = -13, grInvalidFontNum = -14,
    grInvalidDeviceNum = -15, grInvalidVersion = -18
};
enum graphics_drivers { DETECT, CGA, MCGA, EGA, EGA64, EGAMONO, IBM8514, HERCMONO, ATT400, VGA, PC3270 };
enum graphics_modes {
    CGAC0 = 0, CGAC1 = 1, CGAC2 = 2, CGAC3 = 3, CGAHI = 4,
    MCGAC0 = 0, MCGAC1 = 1, MCGAC2 = 2, MCGAC3 = 3, MCGAMED = 4, MCGAHI = 5,
    EGALO = 0, EGAHI = 1, EGA64LO = 0, EGA64HI = 1, EGAMONOHI = 3, HERCMONOHI = 0,
    ATT400C0 = 0, ATT400C1 = 1, ATT400C2 = 2, ATT400C3 = 3, ATT400MED = 4, ATT400HI = 5,
    VGALO = 0, VGAMED = 1, VGAHI = 2, PC3270HI = 0, IBM8514LO = 0, IBM8514HI = 1
};

/* ---- Windows ------------------------------------------------------------ */

/* Opens a window with a width x height drawing area, its frame's top-left at
 * (left, top). An empty (or null) title gives a window without caption (drag
 * it by its frame). dbflag: draw on page 1 while page 0 is shown (see swapbuffers).
 * closeflag: closing the window from its frame ends the program; otherwise
 * that close is ignored. Returns the window id (0, 1, 2... never reused) and
 * makes it current, or -1 when the window cannot be made. */
int initwindow(int width, int height, const char* title BGI_DEFAULT("Windows BGI"),
               int left BGI_DEFAULT(0), int top BGI_DEFAULT(0),
               bool dbflag BGI_DEFAULT(false), bool closeflag BGI_DEFAULT(true));
/* Closes window wid; -1 the current window, -2 every window. */
void closegraph(int wid BGI_DEFAULT(-2));
/* The classic way in: opens a window whose drawing area has the size of the
 * driver's mode (DETECT: VGA, VGAHI, 640x480), titled "Windows BGI", at the
 * screen's top-left; closing it ends the program. pathtodriver is ignored.
 * An unknown driver gives the CGA size and graphresult() == grInvalidDriver. */
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
void detectgraph(int* graphdriver, int* graphmode);   /* VGA, VGAHI */
const char* getdrivername(void);        /* "EGAVGA" */
int getgraphmode(void);                 /* VGAHI */
int getmaxmode(void);                   /* VGAHI */
/* "<width>*<height> VGAHI" of the current window, in a buffer the next call reuses. */
char* getmodename(int mode_number);
/* Lowest and highest mode of a driver (-1: the detected one); -1, -1 and
 * grInvalidDriver for an unknown driver. */
void getmoderange(int graphdriver, int* lomode, int* himode);
void setgraphmode(int mode);            /* graphdefaults() and cleardevice() */
void restorecrtmode(void);              /* nothing to do in a window */
void getaspectratio(int* xasp, int* yasp);
void setaspectratio(int xasp, int yasp);  /* kept for programs; nothing uses it */
/* The current window's last error (graph_errors), then grOk until the next one. */
int graphresult(void);
/* The text of an error code from grOk down to grInvalidDeviceNum; null for others. */
const char* grapherrormsg(int errorcode);

/* Resets colours, styles, viewport, pages and refreshing to the defaults. */
void graphdefaults(void);
int getcurrentwindow(void);             /* -3 when there is none */
void setcurrentwindow(int window);      /* ids of closed windows are ignored */

/* Pages 0..3. Drawing goes to the active page, the window shows the visual one. */
void setactivepage(int page);
void setvisualpage(int page);
int getactivepage(void);
int getvisualpage(void);
void swapbuffers(void);                 /* shows the page just drawn, draws on the other */
/* With refreshing off, drawing reaches the screen only through refreshbgi /
 * refreshallbgi (or calls that repaint the whole window, like cleardevice). */
void setrefreshingbgi(bool value);
bool getrefreshingbgi(void);
void refreshbgi(int left, int top, int right, int bottom); /* corners in any order, inclusive */
void refreshallbgi(void);

int getmaxx(void);                      /* width - 1 of the drawing area */
int getmaxy(void);                      /* height - 1 */
int getmaxwidth(void);                  /* largest drawing area the screen allows */
int getmaxheight(void);
int getwindowwidth(void);               /* outer size of the current window */
int getwindowheight(void);
void delay(int msec);

/* ---- Colours and styles ------------------------------------------------- */

int COLOR(int r, int g, int b);         /* a palette number when one matches exactly */
int converttorgb(int color);            /* any colour value as 0x00BBGGRR */
int getmaxcolor(void);                  /* 15 */
void setcolor(int color);
int getcolor(void);
void setbkcolor(int color);             /* used by cleardevice, EMPTY_FILL, pattern gaps */
int getbkcolor(void);
/* The palette: colour numbers 0..15 stand for 16 RGB values, shared by every
 * window and set back to the standard ones (the table of enum colors) each
 * time a window opens or graphdefaults() runs. A change applies to drawing
 * done afterwards: it takes the current window's drawing and background
 * colours again, so the next line, text or cleardevice shows it, and every
 * colour number passed later means the new value. Pixels already drawn keep
 * their colour, and so does a fill style chosen before the change.
 * colornum outside 0..15 (or an EGA colour outside 0..63) changes nothing
 * and records grError. */
#define MAXCOLORS 15
struct palettetype { unsigned char size; signed char colors[MAXCOLORS + 1]; };
/* EGA colours (0..63, bits rgbRGB) that setpalette takes; the default
 * palette's sixteen give exactly the standard colours of enum colors, the
 * others their EGA shade (each channel 0x00, 0x55, 0xAA or 0xFF). */
enum EGA_colors {
    EGA_BLACK = 0, EGA_BLUE = 1, EGA_GREEN = 2, EGA_CYAN = 3, EGA_RED = 4, EGA_MAGENTA = 5,
    EGA_LIGHTGRAY = 7, EGA_BROWN = 20, EGA_DARKGRAY = 56, EGA_LIGHTBLUE = 57, EGA_LIGHTGREEN = 58,
    EGA_LIGHTCYAN = 59, EGA_LIGHTRED = 60, EGA_LIGHTMAGENTA = 61, EGA_YELLOW = 62, EGA_WHITE = 63
};
void setpalette(int colornum, int color);    /* entry colornum takes EGA colour color */
/* Entry colornum takes this RGB colour (components 0..255, exactly). */
void setrgbpalette(int colornum, int red, int green, int blue);
/* Sets each entry whose colors[] value is not -1 (up to size entries). */
void setallpalette(const struct palettetype* palette);
/* The EGA colour of each entry; -1 for an entry set by setrgbpalette to a
 * colour no EGA colour gives (setallpalette then leaves it alone). */
void getpalette(struct palettetype* palette);
struct palettetype* getdefaultpalette(void); /* 16 entries: 0 1 2 3 4 5 20 7 56..63 */
int getpalettesize(void);                    /* 16 */

/* linestyle: line_styles; upattern: 16-bit pattern for USERBIT_LINE, bit 0
 * first. A style outside 0..4 draws solid lines. */
void setlinestyle(int linestyle, unsigned upattern, int thickness);
void getlinesettings(struct linesettingstype* lineinfo);
void setwritemode(int mode);            /* COPY_PUT or XOR_PUT, active page only */

/* pattern: fill_styles. Applies to the active page only; a style outside
 * 0..12 leaves the fill unchanged and records grError. */
void setfillstyle(int pattern, int color);
void setfillpattern(const char* upattern, int color); /* 8 rows, bit 7 = left pixel */
void getfillpattern(char* pattern);
void getfillsettings(struct fillsettingstype* fillinfo);

/* The viewport moves the origin to (left, top); clip != 0 keeps drawing
 * inside left <= x < right, top <= y < bottom. */
void setviewport(int left, int top, int right, int bottom, int clip);
void getviewsettings(struct viewporttype* viewport);
void clearviewport(void);

/* Current position (each page has its own). */
void moveto(int x, int y);
void moverel(int dx, int dy);
int getx(void);
int gety(void);

/* ---- Figures ------------------------------------------------------------ */

void line(int x1, int y1, int x2, int y2);   /* leaves the current position alone */
void lineto(int x, int y);
void linerel(int dx, int dy);
void rectangle(int left, int top, int right, int bottom);
void drawpoly(int n_points, const int* points); /* x, y pairs; not closed */
void circle(int x, int y, int radius);
void arc(int x, int y, int stangle, int endangle, int radius);
void getarccoords(struct arccoordstype* arccoords); /* centre and end points of the last arc */
void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius);

/* Filled figures: inside with the fill style, outline with the pen. */
void bar(int left, int top, int right, int bottom); /* no outline; right column and bottom row stay */
void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
void fillellipse(int x, int y, int xradius, int yradius);
void fillpoly(int n_points, const int* points);
void pieslice(int x, int y, int stangle, int endangle, int radius);
void sector(int x, int y, int stangle, int endangle, int xradius, int yradius);
/* Fills the 4-connected area around (x, y) up to pixels of colour border. */
void floodfill(int x, int y, int border);

void putpixel(int x, int y, int color);
int getpixel(int x, int y);             /* -1 outside the page or the clip area */
int getdisplaycolor(int color);         /* the colour a pixel really takes */
void cleardevice(void);                 /* whole page in the background colour; position to the window's corner */

/* ---- Text --------------------------------------------------------------- */

/* Fonts are drawn with the system's fonts: each BGI font number stands for a
 * face (DEFAULT_FONT a bold fixed-pitch face, TRIPLEX_FONT a serif, GOTHIC_FONT
 * a sans serif, BOLD_FONT a bold typewriter face, ...) and charsize 1..10
 * for a cell size of that font. */
enum font_names {
    DEFAULT_FONT, TRIPLEX_FONT, SMALL_FONT, SANS_SERIF_FONT, GOTHIC_FONT, SCRIPT_FONT,
    SIMPLEX_FONT, TRIPLEX_SCR_FONT, COMPLEX_FONT, EUROPEAN_FONT, BOLD_FONT
};
enum text_directions { HORIZ_DIR, VERT_DIR };  /* VERT_DIR: turned 90 degrees, running upwards */
enum horiz { LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT };
enum vertical { BOTTOM_TEXT, VCENTER_TEXT, TOP_TEXT };  /* VCENTER_TEXT: the baseline */

/* charsize 0 scales the font's middle size by setusercharsize's factors
 * (DEFAULT_FONT then takes the system's default size). */
void settextstyle(int font, int direction, int charsize);
/* Factors multx/divx and multy/divy for charsize 0; a zero divisor counts as 1. */
void setusercharsize(int multx, int divx, int multy, int divy);
void settextjustify(int horiz, int vert);   /* where (x, y) lies on the text */
void gettextsettings(struct textsettingstype* texttypeinfo);
/* Text in the drawing colour on a cell of the background colour. */
void outtextxy(int x, int y, const char* textstring);
void outtext(const char* textstring);       /* at the current position, moving it past the text */
int textwidth(const char* textstring);
int textheight(const char* textstring);     /* height of the text's cell */

/* ---- Input -------------------------------------------------------------- */

/* Next key typed in the current window, waiting for one. Special keys
 * (arrows, Home, End, PgUp, PgDn, Ins, Del, F1..F9) give 0, then a code:
 * KEY_LEFT etc. below. -1 when another thread closes the window meanwhile. */
int getch(void);
int kbhit(void);                        /* 1 when getch would not wait */

enum special_keys {
    KEY_HOME = 71, KEY_UP = 72, KEY_PGUP = 73, KEY_LEFT = 75, KEY_CENTER = 76, KEY_RIGHT = 77,
    KEY_END = 79, KEY_DOWN = 80, KEY_PGDN = 81, KEY_INSERT = 82, KEY_DELETE = 83,
    KEY_F1 = 59, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9
};

/* The mouse. kind is the Windows mouse message: WM_MOUSEMOVE,
 * WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTON..., WM_MBUTTON...
 * The window records the position of each message of a kind: only the latest
 * one, or every one in order after setmousequeuestatus(kind, true). */
#ifndef WM_MOUSEMOVE
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#endif
bool ismouseclick(int kind);            /* a position of that kind is recorded */
/* Takes the oldest recorded position of that kind; -1, -1 when there is none. */
void getmouseclickxy(int kind, int* x, int* y);
void clearmouseclick(int kind);         /* forgets the recorded positions */
int mousex(void);                       /* where the last mouse message happened */
int mousey(void);
/* Called on the window's own thread with the position of each message of
 * that kind (null: none); keep it short, the window waits for it. */
void registermousehandler(int kind, void (*handler)(int x, int y));
void setmousequeuestatus(int kind, bool queue BGI_DEFAULT(true));

/* The keyboard as it is now, whichever window has the focus: bit 15
 * (0x8000) is set while the key is held down. vKey is a Windows virtual key:
 * VK_LEFT, VK_SPACE, 'A'..'Z', '0'..'9', VK_LBUTTON (the mouse buttons)...
 * Bit 0 (pressed since the last call) is never set. */
#ifdef _WIN32
__declspec(dllimport) short __stdcall GetAsyncKeyState(int vKey);
#else
short GetAsyncKeyState(int vKey);
#endif
#ifndef VK_LBUTTON
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#endif

/* ---- Images ------------------------------------------------------------- */

/* Image blocks: a rectangle of the active page saved in memory you allocate
 * (imagesize bytes) and drawn back anywhere with one of the putimage_ops.
 * Corners may come in any order; the block starts at (left, top). */
unsigned int imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, void* bitmap, int op);
/* Saves a rectangle of a window's page as a 24-bit BMP file. A null file
 * name asks with the desktop's save dialog (".BMP" is added to a name
 * without a three-letter extension); active false saves the page shown;
 * hwnd null means the current window. The rectangle is cut to the page. */
void writeimagefile(const char* filename BGI_DEFAULT(0), int left BGI_DEFAULT(0), int top BGI_DEFAULT(0),
                    int right BGI_DEFAULT(2147483647), int bottom BGI_DEFAULT(2147483647),
                    bool active BGI_DEFAULT(true), struct HWND__* hwnd BGI_DEFAULT(0));

/* ---- Picture files ------------------------------------------------------ */

/* Draws a picture file (BMP, GIF, JPEG, PNG, icon, EMF or WMF) stretched to
 * fill the rectangle between the two corners, either one first, in viewport
 * coordinates. A null name asks for the file with the open dialog. A file
 * that is missing or no picture draws nothing.
 *
 * NOTE: a metafile (EMF, WMF) is played with a work budget of about 500
 * million pixels (2^29): each figure is priced before it is drawn by what it
 * covers on the page (a filled figure its box, an outline its length, a
 * picture its area, a glyph its square; clip regions and pattern brushes it
 * builds count too), and the first figure the rest of the budget cannot pay
 * for ends the playback; what was drawn stays. That is some 1,700 fills of a
 * whole 640 x 480 rectangle, a second or two at most, however the file is
 * made. */
void readimagefile(const char* filename, int left, int top, int right, int bottom);
/* Picture limits. Every file is treated as hostile; one past a limit draws
 * nothing, one cut short draws what it holds.
 *   PNG, GIF   any size libpng (1,000,000 pixels a side) or giflib (65535)
 *              accepts: decoded row by row into the rectangle, so memory
 *              follows the rectangle and time the file (a byte of deflate or
 *              LZW unpacks to about a thousand pixels at most). No gamma.
 *   JPEG       at most 1100 pixels a file byte (any file may hold 1024 x
 *              1024); decoded at the smallest eighth that fills the
 *              rectangle, turned upright as its Exif orientation says.
 *   BMP, icon  the same 1100 pixels a byte, and 2^27 pixels (11585 x 11585)
 *              in all. LoadDIB takes an RLE file under the same rule. */

/* ---- Printing ----------------------------------------------------------- */

/* Prints the rectangle (left, top)-(right, bottom) of a page, width_inches
 * wide, on a printer chosen in the print dialog (the first time it opens on
 * the default printer, later on the last choice). The title, or the window's
 * caption when title is NULL, stands above the picture; the borders are
 * measured from the printable area's top-left corner. active: the page
 * drawn on, else the page shown. hwnd NULL: the current window. Nothing
 * happens without a printer or when the dialog is cancelled. */
void printimage(const char* title BGI_DEFAULT(NULL), double width_inches BGI_DEFAULT(7),
                double border_left_inches BGI_DEFAULT(0.75), double border_top_inches BGI_DEFAULT(0.75),
                int left BGI_DEFAULT(0), int top BGI_DEFAULT(0), int right BGI_DEFAULT(INT_MAX),
                int bottom BGI_DEFAULT(INT_MAX), bool active BGI_DEFAULT(true),
                struct HWND__* hwnd BGI_DEFAULT(NULL));

/* ---- Calls kept for old programs ---------------------------------------- */

/* Drivers and fonts are built in: registering or installing one changes
 * nothing. The register calls answer the driver (VGA) or font
 * (DEFAULT_FONT) number, installuserdriver DETECT (initgraph then opens the
 * usual 640x480 window), installuserfont DEFAULT_FONT. */
int registerbgidriver(void (*driver)(void));
int registerbgifont(void (*font)(void));
int installuserdriver(const char* name, int (*detect)(void));
int installuserfont(const char* name);
/* The buffer size asked for; nothing is allocated. Answers the previous
 * size (4096 at first). */
unsigned setgraphbufsize(unsigned bufsize);
/* What programs pass to registerbgidriver / registerbgifont. */
void CGA_driver(void);
void EGAVGA_driver(void);
void IBM8514_driver(void);
void Herc_driver(void);
void ATT_driver(void);
void PC3270_driver(void);
void triplex_font(void);
void small_font(void);
void sansserif_font(void);
void gothic_font(void);

/* The DOS compilers' random numbers: random(n) is 0..n-1 (0 when n <= 0),
 * drawn with rand(); randomize() seeds rand() with the time. In C, random
 * is a macro taking one argument, so the POSIX random() with none is not
 * reachable after this header; in C++ both are there. */
int BGI__random(int n);
void randomize(void);

#ifdef __cplusplus
}
#endif
#undef BGI_DEFAULT

#ifdef __cplusplus
inline int random(int n) { return BGI__random(n); }
#else
#define random(n) BGI__random(n)

/* C: the calls with C++ default arguments, by the number of arguments given. */
#define BGI__CAT(a, b) BGI__CAT_(a, b)
#define BGI__CAT_(a, b) a##b
#define BGI__ARG12(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, ...) _12
#define BGI__COUNT(...) BGI__ARG12(__VA_ARGS__, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define BGI__HAS_COMMA(...) BGI__ARG12(__VA_ARGS__, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0)
#define BGI__COMMA(...) ,
/* 1 for an empty argument list, else 0 (standard C, no extension needed). */
#define BGI__IS_EMPTY(...) \
    BGI__IS_EMPTY_(BGI__HAS_COMMA(__VA_ARGS__), BGI__HAS_COMMA(BGI__COMMA __VA_ARGS__), \
                   BGI__HAS_COMMA(__VA_ARGS__()), BGI__HAS_COMMA(BGI__COMMA __VA_ARGS__()))
#define BGI__IS_EMPTY_(a, b, c, d) BGI__HAS_COMMA(BGI__IS_EMPTY_CASE(a, b, c, d))
#define BGI__IS_EMPTY_CASE(a, b, c, d) BGI__IS_EMPTY_CASE_##a##b##c##d
#define BGI__IS_EMPTY_CASE_0001 ,
#define BGI__NARGS(...) BGI__CAT(BGI__NARGS_, BGI__IS_EMPTY(__VA_ARGS__))(__VA_ARGS__)
#define BGI__NARGS_1(...) 0
#define BGI__NARGS_0(...) BGI__COUNT(__VA_ARGS__)
#define BGI__WITH_DEFAULTS(name, ...) BGI__CAT(name, BGI__NARGS(__VA_ARGS__))(__VA_ARGS__)

#define initwindow(...) BGI__WITH_DEFAULTS(BGI__initwindow_, __VA_ARGS__)
#define BGI__initwindow_2(w, h) BGI__initwindow_3(w, h, "Windows BGI")
#define BGI__initwindow_3(w, h, t) BGI__initwindow_4(w, h, t, 0)
#define BGI__initwindow_4(w, h, t, l) BGI__initwindow_5(w, h, t, l, 0)
#define BGI__initwindow_5(w, h, t, l, tp) BGI__initwindow_6(w, h, t, l, tp, false)
#define BGI__initwindow_6(w, h, t, l, tp, db) BGI__initwindow_7(w, h, t, l, tp, db, true)
#define BGI__initwindow_7(w, h, t, l, tp, db, cl) (initwindow)(w, h, t, l, tp, db, cl)

#define closegraph(...) BGI__WITH_DEFAULTS(BGI__closegraph_, __VA_ARGS__)
#define BGI__closegraph_0() (closegraph)(-2)
#define BGI__closegraph_1(wid) (closegraph)(wid)

#define setmousequeuestatus(...) BGI__WITH_DEFAULTS(BGI__setmousequeuestatus_, __VA_ARGS__)
#define BGI__setmousequeuestatus_1(kind) (setmousequeuestatus)(kind, true)
#define BGI__setmousequeuestatus_2(kind, queue) (setmousequeuestatus)(kind, queue)

#define writeimagefile(...) BGI__WITH_DEFAULTS(BGI__writeimagefile_, __VA_ARGS__)
#define BGI__writeimagefile_0() BGI__writeimagefile_1(0)
#define BGI__writeimagefile_1(f) BGI__writeimagefile_2(f, 0)
#define BGI__writeimagefile_2(f, l) BGI__writeimagefile_3(f, l, 0)
#define BGI__writeimagefile_3(f, l, t) BGI__writeimagefile_4(f, l, t, INT_MAX)
#define BGI__writeimagefile_4(f, l, t, r) BGI__writeimagefile_5(f, l, t, r, INT_MAX)
#define BGI__writeimagefile_5(f, l, t, r, b) BGI__writeimagefile_6(f, l, t, r, b, true)
#define BGI__writeimagefile_6(f, l, t, r, b, a) BGI__writeimagefile_7(f, l, t, r, b, a, 0)
#define BGI__writeimagefile_7(f, l, t, r, b, a, h) (writeimagefile)(f, l, t, r, b, a, h)

#define printimage(...) BGI__WITH_DEFAULTS(BGI__printimage_, __VA_ARGS__)
#define BGI__printimage_0() BGI__printimage_1(NULL)
#define BGI__printimage_1(t) BGI__printimage_2(t, 7)
#define BGI__printimage_2(t, w) BGI__printimage_3(t, w, 0.75)
#define BGI__printimage_3(t, w, bl) BGI__printimage_4(t, w, bl, 0.75)
#define BGI__printimage_4(t, w, bl, bt) BGI__printimage_5(t, w, bl, bt, 0)
#define BGI__printimage_5(t, w, bl, bt, l) BGI__printimage_6(t, w, bl, bt, l, 0)
#define BGI__printimage_6(t, w, bl, bt, l, tp) BGI__printimage_7(t, w, bl, bt, l, tp, INT_MAX)
#define BGI__printimage_7(t, w, bl, bt, l, tp, r) BGI__printimage_8(t, w, bl, bt, l, tp, r, INT_MAX)
#define BGI__printimage_8(t, w, bl, bt, l, tp, r, b) BGI__printimage_9(t, w, bl, bt, l, tp, r, b, true)
#define BGI__printimage_9(t, w, bl, bt, l, tp, r, b, a) BGI__printimage_10(t, w, bl, bt, l, tp, r, b, a, NULL)
#define BGI__printimage_10(t, w, bl, bt, l, tp, r, b, a, h) (printimage)(t, w, bl, bt, l, tp, r, b, a, h)

/* getmouseclick(kind, x, y) with two int variables, as in C++. */
#define getmouseclick(kind, x, y) getmouseclickxy((kind), &(x), &(y))
#endif

#ifdef __cplusplus
#include <sstream>

/* getmouseclickxy with references: getmouseclick(WM_LBUTTONDOWN, x, y). */
inline void getmouseclick(int kind, int& x, int& y) { getmouseclickxy(kind, &x, &y); }
/* Formatted text: write into bgiout (or any std::ostringstream) with <<,
 * then draw it with outstreamxy or outstream, one line per '\n'; the stream
 * is emptied. */
extern std::ostringstream bgiout;
extern "C" void outstreamxy(int x, int y, std::ostringstream& out);
extern "C" void outstream(std::ostringstream& out);  /* at the current position */
#endif

#endif /* BGI_GRAPHICS_H */
