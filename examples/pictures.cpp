// Draws picture files side by side, each squeezed into a 160 x 120 box:
//   ./examples/bgi_pictures [file...]
// With no names it shows the four samples in examples/pictures/ (a JPEG, a
// GIF with a transparent colour, an icon with soft edges and a metafile).
#include <bgi/graphics.h>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> files(argv + 1, argv + argc);
    if (files.empty())
        for (const char* name : {"photo.jpg", "badge.gif", "pill.ico", "chart.emf"})
            files.push_back(std::string(BGI_PICTURES_DIR) + "/" + name);

    const int box_w = 160, box_h = 120, gap = 16;
    initwindow(gap + static_cast<int>(files.size()) * (box_w + gap), box_h + 2 * gap + 20, "libbgi pictures");
    setbkcolor(COLOR(236, 240, 244));
    cleardevice();
    setcolor(DARKGRAY);
    for (size_t i = 0; i < files.size(); ++i) {
        const int left = gap + static_cast<int>(i) * (box_w + gap), top = gap;
        readimagefile(files[i].c_str(), left, top, left + box_w - 1, top + box_h - 1);
        const std::string& f = files[i];
        outtextxy(left, top + box_h + 6, f.substr(f.find_last_of('/') + 1).c_str());
    }
    getch();
    closegraph();
    return 0;
}
