// SDL2_gfx as a peer: its primitives need an SDL_Renderer, so they draw
// through the software renderer into a 640 x 480 surface, no window. Each
// workload uses SDL2_gfx's routine for it: lineColor, hlineColor, boxColor,
// ellipseColor, filledPolygonColor, characterColor (its built-in 8 x 8 font)
// and pixelColor. SDL2_gfx has no flood fill, so the seed fill workload has no
// SDL2_gfx figure.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>

#include "bench/peers.h"

namespace peers {

namespace {

// The sixteen colours of the 16-colour modes' default palette, 8 bits a
// channel; indices 16..255 get colours distinct from them.
constexpr SDL_Color VGA16[16] = {
    {0, 0, 0, 255},     {0, 0, 170, 255},    {0, 170, 0, 255},    {0, 170, 170, 255},
    {170, 0, 0, 255},   {170, 0, 170, 255},  {170, 85, 0, 255},   {170, 170, 170, 255},
    {85, 85, 85, 255},  {85, 85, 255, 255},  {85, 255, 85, 255},  {85, 255, 255, 255},
    {255, 85, 85, 255}, {255, 85, 255, 255}, {255, 255, 85, 255}, {255, 255, 255, 255},
};

// Above 15 red equals the index, so those entries differ from one another: 16 gives {16, 239, 9}.
// Index 170 gives {170, 85, 86}, which differs from VGA16's {170, 85, 0} in blue alone. i must lie
// in 0..255.
SDL_Color palette_colour(int i) {
    if (i < 16) return VGA16[i];
    const auto v = static_cast<Uint8>(i);
    return {v, static_cast<Uint8>(255 - v), static_cast<Uint8>(v / 2 + 1), 255};
}

// Draws through the renderer and reads results back from the surface the renderer targets. It owns
// both handles. A round is prepare() to blank the surface, run() to draw, then pixel() to inspect
// the result.
class SdlGfxPeer final : public Peer {
  public:
    // Takes ownership of surface and renderer. bits must match the surface's real depth, because
    // pixel() chooses its way of reading from it.
    SdlGfxPeer(SDL_Surface* surface, SDL_Renderer* renderer, int bits)
        : surface_(surface), renderer_(renderer), bits_(bits) {
        for (int i = 0; i < 16; ++i) {
            // Packed once here so the drawing loops do just a table lookup. Entry 1, {0, 0, 170},
            // becomes 0xFFAA0000. The alpha of 255 makes SDL2_gfx overwrite pixels instead of
            // blending them.
            const SDL_Color c = VGA16[i];
            // SDL2_gfx colours are bytes r, g, b, a from the lowest.
            rgba_[i] = static_cast<Uint32>(c.r) | (static_cast<Uint32>(c.g) << 8) |
                       (static_cast<Uint32>(c.b) << 16) | (0xFFu << 24);
        }
    }
    ~SdlGfxPeer() override {
        // The renderer goes first because it draws into the surface; the other order would leave
        // it with a freed target.
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }

    const char* name() const override { return "sdl2_gfx"; }
    std::string surface() const override {
        SDL_version v;
        // Asks the SDL library in use at run time, while the SDL2_gfx numbers are macros set when
        // this was compiled.
        SDL_GetVersion(&v);
        return "SDL2_gfx " + std::to_string(SDL2_GFXPRIMITIVES_MAJOR) + "." +
               std::to_string(SDL2_GFXPRIMITIVES_MINOR) + "." +
               std::to_string(SDL2_GFXPRIMITIVES_MICRO) + " on SDL " + std::to_string(v.major) +
               "." + std::to_string(v.minor) + "." + std::to_string(v.patch) + ", 640 x 480 " +
               std::to_string(bits_) + "-bit software surface (SDL_CreateSoftwareRenderer)";
    }
    bool supports(Workload w) const override { return w != Workload::seed_fills; }

    void prepare(Workload) override {
        // Writes straight to the surface, bypassing the renderer's queue. That works between
        // batches because run() flushes before it returns; a command still queued would be drawn
        // over the cleared surface.
        SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    }

