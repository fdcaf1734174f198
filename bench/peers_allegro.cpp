// Allegro 4 as a peer: a 640 x 480 8-bit memory BITMAP, no window and no
// graphics driver (SYSTEM_NONE). Each workload uses the library's own clipped
// routine for it: fastline, hline, rectfill, ellipse, polygon, floodfill,
// textout_ex with the built-in 8 x 8 font (transparent background), putpixel.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include <cerrno>
#include <cstdlib>

#include "bench/peers.h"

namespace peers {

namespace {

// Draws the workloads into one bitmap in memory and reads palette indices back from it.
// make_allegro starts the library, creates the bitmap and hands it to an AllegroPeer, which owns
// it from then on. prepare has to come before a workload, as it clears the picture and draws the
// outline that bounds the seed fill; run then draws a whole batch directly, with nothing left
// queued. A peer has to be destroyed before the exit handlers run, while Allegro is still
// installed.
class AllegroPeer final : public Peer {
  public:
    explicit AllegroPeer(BITMAP* bitmap) : bitmap_(bitmap) {}
    ~AllegroPeer() override { destroy_bitmap(bitmap_); }

    const char* name() const override { return "allegro4"; }
    std::string surface() const override {
        return std::string("Allegro ") + ALLEGRO_VERSION_STR +
               ", 640 x 480 8-bit memory BITMAP (create_bitmap_ex(8, ...))";
    }
    bool supports(Workload) const override { return true; }

    void prepare(Workload w) override {
        clear_to_color(bitmap_, 0);
        if (w == Workload::seed_fills) {
            // Outline only: the interior stays 0. The border survives the fills because its
            // colour, 15, differs from 0 and from both fill colours.
            rect(bitmap_, SEED_X0, SEED_Y0, SEED_X1, SEED_Y1, BORDER_COLOUR);
        }
    }

    void run(Workload w) override {
        const Data& d = data();
        BITMAP* const b = bitmap_;
        switch (w) {
            case Workload::lines:
                for (size_t i = 0; i < d.lines.size(); ++i) {
                    const Line& l = d.lines[i];
                    fastline(b, l.x1, l.y1, l.x2, l.y2, colour_of(i));
                }
                break;
            case Workload::hlines:
                for (size_t i = 0; i < d.hlines.size(); ++i) {
                    const Line& l = d.hlines[i];
                    hline(b, l.x1, l.y1, l.x2, colour_of(i));
                }
                break;
            case Workload::rects:
                for (size_t i = 0; i < d.rects.size(); ++i) {
                    const Line& r = d.rects[i];
                    rectfill(b, r.x1, r.y1, r.x2, r.y2, colour_of(i));
                }
                break;
            case Workload::full_fills:
                for (int i = 0; i < d.full_fills; ++i)
                    rectfill(b, 0, 0, WIDTH - 1, HEIGHT - 1, colour_of(static_cast<size_t>(i)));
                break;
            case Workload::ellipses:
                for (size_t i = 0; i < d.ellipses.size(); ++i) {
                    const Ellipse& e = d.ellipses[i];
                    ellipse(b, e.cx, e.cy, e.rx, e.ry, colour_of(i));
                }
                break;
            case Workload::polygons:
                for (int i = 0; i < d.polygon_count; ++i) {
                    // polygon takes interleaved x, y ints, so a polygon spans 20 entries: polygon
                    // 3 starts at 2 * 3 * 10 = 60.
                    polygon(b, POLYGON_VERTICES,
                            &d.poly_xy[static_cast<size_t>(2 * i * POLYGON_VERTICES)],
                            colour_of(static_cast<size_t>(i)));
                }
                break;
            case Workload::seed_fills:
                // floodfill spreads over the colour found at the seed. Fill 0 paints 9 over 0,
                // fill 1 paints 10 over 9, and so on; with a single colour the later fills would
                // find nothing to change.
                for (int i = 0; i < d.seed_fills; ++i)
                    floodfill(b, SEED_X, SEED_Y, i % 2 ? SEED_COLOUR_B : SEED_COLOUR_A);
                break;
            case Workload::chars:
                for (size_t j = 0; j < d.text.size(); ++j) {
                    textout_ex(b, font, d.text[j].c_str(), text_x(j), text_y(j), colour_of(j), -1);
                }
                break;
            case Workload::pixels:
                for (size_t i = 0; i < d.pixels.size(); ++i)
                    putpixel(b, d.pixels[i].x, d.pixels[i].y, colour_of(i));
                break;
        }
    }

    // getpixel gives -1 outside the bitmap, which the cast would turn into 255, so x and y have to
    // lie within the picture.
    uint8_t pixel(int x, int y) override { return static_cast<uint8_t>(getpixel(bitmap_, x, y)); }

  private:
    BITMAP* bitmap_;
};

}  // namespace

std::unique_ptr<Peer> make_allegro(std::string* why) {
    // Set only on success: later calls skip the installation and just make another bitmap, while a
    // call after a failure tries again.
    static bool installed = false;
    if (!installed) {
        // Given atexit, Allegro registers its own shutdown to run at exit, which is why bitmaps
        // have to be gone by then.
        if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
            *why = std::string("install_allegro failed: ") + allegro_error;
            return nullptr;
        }
        installed = true;
    }
    set_color_depth(8);
    BITMAP* bitmap = create_bitmap_ex(8, WIDTH, HEIGHT);
    if (bitmap == nullptr) {
        *why = "create_bitmap_ex(8, 640, 480) failed";
        return nullptr;
    }
    return std::make_unique<AllegroPeer>(bitmap);
}

}  // namespace peers
