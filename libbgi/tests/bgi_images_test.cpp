// Image blocks and writeimagefile on real windows, and the window's "Save
// image as..." command answered in the desktop's save dialog.
#include "dialog_driver.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"

namespace {

// Reads the whole file; a file that cannot be opened gives an empty vector, which the size checks
// below then reject.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Copies four bytes at `at` into an integer in host byte order, which on a little-endian host
// reads the BMP's little-endian fields as written.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::string fresh_folder(const char* name) {
    // The process id keeps runs apart. mkdir's result is not checked, so a folder left by an
    // earlier call with the same name is reused.
    std::string folder = ::testing::TempDir() + "images_" + std::to_string(getpid()) + "_" + name;
    mkdir(folder.c_str(), 0700);
    return folder;
}

// Each test gets a 120 x 90 window; the XServer member is built with the fixture, before SetUp
// runs.
class ImageBlocks : public ::testing::Test {
 protected:
    void SetUp() override { initwindow(120, 90, "image blocks"); }
    void TearDown() override { closegraph(-2); }
    bgitest::XServer screen;  // asserts a display
};

TEST_F(ImageBlocks, SizeIsHeaderPlusRowsWhateverTheCornerOrder) {
    EXPECT_EQ(imagesize(9, 9, 0, 0), imagesize(0, 0, 9, 9));
    // A 10 x 10 block takes 10 rows of 40 bytes (4 bytes a pixel) plus a 32-byte header, 432
    // bytes; a single pixel takes 4 + 32.
    EXPECT_EQ(imagesize(0, 0, 9, 9), 10u * 40 + 32) << "32 bits per pixel";
    EXPECT_EQ(imagesize(3, 3, 3, 3), 4u + 32);
}

TEST_F(ImageBlocks, GetimageStartsAtTheFirstCorner) {
    putpixel(5, 5, RED);
    putpixel(0, 0, GREEN);
    std::vector<char> block(imagesize(5, 5, 0, 0));
    // With the corners given as (5, 5) and (0, 0), the 6 x 6 block has its top-left at (5, 5). So
    // RED lands at (40, 40), and (45, 45) holds page pixel (10, 10), which is black.
    getimage(5, 5, 0, 0, block.data());
    putimage(40, 40, block.data(), COPY_PUT);
    EXPECT_EQ(getpixel(40, 40), RED) << "the square whose top-left is (5, 5)";
    EXPECT_EQ(getpixel(45, 45), BLACK);
    const BITMAP* header = reinterpret_cast<BITMAP*>(block.data());
    EXPECT_EQ(header->bmWidth, 6);
    // The pixels follow straight after the 32-byte header inside the same buffer.
    EXPECT_EQ(header->bmBits, block.data() + 32);
}

TEST_F(ImageBlocks, EachPutOperation) {
    struct Case {
        int op;
        // Each value holds red in its low byte, as converttorgb returns it, and COLOR below is
        // given the bytes low first.
        int dest, source, expected;  // RGB colours
    } cases[] = {
        {COPY_PUT, 0x0000FF, 0x00FF00, 0x00FF00}, {XOR_PUT, 0x0000FF, 0x00FFFF, 0x00FF00},
        {OR_PUT, 0x0000FF, 0x00FF00, 0x00FFFF},   {AND_PUT, 0x00FFFF, 0x00FF00, 0x00FF00},
        {NOT_PUT, 0x000000, 0x00FF00, 0xFF00FF},  {5, 0x0000FF, 0x00FF00, 0x0000FF},
        {-1, 0x0000FF, 0x00FF00, 0x0000FF},
    };
    for (const Case& c : cases) {
        putpixel(1, 1, COLOR(c.source & 0xFF, (c.source >> 8) & 0xFF, c.source >> 16));
        std::vector<char> block(imagesize(1, 1, 1, 1));
        getimage(1, 1, 1, 1, block.data());
        putpixel(10, 10, COLOR(c.dest & 0xFF, (c.dest >> 8) & 0xFF, c.dest >> 16));
        putimage(10, 10, block.data(), c.op);
        // XOR, OR and AND combine bit by bit. NOT_PUT paints the inverted source (0x00FF00 becomes
        // 0xFF00FF) whatever the destination. Ops 5 and -1 leave the destination as it was.
        EXPECT_EQ(static_cast<int>(converttorgb(getpixel(10, 10))), c.expected) << "op " << c.op;
    }
}

