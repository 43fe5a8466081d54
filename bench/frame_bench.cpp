// A 640x480 animation frame: clear, 200 lines, 50 filled circles, 20 texts.
// libbgi draws it (with page flipping, or straight on the visible page with
// refreshing on) beside Cairo drawing the same scene into an XShm image that
// is put on the screen. Each iteration ends with the frame on the screen.
// The counter cpu_us_per_frame is the CPU of this process (every thread)
// plus the X server's, per frame: the server does part of the work.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bgi/winbgitypes.h"
#include "x11_access.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Line {
    int x1, y1, x2, y2, color;
};
struct Disc {
    int x, y, r, color;
};
struct Label {
    int x, y;
    std::string text;
};
struct Scene {
    std::vector<Line> lines;
    std::vector<Disc> discs;
    std::vector<Label> labels;
};

// The same pseudo-random frame for both sides; `frame` moves it along.
Scene make_scene(int frame) {
    Scene s;
    unsigned seed = 12345u + static_cast<unsigned>(frame) * 7919u;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    for (int i = 0; i < 200; ++i)
        s.lines.push_back({next(kWidth), next(kHeight), next(kWidth), next(kHeight), 1 + next(15)});
    for (int i = 0; i < 50; ++i) s.discs.push_back({next(kWidth), next(kHeight), 5 + next(30), 1 + next(15)});
    for (int i = 0; i < 20; ++i) s.labels.push_back({next(kWidth - 100), next(kHeight - 20), "Frame " + std::to_string(frame)});
    return s;
}

// CPU seconds of this process (all threads) and of the X server.
double own_cpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// The server's process id, from the local socket's peer credentials.
int server_pid(Display* d) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(ConnectionNumber(d), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
    return cred.pid;
}

