// Frames per second of the viewer's redraw paths at 1024 x 768 on the X server's OpenGL
// (llvmpipe under Xvfb), beside a loop that only clears and swaps; and the texture step beside
// its floor, decoding and uploading alone.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <malloc.h>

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
#include "viewer/bmp_reader.h"

#include <GL/glx.h>

namespace {

std::size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Every frame is on the X server before the next begins.
void frame_done() {
    glFinish();
    if (Display* dpy = glXGetCurrentDisplay()) {
        XSync(dpy, False);
    }
}

Form1& viewer() {
    Form1& form = Form1::instance();
    form.Timer1.SetEnabled(false);  // nothing but the benchmark moves the view
    form.Timer2.SetEnabled(false);
    form.Foto_Orta_Mesaj.SetVisible(false);
    form.Foto_Dusuk_Mesaj.SetVisible(false);
    return form;
}

void BM_ClearAndSwap(benchmark::State& state) {
    Form1& form = viewer();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SwapBuffers(form.Picture1.hDC());
        frame_done();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RedrawFromList(benchmark::State& state) {
    Form1& form = viewer();
    for (auto _ : state) {
        form.vs.angle_y += 0.5f;
        form.redraw_from_list();
        frame_done();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PaintStep(benchmark::State& state) {
    Form1& form = viewer();
    for (auto _ : state) {
        form.vs.angle_y += 0.5f;
        form.otoc();  // the model-view steps and the paint step, as the presets draw
        frame_done();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The whole texture step with the larger carried picture: decode, BMP write, read back, upload.
void BM_TextureStep(benchmark::State& state) {
    Form1& form = viewer();
    for (auto _ : state) {
        form.LoadGLTextures();
        glFinish();
        state.PauseTiming();
        glDeleteTextures(1, &form.texture_names[0]);
        state.ResumeTiming();
    }
}

// Its floor: the same picture decoded and uploaded, nothing in between.
void BM_DecodeAndUpload(benchmark::State& state) {
    viewer();
    for (auto _ : state) {
        const GLuint name = decode_and_upload_panorama();
        state.PauseTiming();
        glDeleteTextures(1, &name);
        state.ResumeTiming();
    }
}

// The texture step's parts, to see where the time beyond the floor goes.
void BM_PartSave(benchmark::State& state) {
    Form1& form = viewer();
    const std::string file = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/part.bmp";
    for (auto _ : state) {
        tk::SavePicture(form.Foto_Buyuk.picture(), file);
    }
    std::filesystem::remove(file);
}

void BM_PartReadBack(benchmark::State& state) {
    Form1& form = viewer();
    const std::string file = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/part.bmp";
    tk::SavePicture(form.Foto_Buyuk.picture(), file);
    for (auto _ : state) {
        tk::files::BinaryReader reader;
        reader.open(file);
        const bmp::Contents c =
            bmp::read([&](void* buffer, std::size_t size) { return reader.read(buffer, size); });
        benchmark::DoNotOptimize(c.pixels.get());
    }
    std::filesystem::remove(file);
}

void BM_PartUploadBgr(benchmark::State& state) {
    viewer();
    std::vector<std::uint8_t> pixels(2048u * 2048 * 3 + 1, 0x40);
    for (auto _ : state) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, 2048, 2048, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                     pixels.data());
        glFinish();
        state.PauseTiming();
        glDeleteTextures(1, &name);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PartSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartUploadBgr)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClearAndSwap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawFromList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextureStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAndUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    PrivateXvfb server(1024, 768);
    if (server.name().empty()) {
        std::fputs("orvanta_bench: Xvfb did not start\n", stderr);
        return 1;
    }
    // The texture step's folder goes to a private place of this run.
    const std::string dir = runtime_folder("orvanta-bench");
    if (dir.empty()) {
        return 1;
    }
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    tk::App::Title = "Orvanta Bench";
    tk::init(server.name().c_str());
    Form1& form = Form1::instance();
    form.Show();
    tk::pump(0.5);

    // What the texture step leaves on the heap: the texture's own storage and nothing else.
    const std::size_t before = heap_in_use();
    form.LoadGLTextures();
    glFinish();
    const std::size_t after = heap_in_use();
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::printf(
        "texture step: %d x %d texture; heap in use grew by %.1f MiB (the texture itself "
        "is %.1f MiB as RGBX)\n",
        w, h, static_cast<double>(after - before) / (1 << 20),
        static_cast<double>(w) * h * 4 / (1 << 20));
    glDeleteTextures(1, &form.texture_names[0]);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    std::fflush(nullptr);
    // The viewer window lives until the process goes, as in the program.
    server.stop();
    std::_Exit(0);
}