TEST_F(ImageBlocks, XorTwiceRestoresAndClippingKeepsOutside) {
    setcolor(YELLOW);
    circle(20, 20, 15);
    std::vector<char> block(imagesize(0, 0, 39, 39));
    getimage(0, 0, 39, 39, block.data());
    std::vector<int> before;
    for (int y = 0; y < 90; y += 3)
        for (int x = 0; x < 120; x += 3) before.push_back(getpixel(x, y));
    // Two XOR puts cancel each other, so every third pixel sampled before must come back
    // unchanged.
    putimage(30, 25, block.data(), XOR_PUT);
    putimage(30, 25, block.data(), XOR_PUT);
    size_t i = 0;
    for (int y = 0; y < 90; y += 3)
        for (int x = 0; x < 120; x += 3) ASSERT_EQ(getpixel(x, y), before[i++]) << x << "," << y;

    // A viewport from (50, 50) to (59, 59), clipping on: a block reaching
    // past it changes only the pixels inside.
    cleardevice();
    setfillstyle(SOLID_FILL, WHITE);
    bar(0, 0, 20, 20);
    std::vector<char> white(imagesize(0, 0, 19, 19));
    getimage(0, 0, 19, 19, white.data());
    setviewport(50, 50, 59, 59, 1);
    // (5, 5) in the viewport is (55, 55) on the page. The 20 x 20 block would reach (74, 74), but
    // clipping stops it at (59, 59).
    putimage(5, 5, white.data(), COPY_PUT);
    setviewport(0, 0, 119, 89, 1);
    EXPECT_EQ(getpixel(55, 55), WHITE);
    EXPECT_EQ(getpixel(57, 57), WHITE);
    EXPECT_EQ(getpixel(61, 61), BLACK) << "outside the viewport";
    EXPECT_EQ(getpixel(70, 56), BLACK) << "outside the viewport";
    EXPECT_EQ(getpixel(54, 54), BLACK) << "before the block";
}

// A page of distinct colours: every pixel tells where it came from.
void paint_coordinates() {
    setrefreshingbgi(false);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) putpixel(x, y, COLOR(x, y, 200));
    setrefreshingbgi(true);
}

// The block's pixel at (x, y) as a COLORREF.
long block_pixel(const std::vector<char>& block, int x, int y) {
    const BITMAP* header = reinterpret_cast<const BITMAP*>(block.data());
    uint32_t bgrx;
    // Rows are bmWidthBytes apart and pixels 4 bytes apart. The word read has blue in bits 0 to 7
    // and red in bits 16 to 23, and is rebuilt with RGB.
    std::memcpy(&bgrx, static_cast<const char*>(header->bmBits) + y * header->bmWidthBytes + x * 4, 4);
    return RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF);
}

// getimage reads viewport coordinates, the whole page or any part of it,
// and rows or columns beyond the page come out black.
TEST_F(ImageBlocks, GetimageCopiesThePageThroughTheViewport) {
    paint_coordinates();
    struct Case {
        const char* name;
        int vx, vy;                      // viewport origin
        int left, top, right, bottom;    // in viewport coordinates
    } cases[] = {
        {"whole page", 0, 0, 0, 0, 119, 89},     {"inside", 0, 0, 10, 5, 30, 20},
        {"whole rows", 0, 0, 0, 10, 119, 20},    {"through a viewport", 20, 10, 0, 0, 9, 9},
        {"past every edge", 0, 0, -5, -3, 124, 92}, {"past the bottom right", 30, 40, 80, 40, 99, 59},
    };
    for (const Case& c : cases) {
        // Clipping stays on, and the viewport always reaches the page's bottom-right corner (119,
        // 89).
        setviewport(c.vx, c.vy, 119, 89, 1);
        std::vector<char> block(imagesize(c.left, c.top, c.right, c.bottom));
        getimage(c.left, c.top, c.right, c.bottom, block.data());
        const BITMAP* header = reinterpret_cast<BITMAP*>(block.data());
        ASSERT_EQ(header->bmWidth, c.right - c.left + 1) << c.name;
        ASSERT_EQ(header->bmHeight, c.bottom - c.top + 1) << c.name;
        for (int y = 0; y < header->bmHeight; ++y)
            for (int x = 0; x < header->bmWidth; ++x) {
                // Block pixel (x, y) comes from this page position. In "past the bottom right", x
                // runs from 30 + 80 to 30 + 99, so page columns 120 to 129 must come out 0.
                const int px = c.vx + c.left + x, py = c.vy + c.top + y;
                const bool on_page = px >= 0 && px < 120 && py >= 0 && py < 90;
                ASSERT_EQ(block_pixel(block, x, y), on_page ? RGB(px, py, 200) : 0)
                    << c.name << ": block pixel " << x << "," << y;
            }
    }
}