    // Figure i takes colour(i) in each workload, so a repeated run draws the same picture. Within
    // a workload the order matters, since later figures cover earlier ones.
    void run(Workload w) override {
        const Data& d = data();
        SDL_Renderer* const r = renderer_;
        switch (w) {
            case Workload::lines:
                for (size_t i = 0; i < d.lines.size(); ++i) {
                    const Line& l = d.lines[i];
                    lineColor(r, l.x1, l.y1, l.x2, l.y2, colour(i));
                }
                break;
            case Workload::hlines:
                for (size_t i = 0; i < d.hlines.size(); ++i) {
                    const Line& l = d.hlines[i];
                    hlineColor(r, l.x1, l.x2, l.y1, colour(i));
                }
                break;
            case Workload::rects:
                for (size_t i = 0; i < d.rects.size(); ++i) {
                    const Line& b = d.rects[i];
                    boxColor(r, b.x1, b.y1, b.x2, b.y2, colour(i));
                }
                break;
            case Workload::full_fills:
                for (int i = 0; i < d.full_fills; ++i)
                    boxColor(r, 0, 0, WIDTH - 1, HEIGHT - 1, colour(static_cast<size_t>(i)));
                break;
            case Workload::ellipses:
                for (size_t i = 0; i < d.ellipses.size(); ++i) {
                    const Ellipse& e = d.ellipses[i];
                    ellipseColor(r, e.cx, e.cy, e.rx, e.ry, colour(i));
                }
                break;
            case Workload::polygons:
                for (int i = 0; i < d.polygon_count; ++i) {
                    // Index of the polygon's first vertex in the flat arrays; the call below reads
                    // POLYGON_VERTICES entries from there in both poly_x and poly_y.
                    const size_t at = static_cast<size_t>(i) * POLYGON_VERTICES;
                    filledPolygonColor(r, &d.poly_x[at], &d.poly_y[at], POLYGON_VERTICES,
                                       colour(static_cast<size_t>(i)));
                }
                break;
            case Workload::seed_fills:
                break;
            case Workload::chars:
                for (size_t j = 0; j < d.text.size(); ++j) {
                    const std::string& s = d.text[j];
                    // One colour for a whole line of text. Characters are placed one by one, 8
                    // pixels apart to suit the font's cell: k = 10 lands 80 pixels right of
                    // text_x(j).
                    const Uint32 c = colour(j);
                    for (size_t k = 0; k < s.size(); ++k) {
                        characterColor(r, static_cast<Sint16>(text_x(j) + 8 * static_cast<int>(k)),
                                       static_cast<Sint16>(text_y(j)), s[k], c);
                    }
                }
                break;
            case Workload::pixels:
                for (size_t i = 0; i < d.pixels.size(); ++i)
                    pixelColor(r, d.pixels[i].x, d.pixels[i].y, colour(i));
                break;
        }
        // The renderer may queue commands: the batch ends when they are drawn.
        SDL_RenderFlush(r);
    }

    // Returns the palette index at a position, or 0xFF when a 32-bit pixel matches none of the
    // sixteen colours. x and y are not checked and must lie on the surface. The flush makes queued
    // drawing visible in the memory read below.
    uint8_t pixel(int x, int y) override {
        SDL_RenderFlush(renderer_);
        // pitch is the row length in bytes and may include padding, so rows are stepped by it and
        // not by WIDTH.
        const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        // An 8-bit surface stores the index itself, so no colour lookup is needed.
        if (bits_ == 8) return row[x];
        // Copying the four bytes avoids reading them through a Uint32 pointer, which would raise
        // alignment and aliasing questions.
        Uint32 value;
        SDL_memcpy(&value, row + 4 * x, 4);
        Uint8 cr, cg, cb;
        SDL_GetRGB(value, surface_->format, &cr, &cg, &cb);
        // The sixteen colours are distinct, so at most one entry matches. Alpha plays no part in
        // the comparison.
        for (int i = 0; i < 16; ++i) {
            if (VGA16[i].r == cr && VGA16[i].g == cg && VGA16[i].b == cb)
                return static_cast<uint8_t>(i);
        }
        return 0xFF;
    }

  private:
    // colour_of(i) has to stay below 16, the size of rgba_.
    Uint32 colour(size_t i) const { return rgba_[colour_of(i)]; }

    SDL_Surface* surface_;
    SDL_Renderer* renderer_;
    int bits_;
    Uint32 rgba_[16];
};

}  // namespace

// PEERS_SDL_BITS picks the surface depth: 8 (palettized) or 32.
std::unique_ptr<Peer> make_sdl2_gfx(std::string* why) {
    // On failure the result is null and *why holds SDL's message, so why must point to a string.
    constexpr int bits = PEERS_SDL_BITS;
    SDL_Surface* surface =
        bits == 8 ? SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 8, SDL_PIXELFORMAT_INDEX8)
                  : SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        *why = std::string("SDL_CreateRGBSurfaceWithFormat failed: ") + SDL_GetError();
        return nullptr;
    }
    // Entry i of the palette is colour i, which lets pixel() return the raw byte as the index. It
    // is filled before the renderer exists, so colours are matched against the final palette from
    // the first draw.
    if (bits == 8) {
        SDL_Color colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = palette_colour(i);
        SDL_SetPaletteColors(surface->format->palette, colours, 0, 256);
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (renderer == nullptr) {
        *why = std::string("SDL_CreateSoftwareRenderer failed: ") + SDL_GetError();
        // No peer owns the surface yet, so it is freed by hand. After the construction below the
        // destructor does this.
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<SdlGfxPeer>(surface, renderer, bits);
}

}  // namespace peers
