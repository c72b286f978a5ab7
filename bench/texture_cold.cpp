// The texture step as the program runs it: once per process, with fresh buffers, beside its
// floor (decoding and uploading alone), each in a fresh process; and the warm figure of the same
// work repeated in one process, which hides the first touch of every page.
//
//   orvanta_texture_cold [--runs N]
#include <GL/gl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "decode_upload.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "platform/toolkit.h"
#include "platform/win32.h"
#include "private_xvfb.h"
#include "support.h"
#include "viewer/Form1.h"
#include "viewer/GLinicializace.h"
#include "viewer/bmp_reader.h"
#include "viewer/texture_upload.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmRepetitions = 9;

// A small window with the viewer's pixel format and a current context: the texture step needs
// nothing more.
class GlWindow : public tk::Form {
  public:
    tk::PictureBox surface{*this};

  protected:
    void Load() override {
        set_scale_mode(tk::ScaleMode::Pixels);
        surface.Move(0, 0, 64, 64);
        GLinicializace::set_gl_pixel_format(surface.hDC());
        wglMakeCurrent(surface.hDC(), wglCreateContext(surface.hDC()));
        glEnable(GL_TEXTURE_2D);
    }
};

long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// One piece of work, timed; the figures are milliseconds, then page faults.
using Figures = std::vector<double>;

// The median of the i-th figure over runs; a run that gave fewer counts as 0.
double median_at(const std::vector<Figures>& runs, std::size_t i) {
    std::vector<double> v;
    for (const Figures& f : runs) {
        v.push_back(i < f.size() ? f[i] : 0);
    }
    return median(v);
}

Figures texture_step() {
    Form1& form = Form1::instance();
    const long faults = minor_faults();
    const Clock::time_point start = Clock::now();
    form.LoadGLTextures();
    glFinish();
    const Figures f = {ms_since(start), static_cast<double>(minor_faults() - faults)};
    glDeleteTextures(1, &form.texture_names[0]);
    return f;
}

Figures decode_and_upload() {
    const long faults = minor_faults();
    const Clock::time_point start = Clock::now();
    const GLuint name = decode_and_upload_panorama();
    const Figures f = {ms_since(start), static_cast<double>(minor_faults() - faults)};
    glDeleteTextures(1, &name);
    return f;
}

// The step's three big parts in their order: save, read back, upload (with the free after it).
Figures parts() {
    Form1& form = Form1::instance();
    const std::string folder = "parts";
    const std::string file = "parts/part.bmp";
    const tk::files::PrivateFolder drive(folder);
    drive.MkDir(folder);
    Figures f;
    Clock::time_point start = Clock::now();
    tk::SavePicture(form.Foto_Buyuk.picture(), drive, file);
    f.push_back(ms_since(start));

    start = Clock::now();
    bmp::Contents contents;
    {
        tk::files::BinaryReader reader;
        reader.open(drive, file);
        contents =
            bmp::read([&](void* buffer, std::size_t size) { return reader.read(buffer, size); });
    }
    f.push_back(ms_since(start));

    start = Clock::now();
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    upload_panorama(contents);
    glFinish();
    contents.pixels.reset();
    f.push_back(ms_since(start));
    glDeleteTextures(1, &name);
    drive.Kill(file);
    drive.RmDir(folder);
    return f;
}

// In a fresh process: the work once (cold), then repeated (warm); prints both.
int child(const std::string& what, const char* display) {
    tk::App::Title = "Orvanta Texture Bench";
    tk::init(display);
    static GlWindow window;
    window.Show();
    Figures (*work)() = what == "step" ? texture_step : what == "floor" ? decode_and_upload : parts;
    const Figures cold = work();
    std::vector<Figures> warm;
    for (int k = 0; k < kWarmRepetitions; ++k) {
        warm.push_back(work());
    }
    for (std::size_t i = 0; i < cold.size(); ++i) {
        std::printf("%.3f %.3f ", cold[i], median_at(warm, i));
    }
    std::printf("\n");
    std::fflush(stdout);
    std::_Exit(0);
}

// Runs a child and reads its figures: cold and warm, for each figure it gives.
Figures spawn(const std::string& what, const std::string& display, const std::string& runtime) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        const char* self = "/proc/self/exe";
        execl(self, self, "--child", what.c_str(), display.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    Figures figures;
    const char* at = out.c_str();
    char* end = nullptr;
    for (double v = std::strtod(at, &end); end != at; v = std::strtod(at, &end)) {
        figures.push_back(v);
        at = end;
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child") {
        return child(argv[2], argv[3]);
    }
    int runs = 11;
    if (argc == 3 && std::string(argv[1]) == "--runs") {
        runs = std::max(1, std::atoi(argv[2]));
    } else if (argc != 1) {
        std::fputs("usage: orvanta_texture_cold [--runs N]\n", stderr);
        return 2;
    }
    PrivateXvfb server(1024, 768);
    if (server.name().empty()) {
        std::fputs("orvanta_texture_cold: Xvfb did not start\n", stderr);
        return 1;
    }
    const std::string runtime = runtime_folder("orvanta-cold");
    if (runtime.empty()) {
        return 1;
    }

    // Interleaved: step, floor, parts in every round.
    const std::array<std::string, 3> kinds = {"step", "floor", "parts"};
    std::array<std::vector<Figures>, 3> got;
    for (int r = 0; r < runs; ++r) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            Figures f = spawn(kinds[k], server.name(), runtime);
            if (f.empty()) {
                std::fprintf(stderr, "orvanta_texture_cold: the %s run gave nothing\n",
                             kinds[k].c_str());
                return 1;
            }
            got[k].push_back(f);
        }
    }
    std::printf("medians of %d fresh processes each          cold (first run)   warm (%d more)\n",
                runs, kWarmRepetitions);
    std::printf("  texture step, ms                          %10.1f        %10.1f\n",
                median_at(got[0], 0), median_at(got[0], 1));
    std::printf("  texture step, page faults                 %10.0f        %10.0f\n",
                median_at(got[0], 2), median_at(got[0], 3));
    std::printf("  decode and upload alone, ms               %10.1f        %10.1f\n",
                median_at(got[1], 0), median_at(got[1], 1));
    std::printf("  decode and upload alone, page faults      %10.0f        %10.0f\n",
                median_at(got[1], 2), median_at(got[1], 3));
    std::printf("  parts: save as BMP, ms                    %10.1f        %10.1f\n",
                median_at(got[2], 0), median_at(got[2], 1));
    std::printf("  parts: read back, ms                      %10.1f        %10.1f\n",
                median_at(got[2], 2), median_at(got[2], 3));
    std::printf("  parts: upload and free, ms                %10.1f        %10.1f\n",
                median_at(got[2], 4), median_at(got[2], 5));
    std::vector<double> ratio;
    for (std::size_t r = 0; r < got[0].size(); ++r) {
        ratio.push_back(got[0][r][0] / got[1][r][0]);
    }
    std::printf("  cold texture step / cold decode and upload, median of pairs: %.2f\n",
                median(ratio));
    std::filesystem::remove_all(runtime);
    return 0;
}