// putimage draws the block where it is put, and a block hanging over the
// page's edges changes only what lies on the page.
TEST_F(ImageBlocks, PutimageOverTheEdgesAndTheWholePage) {
    paint_coordinates();
    std::vector<char> page(imagesize(0, 0, 119, 89));
    getimage(0, 0, 119, 89, page.data());
    cleardevice();
    putimage(0, 0, page.data(), COPY_PUT);
    for (int y = 0; y < 90; y += 7)
        for (int x = 0; x < 120; x += 7) ASSERT_EQ(converttorgb(getpixel(x, y)), RGB(x, y, 200)) << x << "," << y;

    std::vector<char> corner(imagesize(0, 0, 19, 19));
    getimage(0, 0, 19, 19, corner.data());
    cleardevice();
    // Only a 10 x 10 corner of the block lands on the page, so (119, 89) gets block pixel (9, 9).
    // Put at (-15, -12), page (0, 0) gets block pixel (15, 12), and (5, 8) lies past the block.
    putimage(110, 80, corner.data(), COPY_PUT);
    putimage(-15, -12, corner.data(), COPY_PUT);
    EXPECT_EQ(converttorgb(getpixel(110, 80)), RGB(0, 0, 200));
    EXPECT_EQ(converttorgb(getpixel(119, 89)), RGB(9, 9, 200));
    EXPECT_EQ(converttorgb(getpixel(0, 0)), RGB(15, 12, 200));
    EXPECT_EQ(converttorgb(getpixel(4, 7)), RGB(19, 19, 200));
    EXPECT_EQ(getpixel(5, 8), BLACK);
    EXPECT_EQ(getpixel(109, 79), BLACK);

    // Through a viewport, clipping on: the whole page put at the window's
    // corner changes only what the viewport's clip lets through.
    cleardevice();
    setviewport(10, 20, 49, 59, 1);
    // (-10, -20) in the viewport is the window's corner, so each page pixel goes back to where it
    // was taken, but only pixels 10 to 49 across and 20 to 59 down pass the clip.
    putimage(-10, -20, page.data(), COPY_PUT);
    // Back to the whole page with clipping off, so getpixel below reads page coordinates.
    setviewport(0, 0, 119, 89, 0);
    EXPECT_EQ(converttorgb(getpixel(10, 20)), RGB(10, 20, 200));
    EXPECT_EQ(converttorgb(getpixel(48, 58)), RGB(48, 58, 200));
    EXPECT_EQ(getpixel(9, 20), BLACK);
    EXPECT_EQ(getpixel(10, 19), BLACK);
    EXPECT_EQ(getpixel(60, 70), BLACK);
}

class ImageBlocksOnScreen : public ::testing::Test {
 protected:
    void SetUp() override { initwindow(120, 90, kTitle); }
    void TearDown() override { closegraph(-2); }
    // Every repaint asked for so far has reached the screen once a marker
    // shown in two colours in turn shows its second.
    void sync_screen() {
        // The marker changes colour at each wait, so a colour left by an earlier call cannot
        // answer it. RED and YELLOW appear on screen as 0x000080 and 0x00FFFF.
        for (auto [colour, rgb] : {std::pair{RED, 0x000080L}, std::pair{YELLOW, 0x00FFFFL}}) {
            putpixel(119, 89, colour);
            refreshbgi(119, 89, 119, 89);
            ASSERT_TRUE(screen.wait_for_pixel(kTitle, 119, 89, rgb));
        }
    }
    static constexpr const char* kTitle = "blocks on screen";
    bgitest::XServer screen;
};