double process_cpu(int pid) {
    if (pid <= 0) return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');  // fields after the command name
    if (!p) return 0;
    unsigned long utime = 0, stime = 0;
    // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Counts the CPU of this process and the server over the benchmark's loop.
class CpuMeter {
 public:
    explicit CpuMeter(int server) : server_(server), own_(own_cpu()), theirs_(process_cpu(server)) {}
    void report(benchmark::State& state) const {
        const double used = (own_cpu() - own_) + (process_cpu(server_) - theirs_);
        state.counters["cpu_us_per_frame"] = used * 1e6 / static_cast<double>(state.iterations());
        state.counters["server_seen"] = server_ > 0 ? 1 : 0;
    }

 private:
    int server_;
    double own_, theirs_;
};

// ---- libbgi --------------------------------------------------------------------

void draw_bgi(const Scene& s) {
    cleardevice();
    for (const Line& l : s.lines) {
        setcolor(l.color);
        line(l.x1, l.y1, l.x2, l.y2);
    }
    for (const Disc& d : s.discs) {
        setcolor(d.color);
        setfillstyle(SOLID_FILL, d.color);
        fillellipse(d.x, d.y, d.r, d.r);
    }
    setcolor(WHITE);
    for (const Label& t : s.labels) outtextxy(t.x, t.y, t.text.c_str());
}

// Returns once the window thread has painted what was asked for so far.
void wait_until_shown() { UpdateWindow(BGI__GetWindowDataPtr()->hWnd); }

void open_bgi_window() {
    static bool opened = false;
    if (!opened) opened = initwindow(kWidth, kHeight, "frame bench") >= 0;
}

void BM_frame_libbgi_page_flipping(benchmark::State& state) {
    open_bgi_window();
    Display* d = x11test::open_display();
    std::vector<Scene> scenes;
    for (int i = 0; i < 16; ++i) scenes.push_back(make_scene(i));
    int frame = 0;
    CpuMeter cpu(server_pid(d));
    for (auto _ : state) {
        const int hidden = 1 - getvisualpage();
        setactivepage(hidden);
        draw_bgi(scenes[frame++ % scenes.size()]);
        setvisualpage(hidden);
        wait_until_shown();
    }
    cpu.report(state);
    setactivepage(0);
    setvisualpage(0);
    XCloseDisplay(d);
}
BENCHMARK(BM_frame_libbgi_page_flipping)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_frame_libbgi_visible_page(benchmark::State& state) {
    open_bgi_window();
    setrefreshingbgi(true);
    Display* d = x11test::open_display();
    std::vector<Scene> scenes;
    for (int i = 0; i < 16; ++i) scenes.push_back(make_scene(i));
    int frame = 0;
    CpuMeter cpu(server_pid(d));
    for (auto _ : state) {
        draw_bgi(scenes[frame++ % scenes.size()]);
        wait_until_shown();
    }
    cpu.report(state);
    XCloseDisplay(d);
}
BENCHMARK(BM_frame_libbgi_visible_page)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---- Cairo into an XShm image --------------------------------------------------

const double kPalette[16][3] = {
    {0, 0, 0},       {0, 0, .5},  {0, .5, 0},  {0, .5, .5}, {.5, 0, 0},   {.5, 0, .5},  {.5, .5, 0}, {.75, .75, .75},
    {.5, .5, .5},    {.5, .5, 1}, {.5, 1, .5}, {.5, 1, 1},  {1, .5, .5},  {1, .5, 1},   {1, 1, 0},   {1, 1, 1},
};

void draw_cairo(cairo_t* cr, const Scene& s) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    for (const Line& l : s.lines) {
        const double* c = kPalette[l.color];
        cairo_set_source_rgb(cr, c[0], c[1], c[2]);
        cairo_move_to(cr, l.x1 + .5, l.y1 + .5);
        cairo_line_to(cr, l.x2 + .5, l.y2 + .5);
        cairo_stroke(cr);
    }
    for (const Disc& d : s.discs) {
        const double* c = kPalette[d.color];
        cairo_set_source_rgb(cr, c[0], c[1], c[2]);
        cairo_arc(cr, d.x, d.y, d.r, 0, 2 * 3.141592653589793);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 8);
    for (const Label& t : s.labels) {
        cairo_move_to(cr, t.x, t.y + 8);
        cairo_show_text(cr, t.text.c_str());
    }
}

void BM_frame_cairo_xshm(benchmark::State& state) {
    Display* d = x11test::open_display();
    if (!d || !XShmQueryExtension(d)) {
        state.SkipWithError("no X display with MIT-SHM");
        return;
    }
    const int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, kWidth, kHeight, 0, 0, 0);
    XStoreName(d, w, "frame bench cairo");
    XMapWindow(d, w);
    x11test::wait_for_window(d, "frame bench cairo");
    GC gc = XCreateGC(d, w, 0, nullptr);
    XShmSegmentInfo shm{};
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, nullptr, &shm,
                                    kWidth, kHeight);
    shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(d, &shm);
    XSync(d, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image->data), CAIRO_FORMAT_RGB24, kWidth, kHeight, image->bytes_per_line);
    cairo_t* cr = cairo_create(surface);
    // Argument 0: aliased, pixel for pixel what BGI draws; 1: Cairo's default.
    if (state.range(0) == 0) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }

    std::vector<Scene> scenes;
    for (int i = 0; i < 16; ++i) scenes.push_back(make_scene(i));
    int frame = 0;
    CpuMeter cpu(server_pid(d));
    for (auto _ : state) {
        draw_cairo(cr, scenes[frame++ % scenes.size()]);
        cairo_surface_flush(surface);
        XShmPutImage(d, w, gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
        XSync(d, False);  // on the screen, and the image free to draw into again
    }
    cpu.report(state);

    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    XShmDetach(d, &shm);
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    XFreeGC(d, gc);
    XDestroyWindow(d, w);
    XCloseDisplay(d);
}
BENCHMARK(BM_frame_cairo_xshm)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