// With refreshing off putimage repaints nothing; with it on, only the
// block's own rectangle.
TEST_F(ImageBlocksOnScreen, PutimageRepaintsOnlyTheBlock) {
    setfillstyle(SOLID_FILL, WHITE);
    bar(0, 0, 9, 9);
    std::vector<char> white(imagesize(0, 0, 9, 9));
    getimage(0, 0, 9, 9, white.data());
    cleardevice();
    sync_screen();

    setrefreshingbgi(false);
    putimage(20, 20, white.data(), COPY_PUT);
    setrefreshingbgi(true);
    sync_screen();
    // (25, 25) lies inside the block put at (20, 20) and still shows black on the screen.
    EXPECT_EQ(screen.screen_pixel(kTitle, 25, 25), 0) << "refreshing was off";

    putimage(60, 40, white.data(), COPY_PUT);
    // With refreshing on, the block reaches the screen without a refreshbgi call.
    ASSERT_TRUE(screen.wait_for_pixel(kTitle, 65, 45, 0xFFFFFF));
    sync_screen();
    // (25, 25) is outside the block just put, so if it stays black, only the block's rectangle was
    // repainted.
    EXPECT_EQ(screen.screen_pixel(kTitle, 25, 25), 0) << "a block elsewhere repainted the whole window";
}

class ImageFiles : public ::testing::Test {
 protected:
    // There is no SetUp: each test opens a window of its own size.
    void TearDown() override { closegraph(-2); }
    bgitest::XServer screen;
};

TEST_F(ImageFiles, WholeWindowHeaderAndEveryPixel) {
    initwindow(640, 480, "write image");
    for (int i = 0; i < 15; ++i) {
        setcolor(i + 1);
        // i % 12 walks through fill styles 0 to 11, each in colour 15 - i.
        setfillstyle(i % 12, 15 - i);
        fillellipse(40 * i + 20, 30 * i + 20, 30, 20);
        line(0, 479 - i, 639, i * 30);
    }
    putpixel(639, 479, COLOR(1, 2, 3));
    const std::string path = fresh_folder("whole") + "/window.bmp";
    // Corners far past the page are cut down to it, so the file holds the whole 640 x 480 window.
    writeimagefile(path.c_str(), 0, 0, 2147483647, 2147483647);
    const std::vector<uint8_t> b = file_bytes(path);
    // 54 header bytes plus 480 rows of 1920 bytes (640 pixels at 3 bytes). 1920 is a multiple of
    // 4, so the rows need no padding.
    ASSERT_EQ(b.size(), 921654u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), 921654u) << "bfSize";
    EXPECT_EQ(le32(b, 10), 54u) << "bfOffBits";
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), 640u);
    EXPECT_EQ(le32(b, 22), 480u);
    EXPECT_EQ(b[28], 24) << "bits per pixel";
    EXPECT_EQ(le32(b, 34), 921600u) << "biSizeImage";
    for (int y = 0; y < 480; ++y) {
        const uint8_t* row = b.data() + 54 + (479 - y) * 1920;  // bottom-up
        for (int x = 0; x < 640; ++x) {
            const COLORREF expected = converttorgb(getpixel(x, y));
            // Each pixel is stored as blue, green, red.
            const COLORREF saved = RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            ASSERT_EQ(saved, expected) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(ImageFiles, CornersAreCutToThePage) {
    initwindow(100, 60, "write part");
    const std::string path = fresh_folder("part") + "/part.bmp";
    // -20 is cut to 0, leaving columns 0 to 10 (11 of them) and rows 5 to 7 (3 of them).
    writeimagefile(path.c_str(), -20, 5, 10, 7);
    const std::vector<uint8_t> b = file_bytes(path);
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(le32(b, 18), 11u) << "columns 0 to 10";
    EXPECT_EQ(le32(b, 22), 3u);
}

// The system menu's command, answered in the save dialog.
class SaveFromTheMenu : public ImageFiles {
 protected:
    void SetUp() override {
        // Skips before the dialog driver is checked when no display is named.
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_TRUE(driver.ok());
    }
    // Picks "Save image as..." and types `name` into the dialog; answers
    // the path of the file that appeared (or "").
    std::string save_as(const std::string& folder, const std::string& name) {
        WindowData* data = BGI__GetWindowDataPtr();
        PostMessageA(data->hWnd, WM_SYSCOMMAND, 4, 0);
        ::Window dialog = driver.wait_for_window("Save As");
        EXPECT_NE(dialog, 0u) << "no save dialog";
        if (!dialog) return "";
        driver.type(dialog, folder + "/" + name);
        // Return is pressed until the dialog is no longer shown.
        EXPECT_TRUE(driver.press_until(dialog, "Return", [&] { return !driver.shown(dialog); }));
        return folder;
    }
    dialogtest::DialogDriver driver;
};

TEST_F(SaveFromTheMenu, NamesGetTheBmpExtensionUnlessTheyHaveThreeLetters) {
    initwindow(600, 650, "menu save");
    setfillstyle(SOLID_FILL, LIGHTRED);
    bar(10, 10, 100, 100);
    struct Case {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"plain", "plain.BMP"},
        {"picture.png", "picture.png"},
        {"photo.jpeg", "photo.jpeg.BMP"},
    };
    for (const Case& c : cases) {
        const std::string folder = fresh_folder(c.typed);
        save_as(folder, c.typed);
        const std::string saved = folder + "/" + c.saved;
        // The window thread writes the file once the dialog has answered.
        struct stat st {};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // 1170054 is 54 + 650 rows of 1800 bytes (600 pixels at 3 bytes); the loop waits up to 30
        // seconds for the full file to appear.
        while ((stat(saved.c_str(), &st) != 0 || st.st_size < 1170054) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<uint8_t> b = file_bytes(saved);
        ASSERT_EQ(b.size(), 14u + 40 + 1800u * 650) << c.typed << ": 600 x 650 at 24 bits";
        EXPECT_EQ(le32(b, 18), 600u);
        EXPECT_EQ(le32(b, 22), 650u);
        // Rows are stored bottom-up, so page row 50 is file row 649 - 50, and column 50 begins 150
        // bytes into that row.
        const uint8_t* inside = b.data() + 54 + (649 - 50) * 1800 + 3 * 50;  // pixel (50, 50)
        EXPECT_EQ(RGB(inside[2], inside[1], inside[0]), converttorgb(LIGHTRED)) << c.typed;
    }
}

TEST_F(SaveFromTheMenu, AltSpaceThenTheItemSavesTheShownPage) {
    initwindow(200, 100, "menu keys");
    setfillstyle(SOLID_FILL, GREEN);
    bar(0, 0, 200, 100);
    ::Window frame = screen.frame("menu keys");
    ASSERT_NE(frame, 0u);
    // The top-level windows seen before the key press let the menu be told apart as the one new
    // popup.
    const auto before = driver.viewable_toplevels();
    ::Window menu = 0;
    ASSERT_TRUE(driver.press_until(frame, "space", [&] {
        menu = driver.wait_for_new_popup(before, std::chrono::seconds(0));
        return menu != 0;
    }, true)) << "Alt+Space opened no system menu";
    driver.key(menu, "Down");  // from "Close" to "Save image as..."
    driver.key(menu, "Return");
    ::Window dialog = driver.wait_for_window("Save As");
    ASSERT_NE(dialog, 0u) << "the item opened no save dialog";
    const std::string folder = fresh_folder("keys");
    driver.type(dialog, folder + "/green");
    ASSERT_TRUE(driver.press_until(dialog, "Return", [&] { return !driver.shown(dialog); }));
    struct stat st {};
    const std::string saved = folder + "/green.BMP";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // 60054 is 54 + 100 rows of 600 bytes (200 pixels at 3 bytes).
    while ((stat(saved.c_str(), &st) != 0 || st.st_size < 60054) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<uint8_t> b = file_bytes(saved);
    ASSERT_EQ(b.size(), 54u + 600 * 100) << "200 x 100 at 24 bits";
    // Bytes 54 to 56 are the first pixel of the bottom row, stored blue, green, red, and the green
    // bar covers it.
    EXPECT_EQ(RGB(b[56], b[55], b[54]), converttorgb(GREEN));
}

TEST_F(SaveFromTheMenu, CancellingChangesNothing) {
    initwindow(200, 100, "menu cancel");
    WindowData* data = BGI__GetWindowDataPtr();
    PostMessageA(data->hWnd, WM_SYSCOMMAND, 4, 0);
    ::Window dialog = driver.wait_for_window("Save As");
    ASSERT_NE(dialog, 0u);
    driver.key(dialog, "Escape");
    // Passes whether the dialog has already gone or goes within ten seconds.
    ASSERT_TRUE(driver.wait_for_window("Save As", std::chrono::seconds(0)) == 0 ||
                screen.wait_until_gone("Save As", std::chrono::milliseconds(10000)));
    // After the cancel, the window still draws and reads pixels.
    putpixel(3, 3, YELLOW);  // the window goes on as before
    EXPECT_EQ(getpixel(3, 3), YELLOW);
}

}  // namespace
